#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Msg.h"
#include "platform/grid/CGXControl.h"
#include "platform/grid/CGXGridParam.h"
#include "platform/grid/CGXRange.h"
#include "platform/grid/CGXRangeList.h"
#include "platform/grid/CGXStyle.h"
#include "platform/grid/GridKit.h"
#include "platform/grid/GridTypes.h"

class CGXGridHost;
class CGXPainter;
class CGXProgressDisplay;
class CGXUndoRecord;

// The grid: dimensions, geometry, the current cell, styles, the cell store, the selection, undo
// lists and painting through CGXPainter. It knows no window: a CGXGridWnd shows it, and without
// one it works all the same (tests drive it directly).
//
// Layers stack on it by inheritance and override its virtual hooks; the core calls each hook at
// the moment its comment gives. Rows and columns are numbered from 0 (the headers); a count is
// the number of the last row or column. Rows come into existence as they are reached: the core
// calls ReachRowsUpTo before it needs a row (moving the current cell, scrolling, painting).
class CGXGridCore {
  public:
    CGXGridCore();
    virtual ~CGXGridCore();
    CGXGridCore(const CGXGridCore&) = delete;
    CGXGridCore& operator=(const CGXGridCore&) = delete;

    // ---- Initialisation and the parameter object ----

    // One-time initialisation: creates a parameter object when there is none, its styles map
    // (with the grid-line settings copied in at construction), registers the kit's cell
    // controls and marks the parameter object initialised.
    virtual void PrepareGrid();
    BOOL IsInitialized() const { return m_bInitialized; }
    // Null until PrepareGrid or SetParam gives the grid one; an operation that needs one before
    // makes a plain CGXGridParam, so a layer with a parameter class of its own gives it first.
    CGXGridParam* GetParam() const { return m_pParam; }
    // Gives the grid a parameter object that it owns.
    void SetParam(std::unique_ptr<CGXGridParam> param);
    // Shares a parameter object owned elsewhere (another grid or the caller).
    void SetSharedParam(CGXGridParam* param);

    // ---- Dimensions ----

    // The number of the last row and column (row 0 and column 0 are the headers).
    virtual ROWCOL CurrentRowCount();
    virtual ROWCOL CurrentColumnCount();
    // Sets the cell store's counts (for grids that keep their data themselves).
    BOOL SetRowCount(ROWCOL count, UINT flags = kRedrawInvalidate);
    BOOL SetColumnCount(ROWCOL count, UINT flags = kRedrawInvalidate);
    // Further header rows after row 0 and header columns after column 0.
    ROWCOL FixedHeaderRows() const;
    ROWCOL FixedHeaderColumns() const;
    // Rows and columns after the headers that do not scroll.
    ROWCOL FrozenRows() const;
    ROWCOL FrozenColumns() const;
    void SetFrozen(ROWCOL rows, ROWCOL columns);
    // Called before the core needs the row and column to exist; kUpToTheEnd asks for all rows
    // (or columns). The core's own version does nothing: its rows are all there.
    virtual void ReachRowsUpTo(ROWCOL row, ROWCOL column);
    // Tells the core that rows from this row on were added at the end: scroll range and display.
    void RowsAddedFrom(ROWCOL firstRow, UINT flags = kRedrawInvalidate);
    // Tells the core that rows were inserted or removed in the data: sizes, current cell,
    // selection and display follow.
    void AfterRowsInserted(ROWCOL row, ROWCOL count, UINT flags = kRedrawInvalidate);
    void AfterRowsRemoved(ROWCOL first, ROWCOL last, UINT flags = kRedrawInvalidate);
    void AfterColumnsInserted(ROWCOL column, ROWCOL count, UINT flags = kRedrawInvalidate);
    void AfterColumnsRemoved(ROWCOL first, ROWCOL last, UINT flags = kRedrawInvalidate);

    // ---- Inserting, removing, moving and sorting ----

    // User-level operations: record undo, change the data through the data hooks below and
    // update the display.
    BOOL InsertRows(ROWCOL row, ROWCOL count, UINT flags = kRedrawInvalidate,
                    int commandType = kCommandDo);
    BOOL InsertColumns(ROWCOL column, ROWCOL count, UINT flags = kRedrawInvalidate,
                       int commandType = kCommandDo);
    virtual BOOL DeleteGridRows(ROWCOL first, ROWCOL last, UINT flags = kRedrawInvalidate,
                                int commandType = kCommandDo);
    virtual BOOL DeleteGridColumns(ROWCOL first, ROWCOL last, UINT flags = kRedrawInvalidate,
                                   int commandType = kCommandDo);
    BOOL MoveRows(ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags = kRedrawInvalidate,
                  int commandType = kCommandDo);
    BOOL MoveColumns(ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags = kRedrawInvalidate,
                     int commandType = kCommandDo);

    // Data hooks: change the cell store (and, when asked, the display through AfterRows...).
    virtual BOOL InsertDataRows(ROWCOL row, ROWCOL count, BOOL updateDisplay = TRUE);
    virtual BOOL InsertDataColumns(ROWCOL column, ROWCOL count, BOOL updateDisplay = TRUE);
    virtual BOOL RemoveDataRows(ROWCOL first, ROWCOL last, BOOL updateDisplay = TRUE);
    virtual BOOL RemoveDataColumns(ROWCOL first, ROWCOL last, BOOL updateDisplay = TRUE);
    // Moves rows first..last before row `destination` (a position counted before the move).
    // `processed`: a layer above has recorded the move itself; the core still moves its store.
    virtual BOOL MoveDataRows(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed);
    virtual BOOL MoveDataColumns(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed);

    // Sorts the rows of the range by the key columns (whole table: every row after the
    // headers); the new order is given to ApplyRowOrder.
    virtual BOOL SortRowRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                              UINT flags = kRedrawInvalidate);
    virtual BOOL SortColumnRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                                 UINT flags = kRedrawInvalidate);
    // Puts rows first.. into the sorted order: row first+i gets what row first+order[i] had.
    // The core reorders its cell store and row sizes.
    virtual void ApplyRowOrder(ROWCOL first, const std::vector<ROWCOL>& order);
    virtual void ApplyColumnOrder(ROWCOL first, const std::vector<ROWCOL>& order);

    // ---- Geometry and the view ----

    // Sets the width of columns first..last (last 0: the first alone) to `width`, or to
    // widths[i] for column first+i when the array is given.
    BOOL AssignColumnWidths(ROWCOL first, ROWCOL last, int width, const int* widths = nullptr,
                            UINT flags = kRedrawInvalidate, int commandType = kCommandDo);
    BOOL AssignRowHeights(ROWCOL first, ROWCOL last, int height, const int* heights = nullptr,
                          UINT flags = kRedrawInvalidate, int commandType = kCommandDo);
    int ColumnWidth(ROWCOL column) const;
    int RowHeight(ROWCOL row) const;
    void SetDefaultRowHeight(int height);
    const CGXLineSizes& RowSizes() const;
    // The width of one average character of the standard style's font.
    int StandardCharWidth();
    // The width of a text in a font, as the window measures it (without a window, an estimate of
    // a fixed width per character).
    int TextWidth(const CGXFont& font, const CString& text);

    // The window's client size in pixels (the window keeps it up to date).
    void SetViewSize(int width, int height);
    // The first scrolling row and column in view.
    ROWCOL TopRow() const { return m_topRow; }
    ROWCOL LeftColumn() const { return m_leftColumn; }
    // Scrolls so that the row and column are the first scrolling ones in view (limited to the
    // grid); reaches the rows the view then shows.
    void ScrollTo(ROWCOL topRow, ROWCOL leftColumn, UINT flags = kRedrawInvalidate);
    // Scrolls by whole rows or columns in a direction (kMoveUp ... kMoveRight).
    void ScrollGrid(int direction, ROWCOL count, UINT flags = kRedrawInvalidate);
    // The last row and column that the view shows at least in part (wholly when asked).
    ROWCOL LastVisibleRow(BOOL wholly = FALSE);
    ROWCOL LastVisibleColumn(BOOL wholly = FALSE);
    // Whether the shown rows reach the view's bottom edge.
    BOOL RowsFillView();
    // The cells in view: the headers, frozen rows and columns and the scrolled part.
    std::vector<ROWCOL> VisibleRows();
    std::vector<ROWCOL> VisibleColumns();
    // The largest top row that still fills the view (the end of the vertical scroll range), and
    // the same for columns.
    ROWCOL LastTopRow();
    ROWCOL LastLeftColumn();
    // The rectangle of a cell in the view's pixels (empty when it is not in view).
    RECT CellRect(ROWCOL row, ROWCOL column);
    // The cell at a point of the view; FALSE when the point lies beyond the last row or column.
    BOOL CellAtPoint(int x, int y, ROWCOL& row, ROWCOL& column);
    // A column border (in the header row) or row border (in the row header column) that can be
    // dragged at the point, within a few pixels; the line whose right or bottom edge it is.
    BOOL BorderAtPoint(int x, int y, BOOL& isColumn, ROWCOL& line);
    // A scroll bar's mode (kScrollbar... bits); applyNow passes it on to the window at once.
    void ConfigureScrollbar(int bar, int mode, BOOL applyNow = TRUE);

    // ---- The current cell ----

    // Answers FALSE when there is no current cell.
    BOOL GetCurrentCell(ROWCOL& row, ROWCOL& column) const;
    BOOL IsCurrentCell(ROWCOL row, ROWCOL column = kNoRowCol) const;
    // Makes the cell current (flags: kRedraw..., kScrollIntoView). A header row or column leaves
    // the grid without a current cell. Refused (FALSE) when the cell lies beyond the grid, when
    // CanSelectCell refuses, or when the value being edited cannot be stored.
    virtual BOOL PlaceCurrentCell(ROWCOL row, ROWCOL column,
                                  UINT flags = kRedrawInvalidate | kScrollIntoView);
    // Moves the current cell in a direction (kMoveUp ... kMoveLastCell) by `count` cells (pages
    // for the page moves), to the nearest cell that may become current; `process` scrolls it
    // into view and clears the selection. Answers whether it moved.
    BOOL StepCurrentCell(int direction, ROWCOL count = 1, BOOL process = TRUE);
    // One step in the direction of an Enter-key option (1 up, 2 left, 3 down, 4 right).
    BOOL MoveCurrentCellBy(int enterKeyAction);
    // From (row, column) on, inclusive, the nearest cell in the direction (kMoveUp ...
    // kMoveRight) that may become current; FALSE when there is none. The cell-probing flag is
    // raised during the search.
    BOOL FindSelectableCell(int direction, ROWCOL& row, ROWCOL& column);
    // Whether a cell may become current: inside the grid, not a header, enabled.
    BOOL IsSelectableCell(ROWCOL row, ROWCOL column);
    // Set while the core only probes cells' styles (FindSelectableCell): layers may skip reading
    // their data.
    BOOL IsProbingCells() const { return m_bProbingCells; }
    // store 1: writes the current cell's edited value into the grid (FALSE when refused);
    // store 0: loads the value into the current cell's control again. Notify: a reload that
    // drops a modified value tells CellEditCanceled.
    BOOL SyncCurrentCellEdit(BOOL store, UINT flags = kRedrawInvalidate, BOOL notify = TRUE);
    // Stores a modified value and ends the current cell's editing (its editor is no longer
    // active).
    BOOL EndCurrentCellEdit();
    // Whether the user may change cells from the keyboard now: the grid is not read-only as a
    // whole and there is a current cell that is not read-only. The undo and redo keys, the
    // undo of Escape and the find-and-replace keys act only then, so that a read-only grid's own
    // set-up can never be taken back by the user.
    virtual BOOL CanEditCells();
    // The grid forgets its current cell (no hooks are called).
    void ForgetCurrentCell();
    // Forgets a current-cell move in progress, so that the next move starts afresh.
    void ResetCurrentCellMove();
    // The cell control of a cell (after its composed style), and of the current cell.
    CGXControl* CellControl(ROWCOL row, ROWCOL column);
    CGXControl* CurrentCellControl();

    // ---- Styles ----

    // Fills `style` with the stored style of a cell (type kCellStyle) or of a whole row or
    // column (kRowColumnStyle), merged in with the modify mode. Answers whether anything was
    // stored. Layers override it to supply cell values from their data.
    virtual BOOL ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                                  int type);
    // Stores a style for a cell or a whole row or column; answers FALSE when refused.
    virtual BOOL SaveCellStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                               int type);
    // The style a cell is drawn with: its own style, its column's, its row's, the table's, then
    // its base styles (a header's "Row Header" or "Column Header") and "Standard".
    void LookupStyle(ROWCOL row, ROWCOL column, CGXStyle& style);
    // Caches the current cell's composed style until something changes.
    void EnableCurrentCellStyleCache(BOOL enable) { m_bCacheCurrentStyle = enable; }
    std::unique_ptr<CGXStyle> MakeStyleObject() const;
    void ReleaseStyleObject(std::unique_ptr<CGXStyle>& style) const;
    // Merges the style into every cell of the range (modify mode, type kCellStyle). Whole rows,
    // whole columns and the whole table keep it as their row, column or table style, which
    // holds for every cell in them, rows reached later too. cellStyles, when given, holds one
    // style per cell of a cells range, row by row, in place of `style`.
    virtual BOOL ApplyStyleToRange(const CGXRange& range, const CGXStyle* style, int modifyMode,
                                   int type = kCellStyle,
                                   const std::vector<CGXStyle>* cellStyles = nullptr,
                                   UINT flags = kRedrawInvalidate, int commandType = kCommandDo);
    // Changes a named base style that every cell based on it inherits.
    BOOL ModifyNamedStyle(WORD styleId, const CGXStyle& style, int modifyMode,
                          UINT flags = kRedrawInvalidate, int commandType = kCommandDo);
    // A cell's value (through ApplyStyleToRange on the one cell).
    BOOL SetCellValue(ROWCOL row, ROWCOL column, const CString& value,
                      UINT flags = kRedrawInvalidate, int commandType = kCommandDo);
    // The text a cell shows (its control's display text of the composed style).
    CString CellText(ROWCOL row, ROWCOL column);
    CGXStylesMap& StylesMap();
    CGXStyle& StandardStyle();
    CGXStyle* BaseStyle(WORD styleId);
    CGXCellStore& CellStore();
    BOOL WholeGridReadOnly() const;
    void SetWholeGridReadOnly(BOOL readOnly);

    // ---- Cell controls ----

    void RegisterControl(WORD id, std::unique_ptr<CGXControl> control);
    // The control registered under the id, or null.
    CGXControl* GetRegisteredControl(WORD id) const;

    // ---- Painting ----

    // Paints the part of the view inside `area`: asks for (composes) only the cells in view.
    virtual void PaintGrid(CGXPainter& painter, const RECT& area);
    // Repaints the whole grid; `recalculate` also brings the scroll range up to date.
    void RepaintGrid(UINT flags = kRedrawInvalidate, BOOL recalculate = TRUE);
    void RepaintCells(const CGXRange& range, UINT flags = kRedrawInvalidate);
    void RepaintRow(ROWCOL row, UINT flags = kRedrawInvalidate);
    // Forgets every cached style.
    void DropDrawingCache();
    // Recalculates and repaints everything.
    void RefreshGrid();
    // Painting is suspended while the count is above 0 (nested).
    void SuspendPainting() { ++m_nPaintSuspended; }
    void ResumePainting(UINT flags = kRedrawInvalidate);
    BOOL IsPaintingSuspended() const;
    // The grid never prints in this program.
    BOOL IsPrinting() const { return FALSE; }
    // The pen of the grid lines, from the settings copied in at construction.
    CGXPen GridLinePen() const;

    // ---- Selection ----

    const CGXRangeList& SelectionRanges() const { return m_selection; }
    // Adds the range to the selection (or replaces it); BeforeSelectionChange may refuse.
    BOOL SelectRange(const CGXRange& range, BOOL addToSelection = FALSE,
                     UINT flags = kRedrawInvalidate);
    void ClearSelection(UINT flags = kRedrawInvalidate);
    BOOL IsCellSelected(ROWCOL row, ROWCOL column) const;
    // The first and last row of each selected range that spans whole rows (whole rows, the whole
    // table, a block covering column 0; any block unless wholeRowsOnly), sorted, overlaps
    // merged. With no such range and useCurrentCell, the current cell's row. Answers the count.
    size_t SelectedRowRanges(std::vector<ROWCOL>& firstRows, std::vector<ROWCOL>& lastRows,
                             BOOL wholeRowsOnly = FALSE, BOOL useCurrentCell = FALSE);
    // A mouse press on a cell: a data cell becomes current; a row header selects the row, a
    // column header the column, the corner the whole table (Shift extends from the anchor,
    // Ctrl adds a range). A press without Shift or Ctrl on the header of a column that is
    // selected whole, while columns may be moved by dragging (m_bColumnDragMove), begins to move
    // the selected block of columns instead.
    void MousePressed(ROWCOL row, ROWCOL column, UINT keys);
    // Columns being moved: the mouse is at x. The border nearest to it, outside the block, is
    // where the block will land (shown as a bar over the headers and cells), kNoRowCol where the
    // block would stay.
    void DragColumnsTo(int x);
    BOOL IsMovingColumns() const { return m_movingColumns; }
    // The column before which the moved block will land (CurrentColumnCount() + 1: after the
    // last), or kNoRowCol.
    ROWCOL ColumnMoveTarget() const { return m_moveTarget; }
    // The mouse was dragged onto the cell while the button is held: extends the range being made.
    void MouseDragged(ROWCOL row, ROWCOL column);
    // The button is released: columns being moved land where the drag shows, and stay selected.
    void MouseReleased();
    // A press of the left button at a point of the view (not on a border being dragged):
    // MousePressed on the cell there, then, without Shift or Ctrl, the current cell's control
    // takes the click (Clicked: a check box toggles), or, when the cell was current before the
    // press, ClickedWhenCurrent (the editor starts with the caret there). The second press of a
    // double click comes here too.
    void MouseButtonDown(int x, int y, UINT keys);

    // ---- Keys and clipboard ----

    // A key pressed in the grid (and its cell editors): an active editor takes its own keys
    // first (caret moves, deletions, its clipboard keys, typing); then the core moves the current
    // cell (arrows, pages, Home/End, Tab, Enter after the Enter-key option), copies, cuts and
    // pastes, undoes (Ctrl+Z) and redoes (Ctrl+Y), opens find (Ctrl+F) and replace (Ctrl+H),
    // clears the selection (Delete) and passes the rest to CurrentCellKey. Answers whether the
    // grid took the key: Escape and Enter that it does not take go on to the dialog.
    virtual BOOL GridKeyMessage(const MSG& message);
    // A key for the current cell while its editor is not active: its control's (typing, F2 and
    // Backspace start the editor; space toggles a check box); Delete clears the cell, Shift+Delete
    // cuts it.
    virtual BOOL CurrentCellKey(const MSG& message);
    // Escape: drops the current cell's edited value and ends its editor; with no edit in progress
    // and cells that can be edited, takes back the last change. Answers whether it did either.
    virtual BOOL EscapePressed();
    // The selected cells as tab-separated text, rows on lines ("\n" between them), values only:
    // no line of column headers, whatever the kind of selection. The current cell alone when
    // nothing is selected. A value holding a tab, a line break or a quotation mark is put in
    // quotation marks, each of its own doubled, as spreadsheets read it.
    CString SelectionText();
    // The text a tooltip shows over a cell: its whole text (its first kTipCharacters characters
    // and an ellipsis, when longer) where the cell shows only part of it, too wide for its
    // column or of several lines; empty where the cell shows all of it.
    virtual CString CellTipText(ROWCOL row, ROWCOL column);
    static constexpr std::size_t kTipCharacters = 1000;
    // Ctrl+C: puts SelectionText on the clipboard as plain text.
    BOOL CopyToClipboard();
    // The clipboard options (kClipboard... bits), a setting of the grid itself: a layer may set
    // them at construction, before it has a parameter object.
    void SetClipboardFlags(DWORD flags) { m_dwClipboardFlags = flags; }
    DWORD ClipboardFlags() const { return m_dwClipboardFlags; }
    // Whether pasting more lines than the grid has rows below the target adds rows at the end
    // (off by default). A layer whose rows are records switches it off when it takes no new
    // ones.
    void SetPasteAddsRows(BOOL add) { m_bPasteAddsRows = add; }

    // ---- Editing hooks (the core's defaults serve a grid that keeps its own data) ----

    // A cell control reports the first change of the current cell's value.
    virtual void CellModified(ROWCOL row, ROWCOL column);
    // The current cell's edited value was dropped.
    virtual void CellEditCanceled(ROWCOL row, ROWCOL column);
    // The current cell leaves (row, column) for (newRow, newColumn); answers whether the core
    // repaints the cell left.
    virtual BOOL CellBeingLeft(ROWCOL row, ROWCOL column, ROWCOL newRow, ROWCOL newColumn);
    // May the current cell move from (oldRow, oldColumn) (kNoRowCol: none) to (row, column)?
    virtual BOOL CanSelectCell(ROWCOL row, ROWCOL column, ROWCOL oldRow, ROWCOL oldColumn);
    // The current cell moved (after it is placed); the old cell is kNoRowCol when there was none.
    virtual void CurrentCellMovedTo(ROWCOL row, ROWCOL column, ROWCOL oldRow, ROWCOL oldColumn);
    // The selection is about to change to `range` (null: cleared); FALSE refuses the change.
    virtual BOOL BeforeSelectionChange(const CGXRange* range);
    // Stores a text as a cell's value (the current cell's editor and pasting store through it);
    // refuses read-only cells.
    virtual BOOL StoreCellText(ROWCOL row, ROWCOL column, const CString& text,
                               UINT flags = kRedrawInvalidate, int commandType = kCommandDo);
    // Replaces the searched text in one cell through its control's Replace; answers whether
    // anything was replaced.
    virtual BOOL ReplaceOne(const CGXFindReplace& request, ROWCOL row, ROWCOL column);
    // Replaces the searched text in the column (in every column with request.allColumns) from
    // the row down to the last row, reaching rows as it goes: each cell through its control's
    // Replace, all in one undo group, painting suspended. Every GridKit timing settings'
    // progressRows rows it reports the progress (100 x rows done / rows to do, the last row taken
    // again each time) and stops when the progress display says the user aborted; the rows done
    // keep their replacements. Beeps when nothing was replaced; the current cell returns to
    // where it was. An exception takes the group back (RollbackUndoGroup) and goes on.
    virtual void ReplaceAll(const CGXFindReplace& request, ROWCOL row, ROWCOL column);
    // Whether the cell's text (the text being edited, for the current cell) holds the searched
    // text.
    BOOL CellMatchesSearch(ROWCOL row, ROWCOL column, const CGXFindReplace& request);
    // Makes the next cell after the current one that matches current: down or up, in the current
    // column or in every column. Beeps and answers FALSE when there is none.
    BOOL FindNext(const CGXFindReplace& request);
    // Clears the values (and the styles too, when asked) of the cells of the ranges, in one undo
    // group; read-only cells keep theirs. An exception takes the group back and goes on.
    virtual BOOL ClearCellRanges(const CGXRangeList& ranges, BOOL stylesToo);
    // Stores tab-separated text (rows on lines, a last line break ignored) into the cells from
    // the target's top left on (the current cell when the target is not valid), in one undo
    // group with painting suspended. Lines beyond the last row are dropped, or, with addRows, the
    // rows they need are inserted at the end first; cells beyond the last column are dropped.
    virtual BOOL PasteTextIntoCells(const CString& text, const CGXRange& target,
                                    BOOL addRows = FALSE);
    // Cut: the selected cells (copied, then cleared) or, with no selection but the current cell,
    // the current cell's text through its control.
    virtual BOOL CanCutToClipboard();
    virtual BOOL CutToClipboard();
    // Paste: one value goes into the current cell's control and is stored; more (tabs or line
    // breaks) go through PasteTextIntoCells at the selection's last range or the current cell.
    virtual BOOL CanPasteFromClipboard();
    virtual BOOL PasteFromClipboard();

    // ---- Undo ----

    BOOL IsUndoEnabled() const;
    void EnableUndo(BOOL enable);
    // Suspends (or resumes) recording; answers the earlier state.
    BOOL SuspendUndoRecording(BOOL suspend);
    BOOL IsRecordingUndo() const;
    // Adds a record of a change done (or, with kCommandUndo, of one taken back to the redo list).
    void RecordUndo(std::unique_ptr<CGXUndoRecord> record, int commandType = kCommandDo);
    size_t UndoListSize() const;
    size_t RedoListSize() const;
    void EmptyUndoList();
    void EmptyRedoList();
    // Groups the changes until the matching EndUndoGroup as one undo step (groups nest).
    virtual void BeginUndoGroup(const CString& description);
    virtual void EndUndoGroup();
    // Takes back the changes of the open groups and closes them.
    virtual void RollbackUndoGroup();
    // Takes back the last change (or group); answers whether there was one.
    BOOL UndoLastChange();
    BOOL RedoLastChange();
    // Whether undo is on, no group is open and the list holds a change.
    BOOL CanUndo() const;
    BOOL CanRedo() const;

    // ---- Feedback for the user ----

    // The text shown for a refused action (through the window, once the action is over).
    void SetWarningText(const CString& text);
    const CString& WarningText() const { return m_warningText; }
    // Answers the warning text and clears it.
    CString TakeWarningText();
    void BeginWaitCursor();
    void EndWaitCursor();
    // Ends a mouse action in progress (the platform's cancel-mode message to the grid window).
    void CancelMouseMode();
    BOOL HasMouseCapture() const;
    void Beep();
    // The progress display of long operations: the one given here (null: none given), else the
    // window's.
    void SetProgressDisplay(CGXProgressDisplay* display) { m_pProgress = display; }
    CGXProgressDisplay* ProgressDisplay() const;

    // ---- The window ----

    void SetHost(CGXGridHost* host);
    CGXGridHost* Host() const { return m_pHost; }

  protected:
    // The parameter object; PrepareGrid makes one when there is none.
    CGXGridParam& Param() const {
        return m_pParam != nullptr && m_pParam->m_pStylesMap ? *m_pParam : EnsureParam();
    }

  private:
    // The current cell's composed style, kept while EnableCurrentCellStyleCache is on.
    struct StyleCache {
        BOOL valid = FALSE;
        ROWCOL row = kNoRowCol;
        ROWCOL column = kNoRowCol;
        CGXStyle style;
    };
    class MoveGuard;
    CGXGridParam& EnsureParam() const;
    void Invalidate(const RECT& rect, UINT flags);
    RECT ViewRect() const;
    void NotifyScrollbars();
    // Column widths (columns TRUE) or row heights: one size for all, or one each from first on.
    void AssignLineSizes(BOOL columns, ROWCOL first, ROWCOL last, int size,
                         const int* sizesFromFirst, UINT flags, int commandType);
    void ScrollCellIntoView(ROWCOL row, ROWCOL column);
    ROWCOL FirstDataRow() const;
    ROWCOL FirstDataColumn() const;
    ROWCOL FirstScrollRow() const;
    ROWCOL FirstScrollColumn() const;
    int FixedHeight() const;
    int FixedWidth() const;
    // Rows and columns are one axis twice: the view's geometry is written once over an axis.
    enum class Axis { Rows, Columns };
    const CGXLineSizes& LineSizes(Axis axis) const;
    ROWCOL LineCount(Axis axis);
    void ReachLine(Axis axis, ROWCOL line);
    ROWCOL FirstScrollLine(Axis axis) const;
    // The first scrolling line in view (the top row or the left column).
    ROWCOL FirstShownLine(Axis axis) const;
    int ViewExtent(Axis axis) const;
    // The extent of the headers and frozen lines, which do not scroll.
    int FixedExtent(Axis axis) const;
    // A line's start in the view's pixels.
    std::int64_t LineStart(Axis axis, ROWCOL line) const;
    std::vector<ROWCOL> VisibleLines(Axis axis);
    ROWCOL LastVisibleLine(Axis axis, BOOL wholly);
    // The largest first scrolling line that still fills the view.
    ROWCOL LastFirstLine(Axis axis);
    // The first scrolling line that shows the line wholly, the least scroll from where it is.
    ROWCOL FirstLineShowing(Axis axis, ROWCOL line) const;
    // The pixels of the view, start and end, that lines first..last cover.
    std::pair<LONG, LONG> LineSpan(Axis axis, ROWCOL first, ROWCOL last) const;
    // The line at a pixel offset of the view.
    ROWCOL LineAtOffset(Axis axis, int offset) const;
    int ScrollRowsPerPage() const;
    BOOL FindTarget(int direction, ROWCOL count, ROWCOL& row, ROWCOL& column);
    BOOL FindFirstSelectable(ROWCOL& row, ROWCOL& column, BOOL backwards);
    void ReplaceLastRange(const CGXRange& range);
    void InvalidateStyleCache();
    void ComposeWithParts(ROWCOL row, ROWCOL column, CGXStyle& style, const CGXStyle* columnStyle,
                          const CGXStyle* rowStyle, const CGXStyle* tableStyle);
    void InheritBaseStyles(CGXStyle& style, WORD styleId);
    void PaintCell(CGXPainter& painter, ROWCOL row, ROWCOL column, const RECT& rect,
                   const CGXStyle& style);
    void PaintGridLines(CGXPainter& painter, const RECT& rect, const CGXStyle& style);
    RECT RangeRect(ROWCOL firstRow, ROWCOL lastRow, ROWCOL firstColumn, ROWCOL lastColumn) const;
    std::int64_t RowTop(ROWCOL row) const { return LineStart(Axis::Rows, row); }
    std::int64_t ColumnLeft(ROWCOL column) const { return LineStart(Axis::Columns, column); }
    // Rows (columns FALSE) or columns inserted, removed or moved as one undoable command.
    BOOL InsertGridLines(BOOL columns, ROWCOL at, ROWCOL count, UINT flags, int commandType);
    BOOL RemoveGridLines(BOOL columns, ROWCOL first, ROWCOL last, UINT flags, int commandType);
    BOOL MoveGridLines(BOOL columns, ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags,
                       int commandType);
    void RegisterKitControls();
    void ShiftCurrentCell(ROWCOL newRow, ROWCOL newColumn);
    // No selection, or only the current cell.
    BOOL SelectionIsCurrentCellOnly() const;

    mutable std::unique_ptr<CGXGridParam> m_ownedParam;
    mutable CGXGridParam* m_pParam = nullptr;
    BOOL m_bInitialized = FALSE;
    CGXGridHost* m_pHost = nullptr;
    GridKit::GridLineSettings m_gridLines;
    std::map<WORD, std::unique_ptr<CGXControl>> m_controls;

    int m_viewWidth = 0;
    int m_viewHeight = 0;
    ROWCOL m_topRow = 1;
    ROWCOL m_leftColumn = 1;
    int m_scrollbarModes[2] = {kScrollbarAuto | kScrollbarProportional,
                               kScrollbarAuto | kScrollbarProportional};

    ROWCOL m_currentRow = kNoRowCol;
    ROWCOL m_currentColumn = kNoRowCol;
    BOOL m_bMovingCurrentCell = FALSE;
    BOOL m_bProbingCells = FALSE;
    BOOL m_bCacheCurrentStyle = FALSE;
    std::unique_ptr<StyleCache> m_styleCache;
    DWORD m_dwClipboardFlags = kClipboardDefault;
    BOOL m_bPasteAddsRows = FALSE;
    CGXProgressDisplay* m_pProgress = nullptr;

    CGXRangeList m_selection;
    ROWCOL m_anchorRow = kNoRowCol;
    ROWCOL m_anchorColumn = kNoRowCol;
    BOOL m_mouseSelecting = FALSE;
    CGXRange::Kind m_dragKind = CGXRange::Kind::Cells;
    // A block of columns being moved by dragging its header, and where it would land.
    BOOL m_movingColumns = FALSE;
    ROWCOL m_moveFirst = 0;
    ROWCOL m_moveLast = 0;
    ROWCOL m_moveTarget = kNoRowCol;
    // The header pressed, and whether the mouse moved since: a press and release alone is a click.
    ROWCOL m_movePressedColumn = 0;
    BOOL m_moveDragged = FALSE;

    std::vector<std::unique_ptr<CGXUndoGroup>> m_openGroups;

    CString m_warningText;
    int m_nWaitCursor = 0;
    int m_nPaintSuspended = 0;
    BOOL m_bRepaintPending = FALSE;
    int m_nFallbackCharWidth = 7;
};
