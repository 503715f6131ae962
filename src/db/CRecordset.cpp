#include "db/CRecordset.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "db/CByteArray.h"
#include "db/CDBException.h"
#include "db/CDatabase.h"
#include "db/CFieldExchange.h"
#include "db/CLongBinary.h"
#include "db/OdbcCheck.h"
#include "db/OdbcTimestamp.h"
#include "platform/COleDateTime.h"
#include "platform/StandardErrorCapture.h"

namespace {

// The first read of a value is handed a buffer sized for its column: a text has room for 4 bytes
// (the longest UTF-8 character) per character it keeps, and a terminator. The drivers' cost grows
// with the buffer they are handed, so memo texts and long binaries start at kLongFirstPiece and
// take further reads only when they are longer.
constexpr std::size_t kBytesPerCharacter = 4;
constexpr std::size_t kLongFirstPiece = 4096;
// Room for the text of any integer.
constexpr std::size_t kNumberText = 32;

// The SQL type the driver describes a result column as.
SQLSMALLINT DescribedType(SQLHSTMT statement, int number) {
    SQLCHAR name[1];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = SQL_UNKNOWN_TYPE;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(number), name, sizeof name, &nameLength,
                   &type, &size, &digits, &nullable);
    return type;
}

// A date and time in the ODBC canonical text form, "yyyy-mm-dd hh:mm:ss[.fff]", the date or the
// time alone for a column of that type; a fraction only where there is one, without trailing
// zeros. Answers the length written.
std::size_t TimestampText(const TIMESTAMP_STRUCT& stamp, SQLSMALLINT columnType, char* text,
                          std::size_t size) {
    const int year = stamp.year;
    const int month = stamp.month;
    const int day = stamp.day;
    const int hour = stamp.hour;
    const int minute = stamp.minute;
    const int second = stamp.second;
    int length = 0;
    if (columnType == SQL_TYPE_DATE || columnType == SQL_DATE) {
        length = std::snprintf(text, size, "%04d-%02d-%02d", year, month, day);
    } else if (columnType == SQL_TYPE_TIME || columnType == SQL_TIME) {
        length = std::snprintf(text, size, "%02d:%02d:%02d", hour, minute, second);
    } else {
        length = std::snprintf(text, size, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                               minute, second);
        const unsigned long nanoseconds = stamp.fraction % 1000000000UL;
        if (nanoseconds != 0 && length > 0 && static_cast<std::size_t>(length) < size) {
            char fraction[16];
            int digits = std::snprintf(fraction, sizeof fraction, ".%09lu", nanoseconds);
            while (fraction[digits - 1] == '0') {
                --digits;
            }
            length += std::snprintf(text + length, size - static_cast<std::size_t>(length), "%.*s",
                                    digits, fraction);
        }
    }
    return length > 0 ? std::min(static_cast<std::size_t>(length), size - 1) : 0;
}

std::size_t FirstPiece(const BoundField& field) {
    switch (field.kind) {
        case kFieldText:
            return field.maxLength < kLongFirstPiece / kBytesPerCharacter
                       ? field.maxLength * kBytesPerCharacter + 1
                       : kLongFirstPiece;
        case kFieldBinary:
            return std::clamp<std::size_t>(field.maxLength, 1, kLongFirstPiece);
        case kFieldLongBinary:
            return kLongFirstPiece;
        default:
            return 0;
    }
}

// A piece of a value read into `room` bytes (a text's terminator not counted) is its last when
// the driver reports success, or a length that fits.
bool IsLastPiece(SQLRETURN rc, SQLLEN indicator, std::size_t room) {
    return rc == SQL_SUCCESS ||
           (indicator != SQL_NO_TOTAL && indicator <= static_cast<SQLLEN>(room));
}

std::size_t PieceLength(SQLLEN indicator, std::size_t room) {
    return static_cast<std::size_t>(std::clamp<SQLLEN>(indicator, 0, static_cast<SQLLEN>(room)));
}

// The text's leading decimal integer, kept within the range of an int; 0 when there is none.
int LeadingInteger(const char* text) {
    while (*text == ' ') {
        ++text;
    }
    if (*text == '+') {
        ++text;
    }
    long long value = 0;
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        return *text == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// The driver's row after a fetch past the end of a static cursor, before the end is known: the
// next fetch goes by row number.
constexpr long kDriverRowUnknown = std::numeric_limits<long>::min();

// With SQLBindCol on 64-bit builds the MDB Tools driver reports a NULL's length as 4294967295
// (SQL_NULL_DATA cut to 32 bits): never a length, always NULL.
bool IsNullIndicator(SQLLEN indicator) {
    return indicator == SQL_NULL_DATA || indicator == static_cast<SQLLEN>(0xFFFFFFFFu);
}

// The byte offset of the character after the first `count` characters of UTF-8 text, or
// npos when the text has no more than `count` characters.
std::size_t CutOffset(const std::string& text, std::size_t count) {
    if (text.size() <= count) {
        return std::string::npos;
    }
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (characters == count) {
                return at;
            }
            ++characters;
        }
    }
    return std::string::npos;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ColumnText(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT attribute) {
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLColAttribute(statement, column, attribute, text, sizeof text, &length, nullptr))) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(text));
}

}  // namespace

CRecordset::CRecordset(CDatabase* database) : m_pDatabase(database) {}

CRecordset::~CRecordset() {
    Close();
}

CString CRecordset::GetDefaultConnect() {
    return "ODBC;";
}

CString CRecordset::GetDefaultSQL() {
    return CString();
}

void CRecordset::DoFieldExchange(CFieldExchange*) {}

void CRecordset::PreBindFields() {}

void CRecordset::ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt) {
    static const std::vector<std::string> kNoSecrets;
    throw OdbcError(rc, SQL_HANDLE_STMT, hstmt != SQL_NULL_HSTMT ? hstmt : GetHstmt(),
                    m_pDatabase != nullptr ? m_pDatabase->Secrets() : kNoSecrets);
}

void CRecordset::Fail(SQLRETURN code, const char* text) const {
    throw CDBException(code, text);
}

void CRecordset::CheckStatement(SQLRETURN rc) {
    if (OdbcFailed(rc)) {
        ThrowDBException(rc);
    }
}

BOOL CRecordset::Check(SQLRETURN rc) const {
    return OdbcFailed(rc) ? FALSE : TRUE;
}

void CRecordset::RequireOpen() const {
    if (!IsOpen()) {
        Fail(CDBException::kNotOpen, "The recordset is not open.");
    }
}

BOOL CRecordset::CanTransact() const {
    return m_pDatabase != nullptr && m_pDatabase->CanTransact();
}

// Opening ---------------------------------------------------------------------------------------

BOOL CRecordset::Open(UINT openType, const char* sql, DWORD options) {
    if (IsOpen()) {
        Close();
    }
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen()) {
        Fail(CDBException::kNotOpen, "The database is not open.");
    }
    StandardErrorCapture driverOutput;
    try {
        SetState(openType, sql, options);
        const SQLRETURN rc = m_statement.Allocate(SQL_HANDLE_STMT, m_pDatabase->GetConnection());
        m_pDatabase->Check(rc, SQL_HANDLE_DBC, m_pDatabase->GetConnection());
        m_pOpenDatabase = m_pDatabase;
        m_pOpenDatabase->Register(this);
        OnSetOptions(GetHstmt());
        Execute();
        AllocAndCacheFieldInfo();
        PreBindFields();
        AllocStatusArrays();
        AllocRowset();
        Move(1, SQL_FETCH_NEXT);
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}

void CRecordset::SetState(UINT openType, const char* sql, DWORD options) {
    // Keyset and dynamic cursors are not offered: they open as snapshots.
    m_nOpenType = openType == forwardOnly ? forwardOnly : snapshot;
    m_dwOptions = options;
    m_strSQL = sql != nullptr ? CString(sql) : GetDefaultSQL();
    m_nEditMode = noMode;
    m_bUpdatable = false;
    m_bAppendable = false;
    m_fieldInfo.clear();
    if (m_nOpenType == forwardOnly) {
        m_cursor = Cursor::forwardOnly;
    } else if (m_pDatabase != nullptr && m_pDatabase->CanScroll()) {
        m_cursor = Cursor::scrollable;
    } else {
        m_cursor = Cursor::cached;
    }
    ResetPosition();
}

BOOL CRecordset::AllocHstmt() {
    if (m_statement) {
        return TRUE;
    }
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen()) {
        return FALSE;
    }
    if (!SQL_SUCCEEDED(m_statement.Allocate(SQL_HANDLE_STMT, m_pDatabase->GetConnection()))) {
        return FALSE;
    }
    m_pOpenDatabase = m_pDatabase;
    m_pOpenDatabase->Register(this);
    return TRUE;
}

void CRecordset::OnSetOptions(SQLHSTMT hstmt) {
    if (m_cursor != Cursor::scrollable) {
        return;
    }
    SQLSetStmtAttr(hstmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC),
                   SQL_IS_UINTEGER);
    if ((m_dwOptions & readOnly) == 0 && !m_pDatabase->IsReadOnly()) {
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(hstmt, SQL_ATTR_CONCURRENCY,
                                          reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK),
                                          SQL_IS_UINTEGER))) {
            SQLSetStmtAttr(hstmt, SQL_ATTR_CONCURRENCY,
                           reinterpret_cast<SQLPOINTER>(SQL_CONCUR_VALUES), SQL_IS_UINTEGER);
        }
    }
}

CString CRecordset::StatementText() const {
    return m_strSort.empty() ? m_strSQL : m_strSQL + " ORDER BY " + m_strSort;
}

void CRecordset::Execute() {
    const SQLHSTMT statement = GetHstmt();
    std::string text = StatementText();
    std::vector<SQLCHAR> sql(text.begin(), text.end());
    sql.push_back(0);
    // The MDB Tools driver describes a prepared statement's result only after running it, so a
    // statement that returns no rows is known only once it has run.
    SQLRETURN rc = SQLExecDirect(statement, sql.data(), SQL_NTS);
    while (rc == SQL_STILL_EXECUTING) {
        rc = SQLExecDirect(statement, sql.data(), SQL_NTS);
    }
    CheckStatement(rc);
    SQLSMALLINT columns = 0;
    CheckStatement(SQLNumResultCols(statement, &columns));
    if (columns <= 0) {
        // It ran: how many rows it changed is what there is to tell.
        CDBException ran(CDBException::kNoResultSet,
                         "The statement ran but returned no result set.");
        if (!SQL_SUCCEEDED(SQLRowCount(statement, &ran.m_nRowsChanged))) {
            ran.m_nRowsChanged = -1;
        }
        throw ran;
    }
    if (m_cursor == Cursor::scrollable) {
        // A driver may give a cheaper cursor than the one asked for: scroll in the cache then.
        SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
        if (!SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr)) ||
            type != SQL_CURSOR_STATIC) {
            m_cursor = Cursor::cached;
        }
    }
}

void CRecordset::AllocStatusArrays() {
    if (m_rowStatus.empty()) {
        m_rowStatus.assign(1, SQL_ROW_SUCCESS);
        SQLSetStmtAttr(GetHstmt(), SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0);
    }
}

void CRecordset::AllocAndCacheFieldInfo() {
    const SQLHSTMT statement = GetHstmt();
    SQLSMALLINT columns = 0;
    CheckStatement(SQLNumResultCols(statement, &columns));
    m_fieldInfo.assign(static_cast<std::size_t>(std::max<SQLSMALLINT>(columns, 0)),
                       CODBCFieldInfo());
    for (SQLSMALLINT column = 1; column <= columns; ++column) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        CODBCFieldInfo& info = m_fieldInfo[static_cast<std::size_t>(column - 1)];
        const SQLRETURN rc = SQLDescribeCol(
            statement, static_cast<SQLUSMALLINT>(column), name, sizeof name, &nameLength,
            &info.m_nSQLType, &info.m_nPrecision, &info.m_nScale, &info.m_nNullability);
        CheckStatement(rc);
        info.m_strName = reinterpret_cast<const char*>(name);
    }
}

void CRecordset::AllocRowset() {
    m_fields.clear();
    m_fieldIndex.clear();
    CFieldExchange exchange(this);
    exchange.SetFieldType(CFieldExchange::outputColumn);
    DoFieldExchange(&exchange);
    if (static_cast<int>(m_fields.size()) != m_nFields || m_fields.size() > m_fieldInfo.size()) {
        const std::string text = "The recordset binds " + std::to_string(m_fields.size()) +
                                 " fields (" + std::to_string(m_nFields) +
                                 " declared) to a result of " + std::to_string(m_fieldInfo.size()) +
                                 " columns.";
        throw CDBException(CDBException::kFieldMismatch, text);
    }
    for (BoundField& field : m_fields) {
        SetNullValue(field);
    }
    std::size_t largestPiece = 1;
    for (BoundField& field : m_fields) {
        field.firstPiece = FirstPiece(field);
        largestPiece = std::max(largestPiece, field.firstPiece);
    }
    m_cache.Reset(m_fields);
    m_readBuffer.assign(largestPiece, 0);
    DecideUpdatability();
}

void CRecordset::AddBoundField(const char* name, void* value, FieldKind kind,
                               std::size_t maxLength) {
    BoundField field;
    field.value = value;
    field.number = static_cast<int>(m_fields.size()) + 1;
    field.kind = kind;
    field.name = name != nullptr ? name : "";
    field.maxLength = maxLength;
    m_fieldIndex[value] = m_fields.size();
    m_fields.push_back(std::move(field));
}

void CRecordset::ClearBoundFields() {
    m_fields.clear();
    m_fieldIndex.clear();
    m_cache.Reset(m_fields);
}

void CRecordset::DecideUpdatability() {
    m_bUpdatable = false;
    m_bAppendable = false;
    if (m_cursor != Cursor::scrollable || (m_dwOptions & readOnly) != 0 ||
        m_pDatabase->IsReadOnly() || m_fields.empty() || m_fields.size() != m_fieldInfo.size()) {
        return;
    }
    const SQLHDBC connection = m_pDatabase->GetConnection();
    const SQLHSTMT statement = GetHstmt();
    SQLUSMALLINT setPos = SQL_FALSE;
    SQLUSMALLINT bulk = SQL_FALSE;
    SQLUINTEGER attributes = 0;
    SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
    if (!SQL_SUCCEEDED(SQLGetFunctions(connection, SQL_API_SQLSETPOS, &setPos)) ||
        !SQL_SUCCEEDED(SQLGetFunctions(connection, SQL_API_SQLBULKOPERATIONS, &bulk)) ||
        !SQL_SUCCEEDED(SQLGetInfo(connection, SQL_STATIC_CURSOR_ATTRIBUTES1, &attributes,
                                  sizeof attributes, nullptr)) ||
        !SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_CONCURRENCY, &concurrency, 0, nullptr)) ||
        concurrency == SQL_CONCUR_READ_ONLY) {
        return;
    }
    // The driver can only write back a result that comes from one table: every column must name
    // that table as its base.
    std::string table;
    std::vector<std::string> columns;
    for (std::size_t i = 1; i <= m_fieldInfo.size(); ++i) {
        const auto column = static_cast<SQLUSMALLINT>(i);
        const std::string base = ColumnText(statement, column, SQL_DESC_BASE_TABLE_NAME);
        if (base.empty() || (!table.empty() && !SameName(base, table))) {
            return;
        }
        table = base;
        columns.push_back(ColumnText(statement, column, SQL_DESC_BASE_COLUMN_NAME));
    }
    const bool canInsert = bulk == SQL_TRUE && (attributes & SQL_CA1_BULK_ADD) != 0;
    m_bAppendable = canInsert;

    // A positioned update or delete finds its row by the table's primary key, which the result
    // must hold whole.
    if (setPos != SQL_TRUE || (attributes & SQL_CA1_POS_UPDATE) == 0 ||
        (attributes & SQL_CA1_POS_DELETE) == 0 || (m_dwOptions & appendOnly) != 0) {
        return;
    }
    OdbcHandle keys;
    if (!SQL_SUCCEEDED(keys.Allocate(SQL_HANDLE_STMT, connection))) {
        return;
    }
    std::vector<SQLCHAR> tableName(table.begin(), table.end());
    tableName.push_back(0);
    if (!SQL_SUCCEEDED(
            SQLPrimaryKeys(keys.Get(), nullptr, 0, nullptr, 0, tableName.data(), SQL_NTS))) {
        return;
    }
    int keyColumns = 0;
    bool allPresent = true;
    while (SQL_SUCCEEDED(SQLFetch(keys.Get()))) {
        SQLCHAR name[256] = {};
        SQLLEN length = 0;
        if (!SQL_SUCCEEDED(SQLGetData(keys.Get(), 4, SQL_C_CHAR, name, sizeof name, &length)) ||
            IsNullIndicator(length)) {
            allPresent = false;
            break;
        }
        const std::string key(reinterpret_cast<const char*>(name));
        ++keyColumns;
        allPresent =
            allPresent && std::any_of(columns.begin(), columns.end(),
                                      [&](const std::string& c) { return SameName(c, key); });
    }
    m_bUpdatable = keyColumns > 0 && allPresent;
}

// Closing and requerying ------------------------------------------------------------------------

void CRecordset::Close() {
    m_statement.Reset();
    if (m_pOpenDatabase != nullptr) {
        m_pOpenDatabase->Unregister(this);
        m_pOpenDatabase = nullptr;
    }
    m_fieldInfo.clear();
    m_rowStatus.clear();
    ResetPosition();
    m_cache.Reset(m_fields);
    m_readBuffer.clear();
    m_readBuffer.shrink_to_fit();
    m_nEditMode = noMode;
    m_bUpdatable = false;
    m_bAppendable = false;
    m_bBOF = TRUE;
    m_bEOF = TRUE;
}

void CRecordset::ResetPosition() {
    m_lCurrentRecord = -1;
    m_lRecordCount = 0;
    m_lDriverRow = -1;
    m_bEOFSeen = false;
    m_bBOF = TRUE;
    m_bEOF = FALSE;
    m_updatedRows.clear();
    m_deletedRows.clear();
    m_cache.Reset(m_fields);
}

BOOL CRecordset::Requery() {
    RequireOpen();
    StandardErrorCapture driverOutput;
    try {
        SQLFreeStmt(GetHstmt(), SQL_CLOSE);
        m_nEditMode = noMode;
        if (m_nOpenType != forwardOnly && m_pDatabase->CanScroll()) {
            m_cursor = Cursor::scrollable;
        }
        ResetPosition();
        Execute();
        SQLSMALLINT columns = 0;
        CheckStatement(SQLNumResultCols(GetHstmt(), &columns));
        if (static_cast<std::size_t>(columns) != m_fieldInfo.size()) {
            Fail(CDBException::kFieldMismatch, "The statement's result columns have changed.");
        }
        DecideUpdatability();
        Move(1, SQL_FETCH_NEXT);
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}

// Moving ----------------------------------------------------------------------------------------

void CRecordset::Move(long rows, WORD fetchType) {
    RequireOpen();
    m_nEditMode = noMode;
    long long target = 0;
    switch (fetchType) {
        case SQL_FETCH_NEXT:
            if (m_bEOF) {
                Fail(CDBException::kNoData, "Attempt to move past the last record.");
            }
            target = static_cast<long long>(m_lCurrentRecord) + 1;
            break;
        case SQL_FETCH_PRIOR:
            if (m_bBOF) {
                Fail(CDBException::kNoData, "Attempt to move before the first record.");
            }
            target = static_cast<long long>(m_lCurrentRecord) - 1;
            break;
        case SQL_FETCH_FIRST:
            target = 0;
            break;
        case SQL_FETCH_RELATIVE:
            if ((rows > 0 && m_bEOF) || (rows < 0 && m_bBOF)) {
                Fail(CDBException::kNoData, "Attempt to move past the end of the records.");
            }
            target = static_cast<long long>(m_lCurrentRecord) + rows;
            break;
        default:
            Fail(CDBException::kBadFetchType, "The recordset does not offer this kind of move.");
    }
    target = std::clamp<long long>(target, -1, std::numeric_limits<long>::max() - 1);
    MoveTo(static_cast<long>(target));
}

bool CRecordset::FetchDriverRow(long index) {
    const SQLHSTMT statement = GetHstmt();
    SQLRETURN rc;
    if (m_cursor == Cursor::scrollable) {
        rc = index == m_lDriverRow + 1
                 ? SQLFetchScroll(statement, SQL_FETCH_NEXT, 0)
                 : SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(index) + 1);
    } else {
        rc = SQLFetch(statement);
    }
    if (rc == SQL_NO_DATA) {
        m_lDriverRow = index;
        if (index >= m_lRecordCount) {
            m_lRecordCount = index;
            m_bEOFSeen = true;
        }
        return false;
    }
    CheckStatement(rc);
    m_lDriverRow = index;
    m_lRecordCount = std::max(m_lRecordCount, index + 1);
    return true;
}

bool CRecordset::ReachDriverRow(long index) {
    if (ProbeDriverRow(index)) {
        return true;
    }
    // The result ends before the row: where, is found by halving the rows between.
    long present = m_lRecordCount;
    long missing = index;
    while (present < missing) {
        const long middle = present + (missing - present) / 2;
        if (ProbeDriverRow(middle)) {
            present = middle + 1;
        } else {
            missing = middle;
        }
    }
    m_lRecordCount = present;
    m_bEOFSeen = true;
    return false;
}

bool CRecordset::ProbeDriverRow(long index) {
    const SQLRETURN rc =
        SQLFetchScroll(GetHstmt(), SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(index) + 1);
    if (rc == SQL_NO_DATA) {
        // The driver's cursor stands after its last row, whose number is not known yet.
        m_lDriverRow = kDriverRowUnknown;
        return false;
    }
    CheckStatement(rc);
    m_lDriverRow = index;
    m_lRecordCount = std::max(m_lRecordCount, index + 1);
    return true;
}

void CRecordset::MoveTo(long target) {
    if (m_cursor == Cursor::forwardOnly && target < m_lCurrentRecord) {
        Fail(CDBException::kForwardOnly, "The recordset moves forward only.");
    }
    if (target < 0) {
        SetBeforeFirst();
        return;
    }
    if (m_bEOFSeen && target >= m_lRecordCount) {
        SetAfterLast();
        return;
    }
    switch (m_cursor) {
        case Cursor::forwardOnly:
            if (target == m_lCurrentRecord) {
                return;
            }
            // Rows on the way are passed over without reading their values.
            while (m_lDriverRow < target) {
                if (!FetchDriverRow(m_lDriverRow + 1)) {
                    SetAfterLast();
                    return;
                }
            }
            ReadFields();
            break;
        case Cursor::scrollable: {
            if (!(target <= m_lRecordCount ? FetchDriverRow(target) : ReachDriverRow(target))) {
                SetAfterLast();
                return;
            }
            const auto updated = m_updatedRows.find(target);
            if (updated != m_updatedRows.end()) {
                RowCache::Decode(updated->second.data(), m_fields);
            } else {
                ReadFields();
            }
            break;
        }
        case Cursor::cached:
            if (target < m_lRecordCount) {
                m_cache.Load(target, m_fields);
                break;
            }
            // A forward-only driver cannot come back: every row on the way goes into the cache.
            for (long row = m_lRecordCount; row <= target; ++row) {
                if (!FetchDriverRow(row)) {
                    SetAfterLast();
                    return;
                }
                try {
                    ReadFields();
                } catch (...) {
                    // The driver cannot give the row again: the records end before it.
                    m_lRecordCount = m_cache.Count();
                    m_bEOFSeen = true;
                    throw;
                }
                m_cache.Append(m_fields);
            }
            break;
    }
    m_lCurrentRecord = target;
    m_bBOF = FALSE;
    m_bEOF = FALSE;
}

void CRecordset::SetBeforeFirst() {
    m_lCurrentRecord = -1;
    m_bBOF = TRUE;
    m_bEOF = m_bEOFSeen && m_lRecordCount == 0 ? TRUE : FALSE;
}

void CRecordset::SetAfterLast() {
    m_lCurrentRecord = m_lRecordCount;
    m_bEOF = TRUE;
    m_bBOF = m_lRecordCount == 0 ? TRUE : FALSE;
}

BOOL CRecordset::IsDeleted() const {
    return IsOpen() && !m_bBOF && !m_bEOF && m_deletedRows.count(m_lCurrentRecord) != 0;
}

void CRecordset::RefreshCurrent() {
    if (!IsOpen() || m_bBOF || m_bEOF || m_cursor == Cursor::forwardOnly) {
        return;
    }
    const long current = m_lCurrentRecord;
    if (m_cursor == Cursor::cached) {
        m_cache.Load(current, m_fields);
    } else {
        MoveTo(current);
    }
}

// Reading values --------------------------------------------------------------------------------

void CRecordset::ReadFields() {
    for (BoundField& field : m_fields) {
        ReadField(field);
    }
}

void CRecordset::ReadField(BoundField& field) {
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
    switch (field.kind) {
        case kFieldText:
            ReadText(field);
            return;
        case kFieldBinary:
            ReadBytes(field, field.maxLength);
            return;
        case kFieldLongBinary:
            ReadBytes(field, std::numeric_limits<std::size_t>::max());
            return;
        case kFieldInt:
            ReadSmallInteger(field);
            return;
        default:
            break;
    }
    // Fixed-size values land in a zeroed scratch buffer first: the MDB Tools driver ignores the
    // C type asked for on some columns and writes its own (4 bytes for a bit, a float for a
    // single), so its length says what arrived.
    alignas(8) unsigned char scratch[32] = {};
    SQLSMALLINT type = SQL_C_CHAR;
    switch (field.kind) {
        case kFieldBool:
            type = SQL_C_BIT;
            break;
        case kFieldByte:
            type = SQL_C_UTINYINT;
            break;
        case kFieldLong:
            type = SQL_C_SLONG;
            break;
        case kFieldSingle:
            type = SQL_C_FLOAT;
            break;
        case kFieldDouble:
            type = SQL_C_DOUBLE;
            break;
        case kFieldTimestamp:
        case kFieldOleDate:
            type = SQL_C_TYPE_TIMESTAMP;
            break;
        default:
            SetNullValue(field);
            return;
    }
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, column, type, scratch, sizeof scratch, &indicator);
    CheckStatement(rc);
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    field.isNull = false;
    field.wasCut = false;
    switch (field.kind) {
        case kFieldBool:
            *static_cast<BOOL*>(field.value) = scratch[0] != 0 ? 1 : 0;
            break;
        case kFieldByte:
            *static_cast<BYTE*>(field.value) = scratch[0];
            break;
        case kFieldLong:
            std::memcpy(field.value, scratch, sizeof(LONG));
            break;
        case kFieldSingle:
            if (indicator == static_cast<SQLLEN>(sizeof(double))) {
                double value = 0;
                std::memcpy(&value, scratch, sizeof value);
                // Beyond the float range the value becomes an infinity (a plain conversion
                // would be undefined there).
                constexpr double kLimit = std::numeric_limits<float>::max();
                constexpr float kInfinity = std::numeric_limits<float>::infinity();
                *static_cast<float*>(field.value) = value > kLimit    ? kInfinity
                                                    : value < -kLimit ? -kInfinity
                                                                      : static_cast<float>(value);
            } else {
                std::memcpy(field.value, scratch, sizeof(float));
            }
            break;
        case kFieldDouble:
            // The MDB Tools driver describes a single column as SQL_FLOAT and sends 4 bytes.
            if (indicator == static_cast<SQLLEN>(sizeof(float))) {
                float value = 0;
                std::memcpy(&value, scratch, sizeof value);
                *static_cast<double*>(field.value) = value;
                field.arrivesAsSingle = true;
            } else {
                std::memcpy(field.value, scratch, sizeof(double));
            }
            break;
        case kFieldTimestamp:
            std::memcpy(field.value, scratch, sizeof(TIMESTAMP_STRUCT));
            break;
        case kFieldOleDate: {
            TIMESTAMP_STRUCT stamp{};
            std::memcpy(&stamp, scratch, sizeof stamp);
            *static_cast<COleDateTime*>(field.value) = COleDateTime(
                stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second);
            break;
        }
        default:
            break;
    }
}

void CRecordset::ReadSmallInteger(BoundField& field) {
    // The MDB Tools driver fails SQL_C_SSHORT for a negative value and zero-extends one into the
    // wider C types (-23 arrives as 65513): small integers are read as text on every driver.
    char digits[kNumberText] = {};
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(GetHstmt(), static_cast<SQLUSMALLINT>(field.number), SQL_C_CHAR,
                                    digits, sizeof digits, &indicator);
    CheckStatement(rc);
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    field.isNull = false;
    field.wasCut = false;
    *static_cast<int*>(field.value) = LeadingInteger(digits);
}

void CRecordset::ReadText(BoundField& field) {
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
    auto& text = *static_cast<CString*>(field.value);
    // The first piece has room for the longest text the column holds; only memo texts go on.
    std::size_t room = field.firstPiece - 1;
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, m_readBuffer.data(),
                              static_cast<SQLLEN>(room + 1), &indicator);
    CheckStatement(rc);
    // A driver that has nothing for the value answers "no data": the field is NULL.
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    field.isNull = false;
    // The length the driver reports is taken, not the terminator, so a NUL inside the text is
    // kept.
    bool last = IsLastPiece(rc, indicator, room);
    text.assign(m_readBuffer.data(), last ? PieceLength(indicator, room) : room);
    // Past this many bytes the text surely holds more characters than the field keeps.
    const std::size_t enough = (field.maxLength + 1) * kBytesPerCharacter;
    while (!last && CutOffset(text, field.maxLength) == std::string::npos) {
        const std::size_t have = text.size();
        // The rest goes straight into the text, as much at once as the driver says remains.
        const std::size_t remaining = indicator != SQL_NO_TOTAL
                                          ? static_cast<std::size_t>(indicator) - room
                                          : std::max(have, kLongFirstPiece);
        room = std::max<std::size_t>(std::min(remaining, enough > have ? enough - have : 1), 1);
        text.resize(have + room + 1);
        rc = SQLGetData(statement, column, SQL_C_CHAR, text.data() + have,
                        static_cast<SQLLEN>(room + 1), &indicator);
        if (rc == SQL_NO_DATA) {
            text.resize(have);
            break;
        }
        CheckStatement(rc);
        last = IsLastPiece(rc, indicator, room);
        text.resize(have + (last ? PieceLength(indicator, room) : room));
    }
    const std::size_t cut = CutOffset(text, field.maxLength);
    field.wasCut = cut != std::string::npos;
    if (field.wasCut) {
        text.resize(cut);
    }
}

void CRecordset::ReadBytes(BoundField& field, std::size_t limit) {
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
    std::size_t room = field.firstPiece;
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement, column, SQL_C_BINARY, m_readBuffer.data(),
                              static_cast<SQLLEN>(room), &indicator);
    CheckStatement(rc);
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    field.isNull = false;
    std::vector<BYTE>& bytes = field.kind == kFieldLongBinary
                                   ? static_cast<CLongBinary*>(field.value)->m_hData
                                   : *static_cast<CByteArray*>(field.value);
    bool last = IsLastPiece(rc, indicator, room);
    const auto* first = reinterpret_cast<const BYTE*>(m_readBuffer.data());
    bytes.assign(first, first + (last ? PieceLength(indicator, room) : room));
    // A long binary goes on in pieces as large as the driver says remain; a binary value stops
    // one byte past its limit, which is enough to know that it was cut.
    while (!last && bytes.size() <= limit) {
        const std::size_t have = bytes.size();
        const std::size_t remaining = indicator != SQL_NO_TOTAL
                                          ? static_cast<std::size_t>(indicator) - room
                                          : std::max(have, kLongFirstPiece);
        // `have` is at most the limit here, and at least 1: the sum cannot overflow.
        room = std::max<std::size_t>(remaining <= limit - have ? remaining : limit - have + 1, 1);
        bytes.resize(have + room);
        rc = SQLGetData(statement, column, SQL_C_BINARY, bytes.data() + have,
                        static_cast<SQLLEN>(room), &indicator);
        if (rc == SQL_NO_DATA) {
            bytes.resize(have);
            break;
        }
        CheckStatement(rc);
        last = IsLastPiece(rc, indicator, room);
        bytes.resize(have + (last ? PieceLength(indicator, room) : room));
    }
    field.wasCut = bytes.size() > limit;
    if (field.wasCut) {
        bytes.resize(limit);
    }
    if (field.kind == kFieldLongBinary) {
        static_cast<CLongBinary*>(field.value)->m_dwDataLength = bytes.size();
    }
}

// Field status ----------------------------------------------------------------------------------

BoundField* CRecordset::FindField(const void* value) {
    return const_cast<BoundField*>(std::as_const(*this).FindField(value));
}

const BoundField* CRecordset::FindField(const void* value) const {
    // Callers mostly go through a record's fields in order (a grid row, every cell's text): the
    // field after the one found last is tried before the index.
    const std::size_t next = m_lastFound + 1 < m_fields.size() ? m_lastFound + 1 : 0;
    if (next < m_fields.size() && m_fields[next].value == value) {
        m_lastFound = next;
        return &m_fields[next];
    }
    const auto found = m_fieldIndex.find(value);
    if (found == m_fieldIndex.end()) {
        return nullptr;
    }
    m_lastFound = found->second;
    return &m_fields[found->second];
}

void CRecordset::SetFieldDirty(void* value, BOOL dirty) {
    if (value == nullptr) {
        for (BoundField& field : m_fields) {
            field.isDirty = dirty != FALSE;
        }
    } else if (BoundField* field = FindField(value)) {
        field->isDirty = dirty != FALSE;
    }
}

void CRecordset::SetFieldNull(void* value, BOOL isNull) {
    auto apply = [isNull](BoundField& field) {
        if (isNull != FALSE) {
            SetNullValue(field);
        } else {
            field.isNull = false;
        }
        field.isDirty = true;
    };
    if (value == nullptr) {
        std::for_each(m_fields.begin(), m_fields.end(), apply);
    } else if (BoundField* field = FindField(value)) {
        apply(*field);
    }
}

BOOL CRecordset::IsFieldNull(const void* value) const {
    const BoundField* field = FindField(value);
    return field != nullptr && field->isNull ? TRUE : FALSE;
}

BOOL CRecordset::IsFieldDirty(const void* value) const {
    const BoundField* field = FindField(value);
    return field != nullptr && field->isDirty ? TRUE : FALSE;
}

BOOL CRecordset::IsFieldNullable(const void* value) const {
    const BoundField* field = FindField(value);
    if (field == nullptr || static_cast<std::size_t>(field->number) > m_fieldInfo.size()) {
        return FALSE;
    }
    return m_fieldInfo[static_cast<std::size_t>(field->number - 1)].m_nNullability != SQL_NO_NULLS
               ? TRUE
               : FALSE;
}

void CRecordset::GetODBCFieldInfo(short index, CODBCFieldInfo& info) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_fieldInfo.size()) {
        Fail(CDBException::kFieldMismatch, "There is no result column with this number.");
    }
    info = m_fieldInfo[static_cast<std::size_t>(index)];
}

// Writing ---------------------------------------------------------------------------------------

void CRecordset::Edit() {
    RequireOpen();
    if (!m_bUpdatable) {
        Fail(CDBException::kReadOnly, "The recordset cannot be updated.");
    }
    if (m_bBOF || m_bEOF || IsDeleted()) {
        Fail(CDBException::kNoData, "There is no current record.");
    }
    SetFieldDirty(nullptr, FALSE);
    m_nEditMode = edit;
}

void CRecordset::AddNew() {
    RequireOpen();
    if (!m_bAppendable) {
        Fail(CDBException::kReadOnly, "Records cannot be added to the recordset.");
    }
    for (BoundField& field : m_fields) {
        SetNullValue(field);
        field.isDirty = false;
    }
    m_nEditMode = addnew;
}

void CRecordset::CancelUpdate() {
    if (m_nEditMode == noMode) {
        return;
    }
    m_nEditMode = noMode;
    SetFieldDirty(nullptr, FALSE);
    RefreshCurrent();
}

BOOL CRecordset::Update() {
    RequireOpen();
    if (m_nEditMode == noMode) {
        Fail(CDBException::kNoData, "Update was called without Edit or AddNew.");
    }
    const bool anyDirty = std::any_of(m_fields.begin(), m_fields.end(),
                                      [](const BoundField& field) { return field.isDirty; });
    if (!anyDirty) {
        CancelUpdate();
        return FALSE;
    }
    StandardErrorCapture driverOutput;
    if (m_nEditMode == edit) {
        // The SQLite driver has no SQL_COLUMN_IGNORE: a positioned update writes every column, so
        // an unchanged value goes back as it was read, and a value cut on reading would go back
        // cut.
        for (const BoundField& field : m_fields) {
            if (!field.isDirty && field.wasCut) {
                Fail(CDBException::kValueCut,
                     "The record holds a value that was cut when it was read; it cannot be "
                     "written back whole.");
            }
        }
        WriteThroughDriver(SQL_UPDATE);
        std::vector<std::uint8_t> row;
        RowCache::Encode(m_fields, row);
        m_updatedRows[m_lCurrentRecord] = std::move(row);
        m_nEditMode = noMode;
        SetFieldDirty(nullptr, FALSE);
    } else {
        WriteThroughDriver(SQL_ADD);
        m_nEditMode = noMode;
        SetFieldDirty(nullptr, FALSE);
        // The new record shows after a requery; the buffers go back to the current one.
        RefreshCurrent();
    }
    return TRUE;
}

void CRecordset::Delete() {
    RequireOpen();
    if (!m_bUpdatable) {
        Fail(CDBException::kReadOnly, "The recordset cannot be updated.");
    }
    if (m_bBOF || m_bEOF || IsDeleted()) {
        Fail(CDBException::kNoData, "There is no current record.");
    }
    m_nEditMode = noMode;
    StandardErrorCapture driverOutput;
    CheckStatement(SQLSetPos(GetHstmt(), 1, SQL_DELETE, SQL_LOCK_NO_CHANGE));
    m_deletedRows.insert(m_lCurrentRecord);
    m_updatedRows.erase(m_lCurrentRecord);
}

void CRecordset::WriteThroughDriver(SQLUSMALLINT operation) {
    const SQLHSTMT statement = GetHstmt();
    struct Column {
        SQLSMALLINT type = SQL_C_CHAR;
        SQLPOINTER data = nullptr;
        SQLLEN bufferLength = 0;
        SQLLEN length = 0;
        char text[40] = {};
    };
    static BYTE empty = 0;
    std::vector<Column> columns(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        BoundField& field = m_fields[i];
        Column& column = columns[i];
        switch (field.kind) {
            case kFieldBool:
            case kFieldInt:
            case kFieldLong:
                column.type = SQL_C_SLONG;
                column.data = field.value;
                column.length = sizeof(SQLINTEGER);
                break;
            case kFieldByte:
                column.type = SQL_C_UTINYINT;
                column.data = field.value;
                column.length = 1;
                break;
            case kFieldSingle:
                column.type = SQL_C_FLOAT;
                column.data = field.value;
                column.length = sizeof(float);
                break;
            case kFieldDouble:
                column.type = SQL_C_DOUBLE;
                column.data = field.value;
                column.length = sizeof(double);
                break;
            case kFieldTimestamp:
            case kFieldOleDate: {
                // As text: the SQLite driver writes a bound timestamp struct without its seconds
                // (it takes the struct's 16 bytes for the column's size).
                const TIMESTAMP_STRUCT stamp =
                    field.kind == kFieldTimestamp
                        ? *static_cast<const TIMESTAMP_STRUCT*>(field.value)
                        : ToTimestamp(*static_cast<const COleDateTime*>(field.value));
                column.type = SQL_C_CHAR;
                column.data = column.text;
                column.length =
                    static_cast<SQLLEN>(TimestampText(stamp, DescribedType(statement, field.number),
                                                      column.text, sizeof column.text));
                break;
            }
            case kFieldText: {
                auto& text = *static_cast<CString*>(field.value);
                column.type = SQL_C_CHAR;
                column.data = text.data();
                column.length = static_cast<SQLLEN>(text.size());
                break;
            }
            case kFieldBinary: {
                auto& bytes = *static_cast<CByteArray*>(field.value);
                column.type = SQL_C_BINARY;
                column.data = bytes.empty() ? &empty : bytes.data();
                column.length = static_cast<SQLLEN>(bytes.size());
                break;
            }
            case kFieldLongBinary: {
                auto& block = *static_cast<CLongBinary*>(field.value);
                column.type = SQL_C_BINARY;
                column.data = block.m_hData.empty() ? &empty : block.m_hData.data();
                column.length = static_cast<SQLLEN>(
                    std::min<std::size_t>(block.m_dwDataLength, block.m_hData.size()));
                break;
            }
            default:
                break;
        }
        column.bufferLength = std::max<SQLLEN>(column.length, 1);
        if (field.isNull) {
            column.length = SQL_NULL_DATA;
        }
    }
    struct Unbind {
        SQLHSTMT statement;
        ~Unbind() { SQLFreeStmt(statement, SQL_UNBIND); }
    } unbind{statement};
    std::vector<SQLLEN> lengths(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CheckStatement(SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), columns[i].type,
                                  columns[i].data, columns[i].bufferLength, &lengths[i]));
    }
    // The SQLite driver zeroes a column's length when the column is bound: set them after.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        lengths[i] = columns[i].length;
    }
    const SQLRETURN rc = operation == SQL_ADD
                             ? SQLBulkOperations(statement, SQL_ADD)
                             : SQLSetPos(statement, 1, operation, SQL_LOCK_NO_CHANGE);
    CheckStatement(rc);
}
