#pragma once

#include <string>
#include <vector>

#include "platform/grid/CGXEditControl.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXPainter.h"

// A grid over a data source of its own that comes into existence block by block, as a browse
// layer's records do: rows exist only once ReachRowsUpTo has reached them. Cell values are
// "r<row>c<column>"; the headers of row 0 are "F<column>". It records every ReachRowsUpTo and
// ComposeCellStyle call.
class SourceGrid : public CGXGridCore {
  public:
    struct Compose {
        ROWCOL row;
        ROWCOL column;
        int type;
        BOOL probing;
    };

    SourceGrid(ROWCOL records, ROWCOL columns, ROWCOL block);

    ROWCOL CurrentRowCount() override { return m_reached; }
    void ReachRowsUpTo(ROWCOL row, ROWCOL column) override;
    BOOL ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                          int type) override;

    ROWCOL Records() const { return m_records; }
    static std::string ValueOf(ROWCOL row, ROWCOL column);

    std::vector<ROWCOL> reachCalls;
    std::vector<Compose> composed;

  private:
    ROWCOL m_records;
    ROWCOL m_block;
    ROWCOL m_reached = 0;
};

// A painter that keeps what is drawn.
class RecordingPainter : public CGXPainter {
  public:
    struct Text {
        RECT rect;
        CString text;
        CGXFont font;
        UINT format;
    };
    struct Line {
        int x1;
        int y1;
        int x2;
        int y2;
        CGXPen pen;
    };
    struct Bitmap {
        int x;
        int y;
        int width;
        COLORREF transparent;
    };

    void FillRect(const RECT& rect, COLORREF color) override;
    void FillPattern(const RECT& rect, int pattern, COLORREF foreground,
                     COLORREF background) override;
    void DrawLine(int x1, int y1, int x2, int y2, const CGXPen& pen) override;
    void DrawText(const RECT& rect, const CString& text, const CGXFont& font, COLORREF color,
                  UINT format) override;
    void DrawBitmap(const CGXBitmap& bitmap, int x, int y, COLORREF transparent) override;
    void PushClip(const RECT& rect) override;
    void PopClip() override;

    // The text drawn whose rectangle holds the point, or nothing.
    const Text* TextAt(int x, int y) const;

    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<Bitmap> bitmaps;
    std::vector<std::pair<RECT, int>> patterns;
    int clipDepth = 0;
    int maxClipDepth = 0;
};

// A window stand-in that counts what the core asks of it.
class RecordingHost : public CGXGridHost {
  public:
    void InvalidateRect(const RECT&, BOOL) override { ++invalidations; }
    void UpdateScrollbars() override { ++scrollbarUpdates; }
    void ApplyScrollbarMode(int bar, int mode) override { modes[bar] = mode; }
    int AverageCharWidth(const CGXFont&) override { return 6; }
    int LineHeight(const CGXFont&) override { return 13; }
    void BeginWaitCursor() override { ++waitBegins; }
    void EndWaitCursor() override { ++waitEnds; }
    void SetClipboardText(const CString& text) override { clipboard = text; }
    BOOL ClipboardHasText() override { return !clipboard.empty(); }
    CString ClipboardText() override { return clipboard; }
    void WarningPending() override { ++warnings; }
    BOOL HasMouseCapture() override { return capture; }
    void CancelMouseMode() override {
        ++mouseModeCancels;
        capture = FALSE;
    }
    void Beep() override { ++beeps; }
    void CoreDestroyed() override { ++coreGone; }
    void OpenFindReplace(BOOL replace) override { findOpened.push_back(replace); }

    int invalidations = 0;
    int scrollbarUpdates = 0;
    int modes[2] = {-1, -1};
    int waitBegins = 0;
    int waitEnds = 0;
    int warnings = 0;
    int beeps = 0;
    int coreGone = 0;
    CString clipboard;
    BOOL capture = FALSE;
    int mouseModeCancels = 0;
    std::vector<BOOL> findOpened;
};

// Key messages as the window sends them.
inline constexpr UINT kWithShift = 1;
inline constexpr UINT kWithControl = 2;
MSG Key(UINT virtualKey, UINT modifiers = 0);
// A key that types the text (one character).
MSG Typed(const std::string& character);

// A prepared grid over its own cell store (FillPlainGrid) shown by a recording host, that keeps
// the editing notifications it gets.
class EditGrid : public CGXGridCore {
  public:
    EditGrid(ROWCOL rows, ROWCOL columns);
    ~EditGrid() override;

    void CellModified(ROWCOL row, ROWCOL column) override;
    void CellEditCanceled(ROWCOL row, ROWCOL column) override;

    // Sends the key to the grid; answers whether it took it.
    BOOL Press(UINT virtualKey, UINT modifiers = 0);
    // Types the text character by character.
    void Type(const std::string& text);
    // The current cell's control as the edit control (null for other controls).
    CGXEditControl* Editor();

    RecordingHost host;
    std::vector<std::pair<ROWCOL, ROWCOL>> modified;
    std::vector<std::pair<ROWCOL, ROWCOL>> canceled;
};

// A prepared grid that keeps its own data: `rows` x `columns` cells valued "<row>,<column>",
// headers "H<column>", in a view of the given size.
void FillPlainGrid(CGXGridCore& grid, ROWCOL rows, ROWCOL columns, int width = 400,
                   int height = 300);
