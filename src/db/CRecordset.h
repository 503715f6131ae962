#pragma once

#include "db/Odbc.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/BoundField.h"
#include "db/CODBCFieldInfo.h"
#include "db/OdbcHandle.h"
#include "db/RowBlock.h"
#include "db/RowCache.h"
#include "db/StatementParameter.h"
#include "platform/WinTypes.h"

class CDatabase;
class CFieldExchange;

// The result of one statement on a session, one record at a time. Subclasses name their fields
// in DoFieldExchange (or bind them at run time in PreBindFields); each move reads the record's
// values into those buffers.
//
// A snapshot scrolls on any driver: with the driver's static cursor where it offers scrolling,
// otherwise through a client-side cache of the rows fetched so far, filled forward only as far as
// a move needs. Nothing is read ahead of a move: opening reads the first record only.
//
// Where the driver takes row arrays, rows come from it in blocks (SetRowsPerFetch, 256 by default)
// bound with SQLBindCol, and a move reads its record's values from the block in place of one
// SQLGetData per value; the values are the same either way. On a static cursor a move that jumps
// fetches its row alone, and each move on from the block, either way, fetches as many rows again
// as the block holds, up to a whole block. A value longer than its bound slot (a
// memo, a long binary) is read again with SQLGetData from its row fetched alone: on a scrollable
// cursor by its row number, on a forward-only one by running the statement again and reading on
// from that row one row at a time. A forward-only result therefore takes blocks only when its
// statement is a SELECT and its fields' values fit their slots by their columns' sizes.
//
// Positions: the current record index counts from 0; before the first record it is -1, after
// the last it equals the number of records.
class CRecordset {
  public:
    enum OpenType : UINT { dynaset = 0, snapshot = 1, forwardOnly = 2, dynamic = 3 };
    static constexpr UINT AFX_DB_USE_DEFAULT_TYPE = 0xFFFFFFFF;
    enum OpenOptions : DWORD {
        none = 0,
        readOnly = 0x0004,
        appendOnly = 0x0008,
        // Statements always run with SQLExecDirect; the option is kept for callers that ask.
        executeDirect = 0x2000,
    };
    enum EditMode { noMode = 0, edit = 1, addnew = 2 };

    explicit CRecordset(CDatabase* database = nullptr);
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Runs the statement (the SQL text, or GetDefaultSQL's when none is given, with the sort
    // text as ORDER BY), binds the fields and fetches the first record. A recordset that is open
    // is closed first. Failures throw CDBException and leave the recordset closed, also for a
    // statement that ran but returned no result set.
    virtual BOOL Open(UINT openType = AFX_DB_USE_DEFAULT_TYPE, const char* sql = nullptr,
                      DWORD options = none);
    virtual void Close();
    BOOL IsOpen() const { return static_cast<bool>(m_statement); }
    // Runs the statement again, with the current sort text, and moves to its first record.
    // A failure throws CDBException and closes the recordset.
    virtual BOOL Requery();

    // Fetch types: SQL_FETCH_NEXT and SQL_FETCH_PRIOR (rows is not used), SQL_FETCH_FIRST,
    // SQL_FETCH_RELATIVE. Moving past the end or before the start of a non-empty set lands after
    // the last or before the first record; moving further from there, moving back on a
    // forward-only set, and any other fetch type throw CDBException. A pending edit is dropped.
    // Unlike the other operations that reach the driver, a move does not capture standard error
    // for its error text: it runs once per record, and a capture costs a system call. A move that
    // fetches from the driver runs as one long call (LongCall): after a moment the wait cursor
    // shows, and Esc asks the driver to cancel; a move within the rows at hand does not.
    virtual void Move(long rows, WORD fetchType = SQL_FETCH_RELATIVE);
    // Asks the driver to cancel the call running on the statement (from the window's thread,
    // while a worker waits in it). One that lands after that call ended makes the driver
    // manager close the cursor: the next read then fails as cancelled (HY008), not out of
    // sequence, and the records read before stay.
    void Cancel();

    BOOL IsBOF() const { return m_bBOF; }
    BOOL IsEOF() const { return m_bEOF; }
    // The current record was deleted through this recordset.
    BOOL IsDeleted() const;
    // The number of records seen so far.
    long GetRecordCount() const { return m_lRecordCount; }
    long GetCurrentRecordIndex() const { return m_lCurrentRecord; }
    // The end of the result has been reached, so the record count is final.
    BOOL IsWholeSetSeen() const { return m_bEOFSeen; }

    // True only where every row of the result is one record of one base table (not a view) that
    // the result identifies: it holds the table's primary key, or every column of a table without
    // one, as plain columns (an alias is followed to its column, never trusted as a name). Records
    // are then changed through statements of this layer that name the table's own columns.
    BOOL CanUpdate() const { return m_bUpdatable; }
    BOOL CanAppend() const { return m_bAppendable; }
    BOOL CanScroll() const { return m_cursor != Cursor::forwardOnly; }
    BOOL CanTransact() const;

    // Edit and AddNew throw CDBException when the set cannot be updated (appended to). Update
    // writes the fields changed since Edit or AddNew, and only those: FALSE when none was. An
    // edited record is found by its key as read, and only while the fields changed still hold
    // the values read; Delete finds the current record by its key as read. Any other outcome
    // than one record changed (another user changed or deleted the record, or the values read
    // cannot tell it from another) throws CDBException with kRecordChanged or kRecordAmbiguous
    // and changes nothing. The deleted record then reads as deleted until the next requery.
    virtual void Edit();
    virtual void AddNew();
    virtual BOOL Update();
    virtual void Delete();
    void CancelUpdate();

    // A null address means every field. Addresses that are not bound fields are passed over.
    void SetFieldDirty(void* value, BOOL dirty = TRUE);
    // Making a field NULL puts the pseudo-null value into its buffer and marks it changed.
    void SetFieldNull(void* value, BOOL isNull = TRUE);
    BOOL IsFieldNull(const void* value) const;
    BOOL IsFieldDirty(const void* value) const;
    BOOL IsFieldNullable(const void* value) const;
    // The bound field whose value buffer this is; null when it is none.
    const BoundField* GetBoundField(const void* value) const { return FindField(value); }

    short GetODBCFieldCount() const { return static_cast<short>(m_fieldInfo.size()); }
    // Throws CDBException for an index outside the result columns.
    void GetODBCFieldInfo(short index, CODBCFieldInfo& info) const;
    // The display size the driver gives result column `number` (from 1); 0 when it gives none:
    // the size is a hint, which a driver need not know, so its failure stops nothing.
    SQLLEN GetColumnDisplaySize(SQLUSMALLINT number) const;
    DWORD GetOptions() const { return m_dwOptions; }
    // The bound field table: the value address, number (from 1) and kind of each bound field.
    const std::vector<BoundField>& GetBoundFields() const { return m_fields; }
    SQLHSTMT GetHstmt() const { return m_statement.Get(); }
    // Bytes held by the client-side row cache (0 when the driver's cursor scrolls).
    std::size_t GetClientCacheBytes() const { return m_cache.MemoryBytes(); }
    // The rows the next Open or Requery asks the driver for at once; 1 reads every value with
    // SQLGetData. The open result's own figure is GetRowsPerFetch: 1 where the driver (or the
    // result) takes no row array.
    void SetRowsPerFetch(std::size_t rows) { m_rowsPerFetch = rows; }
    std::size_t GetRowsPerFetch() const { return m_rowsPerFetchTaken; }

    virtual CString GetDefaultConnect();
    virtual CString GetDefaultSQL();
    // GetDefaultSQL's text, to be shared with the call that runs it and never changed; a subclass
    // that keeps its text so gives it without a copy.
    virtual std::shared_ptr<std::string> DefaultStatement();
    virtual void DoFieldExchange(CFieldExchange* pFX);
    // Runs after the statement has executed and before the fields are bound.
    virtual void PreBindFields();
    // The characters a text field's values usually hold, which sizes the first piece each value is
    // read in; longer values are read on up to the field's maximum length.
    virtual std::size_t ExpectedTextLength(const BoundField& field);
    // Throws CDBException for the return code with the diagnostics of the statement (this
    // recordset's when none is given), passwords masked.
    [[noreturn]] virtual void ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt = SQL_NULL_HSTMT);
    // Sets the statement's cursor type and concurrency before it runs.
    virtual void OnSetOptions(SQLHSTMT hstmt);

    CDatabase* m_pDatabase = nullptr;
    CString m_strSort;
    // The number of bound fields; the field exchange must bind exactly this many.
    int m_nFields = 0;

  protected:
    // The steps of an open, for subclasses that run their own statement (SetState, AllocHstmt,
    // OnSetOptions, AllocStatusArrays, run it, TakeCursorGiven, AllocAndCacheFieldInfo,
    // AllocRowset, Move).
    void SetState(UINT openType, const char* sql, DWORD options);
    // FALSE when there is no open session or the statement cannot be allocated.
    BOOL AllocHstmt();
    void AllocStatusArrays();
    // After the statement ran: a driver that gave a forward-only cursor for the static one asked
    // for is scrolled through the row cache.
    void TakeCursorGiven();
    void AllocAndCacheFieldInfo();
    void AllocRowset();
    BOOL Check(SQLRETURN rc) const;
    // Forgets the bound field table (for subclasses that bind anew on each open).
    void ClearBoundFields();

    BOOL m_bBOF = TRUE;
    BOOL m_bEOF = TRUE;
    int m_nEditMode = noMode;

  private:
    friend class CFieldExchange;
    friend class CDatabase;
    enum class Cursor { forwardOnly, scrollable, cached };

    void AddBoundField(const char* name, void* value, FieldKind kind, std::size_t maxLength);
    BoundField* FindField(const void* value);
    const BoundField* FindField(const void* value) const;
    void RequireOpen() const;
    [[noreturn]] void Fail(SQLRETURN code, const char* text) const;
    void CheckStatement(SQLRETURN rc);
    // The text run, with the sort; shared with the call that runs it, never changed.
    std::shared_ptr<std::string> StatementText() const;
    void Execute();
    void DecideUpdatability();
    void ResetPosition();
    void MoveTo(long target);
    // Whether moving to the record calls the driver: records in the client cache or in the row
    // block are at hand.
    bool MoveReachesDriver(long target) const;
    // Throws the cancel's CDBException (HY008) once Esc asked to cancel the move running.
    void StopIfCancelled() const;
    bool FetchDriverRow(long index);
    // Binds the fields to a row block where the driver and the result allow it.
    void BindRowBlock();
    void UnbindRowBlock();
    // Points the statement at the recordset's own status array again.
    void RestoreStatusArray();
    // Makes the driver's row `index` one of the block's rows, fetching the block that holds it
    // when it is not; SQL_NO_DATA when the driver has no such row.
    SQLRETURN FetchBlockHolding(long index);
    void ReadBlockRow();
    bool TakeFromBlock(BoundField& field, std::size_t number, std::size_t row);
    // Reads the fields m_unfitFields names with SQLGetData, from the current row fetched alone.
    void ReadUnfitFields();
    // A static cursor reaches a row beyond those fetched at once, without the rows on the way;
    // when the result ends before it, the end is found and FALSE answered.
    bool ReachDriverRow(long index);
    // Fetches the row by its number; FALSE when there is no such row.
    bool ProbeDriverRow(long index);
    void ReadFields();
    void ReadField(BoundField& field);
    void ReadInteger(BoundField& field);
    void ReadText(BoundField& field);
    void ReadBytes(BoundField& field, std::size_t limit);
    // Put a value's first piece (`room` bytes, a text's terminator not counted), read with
    // SQLGetData or found in the row block, into the field. A value longer than the piece is read
    // on with SQLGetData when `readOn` is set; otherwise they answer FALSE for it.
    static void TakeFixed(BoundField& field, const unsigned char* bytes, SQLLEN indicator);
    bool TakeInteger(BoundField& field, const char* digits, SQLRETURN rc, SQLLEN indicator,
                     bool readOn);
    bool TakeText(BoundField& field, const char* first, SQLRETURN rc, SQLLEN indicator,
                  std::size_t room, bool readOn);
    bool TakeBytes(BoundField& field, const char* first, SQLRETURN rc, SQLLEN indicator,
                   std::size_t room, std::size_t limit, bool readOn);
    void SetBeforeFirst();
    void SetAfterLast();
    void RefreshCurrent();
    // A condition of a write's WHERE on one field, or none when the field's value as read cannot
    // be compared exactly.
    struct Condition {
        std::string sql;
        std::vector<StatementParameter> parameters;
        bool exact = true;  // equality, not a range
    };
    std::optional<Condition> ConditionOf(std::size_t field) const;
    std::string Quoted(const std::string& name) const;
    // Runs the statement with the conditions as its WHERE and answers once it changed exactly one
    // record; a condition that leaves more than one record possible is counted first.
    void ChangeOneRecord(std::string statement, std::vector<StatementParameter> parameters,
                         const std::vector<std::optional<Condition>>& where, bool unique);
    SQLLEN RunStatement(const std::string& sql, std::vector<StatementParameter>& parameters,
                        bool readCount);

    OdbcHandle m_statement;
    CDatabase* m_pOpenDatabase = nullptr;  // the session the statement was allocated on
    UINT m_nOpenType = snapshot;
    DWORD m_dwOptions = none;
    // Never changed in place: an abandoned call may still be reading it.
    std::shared_ptr<std::string> m_strSQL = std::make_shared<std::string>();
    Cursor m_cursor = Cursor::forwardOnly;
    bool m_bUpdatable = false;
    bool m_bAppendable = false;
    // Where writes go: the table's name and, for each bound field, its column's name (empty for a
    // field that is no column of the table), both quoted; the fields that identify a record.
    std::string m_writeTable;
    std::vector<std::string> m_baseColumns;
    std::vector<std::size_t> m_keyFields;
    bool m_bPrimaryKey = false;
    std::string m_quote;
    // The conditions on every field's value as read, taken by Edit.
    std::vector<std::optional<Condition>> m_editConditions;
    // The write statements prepared so far, by their text; a few at most.
    std::map<std::string, OdbcHandle> m_writeStatements;
    static constexpr std::size_t kKeptWriteStatements = 8;

    std::vector<CODBCFieldInfo> m_fieldInfo;
    std::vector<BoundField> m_fields;
    std::unordered_map<const void*, std::size_t> m_fieldIndex;
    mutable std::size_t m_lastFound = 0;  // the field FindField found last
    std::vector<SQLUSMALLINT> m_rowStatus;

    long m_lCurrentRecord = -1;
    long m_lRecordCount = 0;
    long m_lDriverRow = -1;  // the row the driver's cursor stands on
    bool m_bEOFSeen = false;

    RowCache m_cache;
    std::size_t m_rowsPerFetch = 256;
    RowBlock m_block;
    // The rows the open result takes at once: the block's, kept when the block is freed once a
    // cached result's last row is in; 1 without a block.
    std::size_t m_rowsPerFetchTaken = 1;
    // Every field's values fit its slot in the block, by its column's size.
    bool m_bValuesFitSlots = false;
    long m_lBlockStart = 0;  // the driver's row that is the block's first
    long m_lBlockRows = 0;   // rows of the block that hold the driver's rows
    long m_lBlockNext = -1;  // the row a fetch of the next block starts with
    std::vector<std::size_t> m_unfitFields;
    // The failure of a block's fetch at a row after the rows it handed over, raised on moving
    // to that row.
    std::exception_ptr m_blockFailure;
    long m_lBlockFailedRow = 0;
    // Records changed or deleted through this recordset; the driver's static cursor keeps showing
    // them as they were.
    std::map<long, std::vector<std::uint8_t>> m_updatedRows;
    std::set<long> m_deletedRows;
    std::vector<char> m_readBuffer;
    // Esc asked to cancel the move running beside the window.
    std::atomic<bool> m_bCancelRequested{false};
    // A cancel went to the driver since the statement last ran.
    std::atomic<bool> m_bCancelSent{false};
};
