/*
 * Gives the grid tests their fixtures: grids with known contents, a painter that logs drawing
 * calls, and key messages built by hand. FillPlainGrid writes each cell's own address into it, so
 * a test can tell which cell moved where. SourceGrid instead grows on demand, and its rows count
 * as existing once ReachRowsUpTo has passed them. EditGrid joins a filled grid to a recording host
 * and feeds it keys made by Key and Typed through GridKeyMessage. The recorders append to public
 * vectors and counters that tests read directly.
 */
#include "tests/grid/GridTestSupport.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// A text and numbers joined, built by appending (GCC 12 at -O3 warns on literal + string).
std::string Joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += part;
    }
    return text;
}

}  // namespace

// The store gets the columns but no rows, because rows are counted by m_reached through
// CurrentRowCount. Only the row 0 headers are stored; the undo list is emptied last so that a test
// starts with nothing to take back.
SourceGrid::SourceGrid(ROWCOL records, ROWCOL columns, ROWCOL block)
    : m_records(records), m_block(block) {
    PrepareGrid();
    CellStore().SetColumnCount(columns);
    CellStore().SetRowCount(0);
    for (ROWCOL column = 1; column <= columns; ++column) {
        SetCellValue(0, column, Joined({"F", std::to_string(column)}), kRedrawNone);
    }
    EmptyUndoList();
}

void SourceGrid::ReachRowsUpTo(ROWCOL row, ROWCOL column) {
    reachCalls.push_back(row);
    static_cast<void>(column);
    // Row 0 and rows already reached return here, so row - 1 below never runs on 0 and m_reached
    // never shrinks.
    if (m_reached >= m_records || row <= m_reached) {
        return;
    }
    // Rounds up to whole blocks. With blocks of 10 and 25 records, row 12 gives (11 / 10 + 1) * 10
    // = 20, and row 21 gives 30, which is cut to 25 below.
    ROWCOL target = row >= kUpToTheEnd - 1 ? m_records : ((row - 1) / m_block + 1) * m_block;
    ROWCOL first = m_reached + 1;
    // The new count is set before RowsAddedFrom, so that CurrentRowCount already includes the rows
    // being announced.
    m_reached = std::min(target, m_records);
    RowsAddedFrom(first);
}

BOOL SourceGrid::ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                                  int type) {
    // Logged before the base call, so an outer call stands ahead of calls it leads to.
    composed.push_back(Compose{row, column, type, IsProbingCells()});
    BOOL stored = CGXGridCore::ComposeCellStyle(row, column, style, modifyMode, type);
    // A value from the base class wins. Otherwise a body cell in a reached row gets its generated
    // text, while headers and unreached rows keep what the base returned.
    if (type == kCellStyle && row > 0 && column > 0 && row <= m_reached && !style.HasValue()) {
        style.SetValue(ValueOf(row, column));
        return TRUE;
    }
    return stored;
}

std::string SourceGrid::ValueOf(ROWCOL row, ROWCOL column) {
    return Joined({"r", std::to_string(row), "c", std::to_string(column)});
}

void RecordingPainter::FillRect(const RECT&, COLORREF) {}

void RecordingPainter::FillPattern(const RECT& rect, int pattern, COLORREF, COLORREF) {
    patterns.emplace_back(rect, pattern);
}

void RecordingPainter::DrawLine(int x1, int y1, int x2, int y2, const CGXPen& pen) {
    lines.push_back(Line{x1, y1, x2, y2, pen});
}

void RecordingPainter::DrawText(const RECT& rect, const CString& text, const CGXFont& font,
                                COLORREF, UINT format) {
    texts.push_back(Text{rect, text, font, format});
}

void RecordingPainter::DrawBitmap(const CGXBitmap& bitmap, int x, int y, COLORREF transparent) {
    bitmaps.push_back(Bitmap{x, y, bitmap.Width(), transparent});
}

void RecordingPainter::PushClip(const RECT&) {
    // The depth is raised first and then compared, so maxClipDepth holds the deepest nesting. A
    // clipDepth of 0 after drawing means that pushes and pops were balanced.
    maxClipDepth = std::max(maxClipDepth, ++clipDepth);
}

void RecordingPainter::PopClip() {
    --clipDepth;
}

// Right and bottom edges are outside the rectangle, and where texts overlap the one drawn first is
// returned. The pointer leads into texts, so a later DrawText can invalidate it.
const RecordingPainter::Text* RecordingPainter::TextAt(int x, int y) const {
    for (const Text& text : texts) {
        if (x >= text.rect.left && x < text.rect.right && y >= text.rect.top &&
            y < text.rect.bottom) {
            return &text;
        }
    }
    return nullptr;
}

void FillPlainGrid(CGXGridCore& grid, ROWCOL rows, ROWCOL columns, int width, int height) {
    grid.PrepareGrid();
    grid.SetRowCount(rows, kRedrawNone);
    grid.SetColumnCount(columns, kRedrawNone);
    // The cell values are written with recording suspended, so they add no undo steps; the earlier
    // state is put back afterwards instead of simply switching recording on.
    BOOL recording = grid.SuspendUndoRecording(TRUE);
    for (ROWCOL column = 1; column <= columns; ++column) {
        grid.SetCellValue(0, column, Joined({"H", std::to_string(column)}), kRedrawNone);
        for (ROWCOL row = 1; row <= rows; ++row) {
            grid.SetCellValue(row, column,
                              Joined({std::to_string(row), ",", std::to_string(column)}),
                              kRedrawNone);
        }
    }
    grid.SuspendUndoRecording(recording);
    grid.SetViewSize(width, height);
}

MSG Key(UINT virtualKey, UINT modifiers) {
    MSG message;
    message.message = WM_KEYDOWN;
    message.virtualKey = virtualKey;
    message.shift = (modifiers & kWithShift) != 0;
    message.control = (modifiers & kWithControl) != 0;
    return message;
}

MSG Typed(const std::string& character) {
    MSG message;
    message.message = WM_KEYDOWN;
    // Letters, digits and space have a virtual key of their own; other characters come as
    // their text only, as the window translates them.
    unsigned char first = static_cast<unsigned char>(character[0]);
    // 'a' and 'A' both give the virtual key 'A'; the message text is what tells them apart.
    if (first >= 'a' && first <= 'z') {
        message.virtualKey = first - 'a' + 'A';
    } else if ((first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9') || first == ' ') {
        message.virtualKey = first;
    }
    message.text = character;
    return message;
}

EditGrid::EditGrid(ROWCOL rows, ROWCOL columns) {
    // The grid is filled before the host is attached, so the host's counters do not include the
    // fill.
    FillPlainGrid(*this, rows, columns);
    SetHost(&host);
}

EditGrid::~EditGrid() {
    // The host is a member and is destroyed before the base class, so it is detached here while it
    // still exists.
    SetHost(nullptr);
}

void EditGrid::CellModified(ROWCOL row, ROWCOL column) {
    modified.emplace_back(row, column);
}

void EditGrid::CellEditCanceled(ROWCOL row, ROWCOL column) {
    canceled.emplace_back(row, column);
}

BOOL EditGrid::Press(UINT virtualKey, UINT modifiers) {
    return GridKeyMessage(Key(virtualKey, modifiers));
}

void EditGrid::Type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t next = i + 1;
        // UTF-8 continuation bytes have the form 10xxxxxx and stay with their lead byte. The two
        // bytes C3 A9 are thus sent as one key, not two.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        GridKeyMessage(Typed(text.substr(i, next - i)));
        i = next;
    }
}

CGXEditControl* EditGrid::Editor() {
    return dynamic_cast<CGXEditControl*>(CurrentCellControl());
}
