#pragma once

#include <functional>
#include <vector>

#include "platform/grid/CGXGridCore.h"
#include "results/CGXBrowseParam.h"

// The grid as a browser of records that live in an outside data source: one row per record, one
// column per field, the column headers in row 0 and the row headers in column 0. The records stay
// in the source: the grid asks for what it draws. This layer keeps the bookkeeping of rows and
// records (the row and column maps, how far the records have been reached, the current record and
// its mark) and leaves the hooks below to a data source layer.
class CGXBrowserGrid : public CGXGridCore {
  public:
    // The record navigation commands.
    static constexpr UINT kRecordFirst = 59648;
    static constexpr UINT kRecordLast = 59649;
    static constexpr UINT kRecordNext = 59650;
    static constexpr UINT kRecordPrev = 59651;

    // A record count that is not known yet.
    static constexpr LONG kUnknownCount = 0x7FFFFFFF;

    CGXBrowserGrid();
    ~CGXBrowserGrid() override;

    // The browse parameters; null before PrepareGrid or when the grid has parameters of another
    // kind.
    CGXBrowseParam* GetBrowseParam() const;

    // ---- Core operations this layer overrides ----

    // Makes a CGXBrowseParam when the grid has no parameter object yet.
    void PrepareGrid() override;
    // The rows the grid shows (DisplayedRowCount).
    ROWCOL CurrentRowCount() override;
    // Moves the current record with the current cell's row; a pending record is saved first.
    void CurrentCellMovedTo(ROWCOL row, ROWCOL column, ROWCOL oldRow, ROWCOL oldColumn) override;
    // Never places the current cell in a header column.
    BOOL PlaceCurrentCell(ROWCOL row, ROWCOL column,
                          UINT flags = kRedrawInvalidate | kScrollIntoView) override;
    // Without undo recording; on success the undo and redo lists are emptied.
    BOOL DeleteGridRows(ROWCOL first, ROWCOL last, UINT flags = kRedrawInvalidate,
                        int commandType = kCommandDo) override;
    BOOL DeleteGridColumns(ROWCOL first, ROWCOL last, UINT flags = kRedrawInvalidate,
                           int commandType = kCommandDo) override;
    // Save a pending record with changes first (refused when that fails) and keep the maps in
    // step.
    BOOL InsertDataRows(ROWCOL row, ROWCOL count, BOOL updateDisplay = TRUE) override;
    BOOL InsertDataColumns(ROWCOL column, ROWCOL count, BOOL updateDisplay = TRUE) override;
    BOOL RemoveDataRows(ROWCOL first, ROWCOL last, BOOL updateDisplay = TRUE) override;
    BOOL RemoveDataColumns(ROWCOL first, ROWCOL last, BOOL updateDisplay = TRUE) override;
    BOOL MoveDataRows(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) override;
    BOOL MoveDataColumns(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) override;
    // Reach every record (field) first; the whole table becomes the record rows (field columns).
    BOOL SortRowRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                      UINT flags = kRedrawInvalidate) override;
    BOOL SortColumnRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                         UINT flags = kRedrawInvalidate) override;
    // The sorted order goes into the row (column) map; the source is never reordered.
    void ApplyRowOrder(ROWCOL first, const std::vector<ROWCOL>& order) override;
    void ApplyColumnOrder(ROWCOL first, const std::vector<ROWCOL>& order) override;
    // Calls BeforeGridPaint first.
    void PaintGrid(CGXPainter& painter, const RECT& area) override;
    // A data cell's value comes from the pending edit or from the source (LoadCellFromRecord).
    BOOL ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                          int type) override;
    // A value stored into the record being edited goes to the edit buffer; other data cells are
    // refused unless m_bStoreCellsInGrid.
    BOOL SaveCellStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                       int type) override;

    // ---- Core operations this layer overrides for editing records ----

    // A change of cells of one record row starts editing that record (or a new record on the
    // append row) and goes into the edit buffer; saves follow the options m_bSaveEachChange and
    // m_bSavePending.
    BOOL ApplyStyleToRange(const CGXRange& range, const CGXStyle* style, int modifyMode,
                           int type = kCellStyle, const std::vector<CGXStyle>* cellStyles = nullptr,
                           UINT flags = kRedrawInvalidate, int commandType = kCommandDo) override;
    // The first change in a cell control starts editing its record (a new one on the append row).
    void CellModified(ROWCOL row, ROWCOL column) override;
    // An edit that leaves no changed field ends editing the record.
    void CellEditCanceled(ROWCOL row, ROWCOL column) override;
    // After a save, the saved record's row is repainted once.
    BOOL CellBeingLeft(ROWCOL row, ROWCOL column, ROWCOL newRow, ROWCOL newColumn) override;
    // Leaving a pending record's row saves it (at once, or once the edited value is stored); a
    // save that fails keeps the current cell where it is.
    BOOL CanSelectCell(ROWCOL row, ROWCOL column, ROWCOL oldRow, ROWCOL oldColumn) override;
    // Escape, Delete on selected whole rows, Tab and Enter.
    BOOL GridKeyMessage(const MSG& message) override;
    // Delete clears and Shift+Delete cuts the current cell.
    BOOL CurrentCellKey(const MSG& message) override;
    // Discards a pending new record with nothing to undo, or any pending record without undo.
    BOOL EscapePressed() override;
    // A new selection saves a pending record first; a failed save refuses it.
    BOOL BeforeSelectionChange(const CGXRange* range) override;
    // Starts editing the cell's record before the text is stored; read-only cells are refused.
    BOOL StoreCellText(ROWCOL row, ROWCOL column, const CString& text,
                       UINT flags = kRedrawInvalidate, int commandType = kCommandDo) override;
    // Only when records can be changed; the record is saved once the value is stored.
    BOOL ReplaceOne(const CGXFindReplace& request, ROWCOL row, ROWCOL column) override;
    // Walks down the column through the records, writing each replaced value at once.
    void ReplaceAll(const CGXFindReplace& request, ROWCOL row, ROWCOL column) override;
    // Clears data cells only (styles only when the grid keeps cells of its own) and saves the
    // record afterwards.
    BOOL ClearCellRanges(const CGXRangeList& ranges, BOOL stylesToo) override;
    // Adds no rows unless new records are allowed.
    BOOL PasteTextIntoCells(const CString& text, const CGXRange& target,
                            BOOL addRows = FALSE) override;
    // Cut works on the current cell's text only; paste too unless m_bPasteRanges.
    BOOL CanCutToClipboard() override;
    BOOL CutToClipboard() override;
    BOOL CanPasteFromClipboard() override;
    BOOL PasteFromClipboard() override;

    // ---- Hooks of a data source layer (browse defaults) ----

    // May records be changed or deleted? [not WholeGridReadOnly]
    virtual BOOL RecordsEditable();
    // May records be appended? [m_bAllowNewRecords and not WholeGridReadOnly]
    virtual BOOL NewRecordsAllowed();
    // The number of records, or kUnknownCount while the end has not been reached. [the rows of
    // the grid's own cell store after the header rows]
    virtual LONG KnownRecordCount();
    // The row of the append row, or kNoRowCol when there is none.
    virtual ROWCOL NewRecordRow();
    // The rows the grid shows: the records known so far, the append row once the count is final.
    virtual ROWCOL DisplayedRowCount();
    // The Delete key on selected whole rows.
    virtual void DeleteSelectedRecords();
    // Deletes the records of the row ranges; `result` is set to 1 when it did.
    virtual void DeleteRecordRanges(const std::vector<ROWCOL>& firstRows,
                                    const std::vector<ROWCOL>& lastRows, BOOL& result);
    // Reads the records from the source again. [reloads the current cell's editor and forgets
    // the last record reached]
    virtual void RefetchRecords();
    // Whether the row shows a record. Not a mere question: a data source layer moves its source
    // to the row's record (its fields are then read from there), so callers ask it just before
    // they read or write that record. [the known count, or the records reached, covers the row]
    virtual BOOL RecordExistsAtRow(ROWCOL row);
    virtual void BeginRecordEdit(ROWCOL row);
    // The new record's row, or kNoRowCol.
    virtual ROWCOL BeginNewRecord();
    // Writes the pending record; FALSE (and the reason in errorText, when given) on failure.
    virtual BOOL SaveRecordChanges(CString* errorText);
    // Discards the pending record and empties the undo and redo lists.
    virtual void DiscardChangesAndHistory();
    virtual void DiscardRecordChanges();
    // The record shown in the row, and the field shown in the column (through the maps).
    virtual ROWCOL RecordOfRow(ROWCOL row);
    virtual ROWCOL FieldOfColumn(ROWCOL column);
    // A cell's object for an object viewer cell. [nothing]
    virtual void SupplyCellObject(ROWCOL row, ROWCOL column, int index, CGXObject*& result);
    // [DropDrawingCache]
    virtual BOOL AfterNewRecordSaved();
    // At the start of every paint. [nothing]
    virtual void BeforeGridPaint();
    // The one-time browse set-up: the row header with its marks, the header styles and the
    // browse options.
    virtual void SetUpBrowsing();
    // Fills the style of a record cell from the source; answers whether it did. [0]
    virtual BOOL LoadCellFromRecord(ROWCOL row, ROWCOL column, CGXStyle& style,
                                    const CString* pendingText);
    // Writes one field. [stores the text as the cell's value in the grid's own cell store]
    virtual void WriteFieldText(ROWCOL row, ROWCOL column, const CString& text);
    // Writes one field held as an object. [nothing]
    virtual void WriteFieldObject(ROWCOL row, ROWCOL column, const CGXObject* object);
    // Writes every changed field of the record.
    virtual BOOL WriteRecordFields(ROWCOL row, CString* errorText);
    // Non-zero when the data source layer stores a changed value itself. [0]
    virtual BOOL TakeFieldValue(const CGXStyle& style, short fieldIndex);

    // ---- Record navigation (the commands kRecordFirst ... kRecordPrev) ----

    void OnRecordFirst();
    void OnRecordLast();
    void OnRecordNext();
    void OnRecordPrev();
    // Whether the navigation command can run now.
    BOOL IsRecordCommandEnabled(UINT id);
    // Runs a navigation command when it is enabled; FALSE for other ids.
    BOOL RunRecordCommand(UINT id);

    // The record index of a row and the field index of a column, from 0; a negative field index
    // means a header column.
    LONG RecordIndexOfRow(ROWCOL row);
    short FieldIndexOfColumn(ROWCOL column);

    // A record was written since the flag was last cleared.
    BOOL m_bRecordSaved = FALSE;

    // The text shown in place of a pending value that is an object.
    static const CString kBinaryText;
    // The error text of a save without a record being edited or added.
    static const CString kNoEditModeText;

  protected:
    // Whether the grid has parameters of its own or shared with it. The core makes plain ones by
    // itself when it is asked for them before its initialisation (a window asks once it is bound
    // to the grid): those count as none, so that PrepareGrid puts the browse kind in their place.
    BOOL HasParameters() const;
    CGXBrowseParam& BrowseParam() const;
    // The edit buffer holds a changed field while a record is pending.
    BOOL EditBufferHasChanges();
    // Saves a pending record with changes; FALSE when that fails.
    BOOL SavePendingChanges();
    // Saves the pending record; a failure shows its error text as the warning.
    BOOL SaveRecordShowingError();
    void RepaintRowHeader(ROWCOL row);
    // Whether the selection is empty or exactly the current cell.
    BOOL SelectionIsCurrentCell();

  private:
    class StoringCell;
    // Works out again which fields of a row's cells differ from the source.
    void RecheckChangedFields(const CGXRange& range);
    // Starts editing the record of a row, or a new record on the append row; FALSE when neither
    // is possible.
    BOOL BeginEditAtRow(ROWCOL row);
    // A save that followed the storing of a cell's value failed: the value goes back into the
    // cell's control, the stored change is taken back and the record stays pending.
    void TakeBackFailedStore(ROWCOL row, ROWCOL column);
    // Runs a change of many cells as one undo group (one transaction where the data source maps
    // groups onto them), saving the record it leaves pending; a record that cannot be saved on
    // the way takes the whole change back. A record pending before the change is then pending
    // again with the changes it had.
    BOOL RunAsOneChange(WORD description, const std::function<BOOL()>& change);
    // Steps to the first (last) cell of the current row that may become current, unless the
    // current cell stands there; FALSE when the step is refused.
    BOOL StepToRowEnd(BOOL last);
    BOOL StepForward();
    BOOL StepBackward();
    BOOL IsStoringCurrentCell() const;

    // The cell whose text StoreCellText is storing (kNoRowCol: none). A save inside that store
    // does not store the current cell's editor again.
    ROWCOL m_storingRow = kNoRowCol;
    ROWCOL m_storingColumn = kNoRowCol;
    // Saves that failed since the grid was made; a change of many cells compares it.
    int m_nFailedSaves = 0;
};
