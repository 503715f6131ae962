#pragma once

#include "db/CRecordset.h"
#include "results/CGXBrowserGrid.h"
#include "results/CGXDbParam.h"

// The browse grid over an ODBC recordset: one column per bound field with the field's name as
// its header, records fetched forward in blocks as the grid reaches them, and each cell's text
// read from the record the recordset is moved to. The grid never owns the recordset; every hook
// does nothing (or answers no) while there is none or it is not open.
class CGXODBCGrid : public CGXBrowserGrid {
  public:
    CGXODBCGrid();
    ~CGXODBCGrid() override;

    CGXDbParam* GetDbParam() const;

    // One-time initialisation: the database parameters, the browse set-up, the check box values
    // and the base styles of the field kinds; loads a bound recordset.
    void PrepareGrid() override;
    // Fetches forward, in whole blocks of m_nFetchBlockSize records, until the row's record is
    // reached or the end is met. A fetch that fails shows the database's text once and makes the
    // count final at the records read so far; one cancelled with Esc says so. While a long call is
    // waited for, neither this nor RecordExistsAtRow reaches the recordset.
    void ReachRowsUpTo(ROWCOL row, ROWCOL column) override;
    BOOL RecordsEditable() override;
    BOOL NewRecordsAllowed() override;
    LONG KnownRecordCount() override;
    void RefetchRecords() override;
    // Moves the recordset to the row's record (reaching records on the way): the record's
    // fields are read from the recordset's current record afterwards.
    BOOL RecordExistsAtRow(ROWCOL row) override;
    // The cell's text from its record, a deleted record in the "Deleted Rows Appearance" style,
    // and number value types for numeric fields.
    BOOL LoadCellFromRecord(ROWCOL row, ROWCOL column, CGXStyle& style,
                            const CString* pendingText) override;
    // A value cut on reading says so under its text: "(cut at 32,767 characters)".
    CString CellTipText(ROWCOL row, ROWCOL column) override;

    // ---- Writing, deleting and sorting ----

    // Sorting becomes the recordset's ORDER BY (the keys' column names, each quoted with the
    // driver's identifier quote character) and a requery; the range is not used.
    BOOL SortRowRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                      UINT flags = kRedrawInvalidate) override;
    // Replaces in the column, writing each replaced record at once, inside one transaction; a
    // failure rolls it back and shows the database's text.
    void ReplaceAll(const CGXFindReplace& request, ROWCOL row, ROWCOL column) override;
    // The changes of one user action run inside one database transaction (groups nest).
    void BeginUndoGroup(const CString& description) override;
    void EndUndoGroup() override;
    void RollbackUndoGroup() override;
    // Deletes the records of the row ranges, the last first, inside one transaction, and reads
    // the records again. A delete that fails rolls all of them back, leaves the rows as they
    // were and shows the database's text.
    void DeleteRecordRanges(const std::vector<ROWCOL>& firstRows,
                            const std::vector<ROWCOL>& lastRows, BOOL& result) override;
    // Reads the records again so that the new one shows.
    BOOL AfterNewRecordSaved() override;
    // Stores the text into the column's field of the record being written.
    void WriteFieldText(ROWCOL row, ROWCOL column, const CString& text) override;
    // Edit (or AddNew), the changed fields, OnBeforeRecordUpdate and Update.
    BOOL WriteRecordFields(ROWCOL row, CString* errorText) override;
    // Stores a text into the field's buffer; a text the field does not take sets the warning and
    // throws CNotSupportedException.
    void StoreFieldText(short field, const CString& text);

    // The recordset's sort text for the keys.
    CString SortText(const std::vector<CGXSortKey>& keys);

    static const CString kReadOnlyText;
    static const CString kUnboundFieldText;

    virtual CRecordset* GetBoundRecordset();
    // Opens the recordset when it is closed, rebuilds the columns from its fields, fetches the
    // first block and repaints. A database error while opening is shown in a message box, and
    // the grid keeps its columns with no records.
    virtual void ReloadFromRecordset();
    // The text of the column's field in the recordset's current record.
    virtual void GetFieldText(ROWCOL column, CString& text);
    // The header, width in characters and base style of a result column; skip, when given, is
    // set when the column is not to be shown.
    virtual void DescribeColumn(ROWCOL column, const ColumnInfo& info, CString& name, LONG& width,
                                WORD& baseStyle, BOOL* skip);
    // The width in characters that shows a field of the kind with the column size.
    virtual LONG GetKindDisplayWidth(const ColumnInfo& info, SQLULEN columnSize);
    // Called after a record's edited values are in the recordset's buffers and before it is
    // written. [nothing]
    virtual void OnBeforeRecordUpdate(ROWCOL row);

    // Rebuilds the column information from the recordset's fields.
    void BuildColumnDescriptors();

    // The recordset the grid browses; not owned.
    CRecordset* m_pRecordset = nullptr;

  protected:
    CGXDbParam& DbParam() const;
    // The open recordset, or null.
    CRecordset* OpenRecordset();
    // The column's entry in the column information, or null.
    const ColumnInfo* ColumnInfoOf(ROWCOL column);
    void RegisterKindStyles();
    // Opens the recordset; a database error is shown and answers FALSE, as does any other
    // failure.
    BOOL OpenBoundRecordset();

  private:
    // Moves the recordset off a record whose edit failed, so that its buffers hold what the
    // source holds again.
    void LeaveFailedEdit(CRecordset& recordset);
    // Forgets how far the records were read and runs the statement again.
    void RequeryRecords(CRecordset& recordset);
};
