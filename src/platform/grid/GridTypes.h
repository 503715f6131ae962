#pragma once

#include <vector>

#include "platform/WinTypes.h"

// The grid's coordinates and the numbers its operations take. Row 0 holds the column headers and
// column 0 the row headers; a count is the number of the last row or column.
using ROWCOL = DWORD;

// No row or column (also: no current cell).
inline constexpr ROWCOL kNoRowCol = 0xFFFFFFFF;
// As a row or column argument: up to the end (the value -2 takes as unsigned).
inline constexpr ROWCOL kUpToTheEnd = 0xFFFFFFFE;

// Directions of current-cell moves, searches and scrolling.
inline constexpr int kMoveUp = 1;
inline constexpr int kMoveLeft = 2;
inline constexpr int kMoveDown = 3;
inline constexpr int kMoveRight = 4;
inline constexpr int kMovePageUp = 5;
inline constexpr int kMovePageDown = 6;
inline constexpr int kMoveFirstRow = 7;
inline constexpr int kMoveLastRow = 8;
inline constexpr int kMoveFirstColumn = 9;
inline constexpr int kMoveLastColumn = 10;
inline constexpr int kMoveFirstCell = 11;
inline constexpr int kMoveLastCell = 12;

// Redraw flags of the operations that change what is shown.
inline constexpr UINT kRedrawNone = 0x00;
// Paint at once.
inline constexpr UINT kRedrawNow = 0x01;
// Mark for painting by the next paint.
inline constexpr UINT kRedrawInvalidate = 0x02;
// Repaint only what changed.
inline constexpr UINT kRedrawSmart = 0x04;
// Placing the current cell: scroll it into view.
inline constexpr UINT kScrollIntoView = 0x08;

// How a style is merged into another (modify modes).
// The given style's attributes replace those already set.
inline constexpr int kStyleOverride = 0;
// Only attributes not set yet are taken.
inline constexpr int kStyleApplyNew = 1;
// The given style replaces the whole style.
inline constexpr int kStyleCopy = 2;
// The attributes that the given style sets are removed.
inline constexpr int kStyleExclude = 3;
// The stored style is removed as a whole; the given style is not used.
inline constexpr int kStyleRemove = 4;

// Style types: a cell's own style, or the style of a whole row (column 0) or column (row 0).
inline constexpr int kCellStyle = 0;
inline constexpr int kRowColumnStyle = -1;

// Command types: how an operation comes about (for undo).
inline constexpr int kCommandDo = 0;
inline constexpr int kCommandRedo = 1;
inline constexpr int kCommandUndo = 2;

// Scroll bars and their modes (bits).
inline constexpr int kHorizontalBar = 0;
inline constexpr int kVerticalBar = 1;
inline constexpr int kScrollbarOff = 0;
// The bar is shown and hidden as needed.
inline constexpr int kScrollbarAuto = 2;
// The bar belongs to a container window that carries it for the grids inside it.
inline constexpr int kScrollbarShared = 4;
// The thumb is proportional to the visible part.
inline constexpr int kScrollbarProportional = 8;

// Resize permissions (bits of the parameter's column and row resize flags; 0 forbids resizing).
// Borders can be dragged in the header cells.
inline constexpr WORD kResizeInHeaders = 0x0001;
// Borders can also be dragged in the data cells.
inline constexpr WORD kResizeInCells = 0x0002;
// A size may be dragged down to 0 (the row or column is hidden).
inline constexpr WORD kResizeToZero = 0x0010;
inline constexpr WORD kResizeDefault = kResizeInHeaders | kResizeToZero;

// Undo options for removing rows or columns (bits).
inline constexpr int kUndoRemoveSizes = 0x01;
inline constexpr int kUndoRemoveCells = 0x02;

// Clipboard options (bits): plain text, and the cells' styles besides.
inline constexpr DWORD kClipboardText = 0x08;
inline constexpr DWORD kClipboardStyles = 0x10;
inline constexpr DWORD kClipboardValuesWithStyles = 0x20;
inline constexpr DWORD kClipboardDefault = 0x38;

// Value types of a cell.
inline constexpr int kValueString = 0;
inline constexpr int kValueNumber = 1;

// Alignments of a cell's content.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignTop = 0;
inline constexpr int kAlignMiddle = 1;
inline constexpr int kAlignBottom = 2;

// Pen styles of lines and borders.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

// Text drawing flags.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Modifier keys held during a mouse action.
inline constexpr UINT kKeyShift = 0x01;
inline constexpr UINT kKeyControl = 0x02;

// The kit's system colours (the platform's colour indexes).
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;

// One key of a sort: the column (or row) to compare and the order.
struct CGXSortKey {
    ROWCOL key = 0;
    // 0 ascending, 1 descending.
    int order = 0;
};

// What a find or replace looks for and puts in its place, and where it looks: the current cell's
// column or every column, down or up from the current cell.
struct CGXFindReplace {
    CString findText;
    CString replaceText;
    BOOL matchCase = FALSE;
    // The whole cell text must equal the searched text.
    BOOL wholeCell = FALSE;
    BOOL allColumns = FALSE;
    BOOL searchUp = FALSE;
};

// A point and a size in the grid window's pixels.
struct CGXPoint {
    int x = 0;
    int y = 0;
};
