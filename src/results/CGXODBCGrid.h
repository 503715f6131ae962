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
    // count final at the records read so far.
    void ReachRowsUpTo(ROWCOL row, ROWCOL column) override;
    BOOL RecordsEditable() override;
    BOOL NewRecordsAllowed() override;
    LONG KnownRecordCount() override;
    void RefetchRecords() override;
    // Also moves the recordset to the row's record.
    BOOL RecordExistsAtRow(ROWCOL row) override;
    // The cell's text from its record, a deleted record in the "Deleted Rows Appearance" style,
    // and number value types for numeric fields.
    BOOL LoadCellFromRecord(ROWCOL row, ROWCOL column, CGXStyle& style,
                            const CString* pendingText) override;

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
};
