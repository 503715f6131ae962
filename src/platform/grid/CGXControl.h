#pragma once

#include "platform/Msg.h"
#include "platform/grid/CGXStyle.h"
#include "platform/grid/GridTypes.h"

class CGXGridCore;
class CGXPainter;

// Ids under which the kit registers its cell controls in every grid.
inline constexpr WORD kControlText = 52500;
inline constexpr WORD kControlCheckBox3d = 52523;
inline constexpr WORD kControlHeader = 52530;
// Reserved for the browse grid's row header with its marks (registered by that layer).
inline constexpr WORD kControlBrowseRowHeader = 52533;

// User attributes of the check box: the values that show it ticked and unticked.
inline constexpr WORD kAttrCheckboxChecked = 51019;
inline constexpr WORD kAttrCheckboxUnchecked = 51020;

// A cell control: draws cells of its kind and, for the current cell, holds the value being edited.
// One object of each kind serves a whole grid, registered under its id; the current cell is the
// only cell with an editing state.
class CGXControl {
  public:
    explicit CGXControl(CGXGridCore& grid);
    virtual ~CGXControl();
    CGXControl(const CGXControl&) = delete;
    CGXControl& operator=(const CGXControl&) = delete;

    CGXGridCore& Grid() const { return m_grid; }

    // Draws the cell (background, frame, content) with its composed style.
    virtual void Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                      const CGXStyle& style);
    // The interior of the cell: its brush, the selection colour when selected.
    virtual void DrawBackground(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                                const CGXStyle& style);
    // The text the cell shows and copies to the clipboard.
    virtual CString DisplayText(ROWCOL row, ROWCOL column, const CGXStyle& style) const;

    // The current cell's editing state. Init loads the value of the cell that becomes current.
    virtual void Init(ROWCOL row, ROWCOL column);
    // The current cell moved because rows or columns were inserted or removed before it: an
    // edit in progress goes with it, else the value is loaded again.
    void Relocate(ROWCOL row, ROWCOL column);
    ROWCOL Row() const { return m_row; }
    ROWCOL Column() const { return m_column; }
    virtual BOOL IsActive() const { return m_active; }
    virtual void SetActive(BOOL active);
    virtual BOOL IsModified() const { return m_modified; }
    virtual CString GetCurrentText() const { return m_text; }
    // Sets the text being edited (marks the value modified when it differs).
    virtual void SetCurrentText(const CString& text);
    // Writes the edited value into the grid (StoreCellText) and then shows the value as the grid
    // keeps it; FALSE when the grid refuses it.
    virtual BOOL Store();
    // Throws the edited value away and loads the cell's value again.
    virtual void Reset();
    // Redraws the current cell.
    virtual void Refresh();

    // Clipboard and find operations on the current cell's value.
    virtual BOOL CanCut() const;
    virtual BOOL Cut();
    virtual BOOL CanPaste() const;
    virtual BOOL Paste(const CString& text);
    // Replaces the searched text in the cell's value; answers whether anything was replaced.
    virtual BOOL Replace(const CGXFindReplace& request, ROWCOL row, ROWCOL column);

    // A key while the cell is current; answers whether the control took it.
    virtual BOOL KeyPressed(const MSG& message);
    // A mouse click inside the cell (x, y in the window); answers whether the control took it.
    virtual BOOL Clicked(ROWCOL row, ROWCOL column, const RECT& cellRect, int x, int y);
    // A click that Clicked did not take, on the cell that was current before the click.
    virtual BOOL ClickedWhenCurrent(ROWCOL row, ROWCOL column, const RECT& cellRect, int x, int y);

  protected:
    // Draws the style's text into the rectangle with its font, colour and alignment.
    void DrawStyleText(CGXPainter& painter, const RECT& rect, const CString& text,
                       const CGXStyle& style, BOOL selected);
    BOOL IsDrawnSelected(ROWCOL row, ROWCOL column) const;
    // Whether the cell is the current cell with an edited value (drawn from the control's text).
    BOOL IsCurrentEditCell(ROWCOL row, ROWCOL column) const;

    ROWCOL m_row = kNoRowCol;
    ROWCOL m_column = kNoRowCol;
    CString m_text;
    CString m_loadedText;
    BOOL m_active = FALSE;
    BOOL m_modified = FALSE;

  private:
    CGXGridCore& m_grid;
};
