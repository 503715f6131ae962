#pragma once

#include <cstddef>

#include "platform/grid/CGXControl.h"

// The kit's edit control ("Edit Control"), the control of text cells: it shows the value, and
// for the current cell it is the in-cell editor. Typing into the current cell (or F2, or a click
// on the cell that is current already) makes it active; while active it holds the text being
// edited with a caret and a selection, takes the caret keys, Backspace, Delete, its clipboard
// keys and typed characters, and draws itself with the caret. Its first change of the text tells
// the grid (CellModified). Cells that are read-only, or in a read-only grid, never become active.
// The text is UTF-8; positions are counted in characters, and the style's MaxLength limits the
// characters the text may hold.
class CGXEditControl : public CGXControl {
  public:
    using CGXControl::CGXControl;

    void Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
              const CGXStyle& style) override;

    // Loads the cell's value, the caret at its end.
    void Init(ROWCOL row, ROWCOL column) override;
    // Activating a cell that cannot be edited does nothing; deactivating keeps the text.
    void SetActive(BOOL active) override;
    // The caret goes to the end of the new text.
    void SetCurrentText(const CString& text) override;
    // After the grid took the value, the control shows it as the grid keeps it.
    BOOL Store() override;

    // Cut and copy take the selected text, or the whole text when nothing is selected; an
    // inactive control cuts the whole value and becomes active with an empty text.
    BOOL CanCut() const override;
    BOOL Cut() override;
    BOOL CanPaste() const override;
    // Puts the text's first line in place of the selection (of the whole value when inactive).
    BOOL Paste(const CString& text) override;
    BOOL KeyPressed(const MSG& message) override;
    // Makes the control active and puts the caret at the clicked character.
    BOOL ClickedWhenCurrent(ROWCOL row, ROWCOL column, const RECT& cellRect, int x, int y) override;

    // Whether the current cell can take a value: not read-only, in a grid that is not.
    BOOL CanEdit() const;
    // The caret, and the other end of the selection (equal when nothing is selected).
    size_t CaretPosition() const;
    void SetSelection(size_t anchor, size_t caret);
    void SelectAll();
    CString SelectedText() const;
    // Puts the selected text (or the whole text) on the clipboard.
    BOOL Copy() const;
    // Replaces the selection with the text, cut to what MaxLength leaves room for (the grid
    // beeps when something is cut off); FALSE when the cell cannot be edited or nothing fits.
    BOOL ReplaceSelection(const CString& text);

  private:
    BOOL KeyWhileActive(const MSG& message);
    void MoveCaret(size_t position, BOOL extend);
    BOOL PasteClipboard();
    // The text changed by editing: the first change is reported to the grid.
    void ApplyText(CString text);
    void ClampPositions();
    CGXFont EditorFont() const;
    // The first character shown at the left edge, so that the caret is in view.
    void ScrollCaretIntoView(int width);
    size_t PositionAtPixel(int x, int width) const;

    // Byte offsets into m_text, on character boundaries.
    size_t m_caret = 0;
    size_t m_anchor = 0;
    size_t m_firstShown = 0;
};
