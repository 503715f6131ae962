#pragma once

#include <deque>
#include <memory>

#include "platform/grid/CGXCellStore.h"
#include "platform/grid/CGXLineSizes.h"
#include "platform/grid/CGXObject.h"
#include "platform/grid/CGXStylesMap.h"
#include "platform/grid/CGXUndoRecord.h"
#include "platform/grid/GridTypes.h"

// The parameter object of a grid: its data (cell store, sizes, styles map), options and undo
// lists. It is owned by one grid or shared by several grids that show the same data. Layers of
// the grid derive from it and extend its copy and its stored form.
class CGXGridParam : public CGXObject {
  public:
    // The version of the stored form that Serialize writes.
    static constexpr WORD kVersion = 1;

    CGXGridParam();
    ~CGXGridParam() override;
    CGXGridParam(const CGXGridParam&) = delete;
    CGXGridParam& operator=(const CGXGridParam&) = delete;

    std::string ClassName() const override { return "CGXGridParam"; }
    // The stored form: a 16-bit version, the options, the styles map, the sizes and the cell
    // store. Reading a version above kVersion throws CGXArchiveException(badSchema).
    void Serialize(CGXArchive& archive) override;
    // Takes over the other object's data and options (not its undo lists).
    virtual void CopyFrom(const CGXGridParam& other);

    // The core's mark that a grid has initialised this object (PrepareGrid).
    BOOL m_bInitialized = FALSE;

    // Data.
    std::unique_ptr<CGXStylesMap> m_pStylesMap;
    CGXCellStore m_data;
    CGXLineSizes m_rowHeights{19};
    CGXLineSizes m_columnWidths{64};

    // Dimensions of the header and frozen parts: further header rows and columns after row 0 and
    // column 0, and rows and columns after those that do not scroll.
    ROWCOL m_nHeaderRows = 0;
    ROWCOL m_nHeaderColumns = 0;
    ROWCOL m_nFrozenRows = 0;
    ROWCOL m_nFrozenColumns = 0;

    // Resize permissions (kResize... bits; 0 forbids dragging the borders).
    WORD m_wColumnResize = kResizeDefault;
    WORD m_wRowResize = kResizeDefault;
    // Rows or columns may be moved by dragging their headers.
    BOOL m_bRowDragMove = TRUE;
    BOOL m_bColumnDragMove = TRUE;
    // The view follows the scroll thumb while it is dragged (else it moves when it is released).
    BOOL m_bScrollFollowsThumb = TRUE;
    // Header cells without a value show row numbers and column letters.
    BOOL m_bRowNumbers = TRUE;
    BOOL m_bColumnLetters = TRUE;
    // Grid properties: the headers of the current row and column are drawn marked; row headers
    // are printed; headers have the 3-D look.
    BOOL m_bMarkRowHeader = TRUE;
    BOOL m_bMarkColumnHeader = TRUE;
    BOOL m_bPrintRowHeaders = TRUE;
    BOOL m_b3dHeaders = TRUE;
    // The whole grid is read-only.
    BOOL m_bReadOnly = FALSE;
    // What Enter does in the grid: 0 nothing (the key goes on to the dialog), 1 to 4 move the
    // current cell up, left, down or right.
    int m_nEnterKeyAction = 0;

    // The current cell is placed at its remembered position when the grid is initialised.
    BOOL m_bPlaceCurrentCellAtInit = FALSE;
    ROWCOL m_nRememberedRow = kNoRowCol;
    ROWCOL m_nRememberedColumn = kNoRowCol;

    // Sort state: the row of the last row sort (-1 none), its first key's column and order.
    LONG m_nSortedRow = -1;
    ROWCOL m_nSortColumn = 0;
    BOOL m_bSortAscending = TRUE;

    // Undo: enabled, recording suspended, what removing rows and columns records (kUndoRemove...
    // bits), the most records kept, and the two lists (most recent at the back).
    BOOL m_bUndoEnabled = TRUE;
    BOOL m_bUndoSuspended = FALSE;
    int m_nRemoveRowsUndo = kUndoRemoveSizes | kUndoRemoveCells;
    int m_nRemoveColumnsUndo = kUndoRemoveSizes | kUndoRemoveCells;
    size_t m_nUndoLimit = 100;
    std::deque<std::unique_ptr<CGXUndoRecord>> m_undoList;
    std::deque<std::unique_ptr<CGXUndoRecord>> m_redoList;

    // Suppresses painting while several changes are made; put back to its earlier value by the
    // operation that raised it.
    BOOL m_bRedrawSuppressed = FALSE;
};
