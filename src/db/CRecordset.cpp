#include "db/CRecordset.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "db/CByteArray.h"
#include "db/CDBException.h"
#include "db/CDatabase.h"
#include "db/CFieldExchange.h"
#include "db/CLongBinary.h"
#include "db/CTransaction.h"
#include "db/LongOdbcCall.h"
#include "db/OdbcCheck.h"
#include "db/OdbcTimestamp.h"
#include "db/SingleTableSelect.h"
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
// The most characters a text keeps, whatever its column's size: a longer value is cut.
constexpr std::size_t kLongestText = 32767;

std::size_t FirstPiece(const BoundField& field, std::size_t expectedLength) {
    switch (TraitsOf(field.kind).read) {
        case FieldRead::Text:
            return expectedLength < kLongFirstPiece / kBytesPerCharacter
                       ? expectedLength * kBytesPerCharacter + 1
                       : kLongFirstPiece;
        case FieldRead::Binary:
            return std::clamp<std::size_t>(field.maxLength, 1, kLongFirstPiece);
        case FieldRead::LongBinary:
            return kLongFirstPiece;
        case FieldRead::None:
        case FieldRead::Integer:
        case FieldRead::Fixed:
            return 0;
    }
    return 0;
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

// An integer's text of a sign and at most nine digits, read straight: every such value fits and
// none overflows. Any other text answers FALSE and is left to from_chars.
bool ReadShortInteger(const char* text, std::size_t length, long long& value) {
    const std::size_t sign = length != 0 && text[0] == '-' ? 1 : 0;
    if (length == sign || length - sign > 9) {
        return false;
    }
    long long digits = 0;
    for (std::size_t at = sign; at < length; ++at) {
        const unsigned digit = static_cast<unsigned char>(text[at]) - static_cast<unsigned>('0');
        if (digit > 9) {
            return false;
        }
        digits = digits * 10 + digit;
    }
    value = sign != 0 ? -digits : digits;
    return true;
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

std::shared_ptr<std::string> CRecordset::DefaultStatement() {
    return std::make_shared<std::string>(GetDefaultSQL());
}

CString CRecordset::GetDefaultSQL() {
    return CString();
}

void CRecordset::DoFieldExchange(CFieldExchange*) {}

void CRecordset::PreBindFields() {}

std::size_t CRecordset::ExpectedTextLength(const BoundField& field) {
    return field.maxLength;
}

void CRecordset::ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt) {
    static const std::vector<std::string> kNoSecrets;
    throw OdbcError(rc, SQL_HANDLE_STMT, hstmt != SQL_NULL_HSTMT ? hstmt : GetHstmt(),
                    m_pDatabase != nullptr ? m_pDatabase->Secrets() : kNoSecrets);
}

void CRecordset::Fail(SQLRETURN code, const char* text) const {
    throw CDBException(code, text);
}

void CRecordset::CheckStatement(SQLRETURN rc) {
    if (!OdbcFailed(rc)) {
        return;
    }
    if (!m_bCancelSent.load()) {
        ThrowDBException(rc);
    }
    try {
        ThrowDBException(rc);
    } catch (const CDBException& error) {
        // unixODBC takes a cancel that finds no call running for a close of the cursor, so the
        // calls after it fail out of sequence: that is the cancel the user asked for.
        const std::string& state = error.m_strStateNativeOrigin;
        if (state.rfind("State:HY010,", 0) == 0 || state.rfind("State:24000,", 0) == 0) {
            throw CDBException(SQL_ERROR, "[HY008] Operation canceled", "State:HY008,Native:0");
        }
        throw;
    }
}

void CRecordset::Cancel() {
    m_bCancelSent.store(true);
    SQLCancel(GetHstmt());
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
        BindRowBlock();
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
    m_strSQL = sql != nullptr ? std::make_shared<std::string>(sql) : DefaultStatement();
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

std::shared_ptr<std::string> CRecordset::StatementText() const {
    if (m_strSort.empty()) {
        return m_strSQL;
    }
    // The statement as a subquery, so that one with an ORDER BY of its own sorts too; a closing
    // semicolon would end it inside the parentheses.
    std::string_view statement = *m_strSQL;
    while (!statement.empty() && (statement.back() == ';' ||
                                  std::isspace(static_cast<unsigned char>(statement.back())))) {
        statement.remove_suffix(1);
    }
    return std::make_shared<std::string>("SELECT * FROM (" + std::string(statement) +
                                         "\n) ORDER BY " + m_strSort);
}

void CRecordset::Execute() {
    const SQLHSTMT statement = GetHstmt();
    // The call shares its text: an abandoned call outlives the recordset.
    const std::shared_ptr<std::string> text = StatementText();
    // The MDB Tools driver describes a prepared statement's result only after running it, so a
    // statement that returns no rows is known only once it has run.
    SQLRETURN rc = SQL_ERROR;
    try {
        rc = RunAbandonable([this] { Cancel(); },
                            [statement, text] {
                                auto* sql = reinterpret_cast<SQLCHAR*>(text->data());
                                SQLRETURN executed = SQLExecDirect(statement, sql, SQL_NTS);
                                while (executed == SQL_STILL_EXECUTING) {
                                    executed = SQLExecDirect(statement, sql, SQL_NTS);
                                }
                                return executed;
                            });
    } catch (const LongCall::Abandoned& abandoned) {
        m_pDatabase->Abandon(*abandoned.remains);
        throw CDBException(CDBException::kNoAnswer,
                           "The database did not answer; the connection was closed.");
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
    TakeCursorGiven();
}

void CRecordset::TakeCursorGiven() {
    if (m_cursor != Cursor::scrollable) {
        return;
    }
    // A driver may give a cheaper cursor than the one asked for: scroll in the cache then.
    SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(GetHstmt(), SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr)) ||
        type != SQL_CURSOR_STATIC) {
        m_cursor = Cursor::cached;
    }
}

void CRecordset::AllocStatusArrays() {
    if (m_rowStatus.empty()) {
        m_rowStatus.assign(1, SQL_ROW_SUCCESS);
        SQLSetStmtAttr(GetHstmt(), SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0);
    }
}

void CRecordset::RestoreStatusArray() {
    if (!m_rowStatus.empty()) {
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
        const SQLSMALLINT type = m_fieldInfo[static_cast<std::size_t>(field.number - 1)].m_nSQLType;
        field.timeOnly = type == SQL_TIME || type == SQL_TYPE_TIME;
    }
    std::size_t largestPiece = 1;
    m_bValuesFitSlots = true;
    for (BoundField& field : m_fields) {
        const std::size_t expected = ExpectedTextLength(field);
        field.firstPiece = FirstPiece(field, expected);
        largestPiece = std::max(largestPiece, field.firstPiece);
        // A text column's size bounds its values' characters; a long binary has no bound.
        const bool fits =
            (field.kind != FieldKind::Text ||
             (expected != 0 && expected * kBytesPerCharacter + 1 <= field.firstPiece)) &&
            (field.kind != FieldKind::Binary || field.maxLength <= field.firstPiece) &&
            field.kind != FieldKind::LongBinary;
        m_bValuesFitSlots = m_bValuesFitSlots && fits;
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

namespace {

// The names in one column of a catalog function's result, in order.
std::vector<std::string> CatalogColumn(SQLHSTMT statement, SQLUSMALLINT column) {
    std::vector<std::string> names;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        SQLCHAR name[256] = {};
        SQLLEN length = 0;
        if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_CHAR, name, sizeof name, &length)) ||
            IsNullIndicator(length)) {
            names.emplace_back();
            continue;
        }
        names.emplace_back(reinterpret_cast<const char*>(name));
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    return names;
}

std::vector<SQLCHAR> CatalogName(const std::string& name) {
    std::vector<SQLCHAR> text(name.begin(), name.end());
    text.push_back(0);
    return text;
}

}  // namespace

void CRecordset::DecideUpdatability() {
    m_bUpdatable = false;
    m_bAppendable = false;
    m_writeTable.clear();
    m_baseColumns.clear();
    m_keyFields.clear();
    m_bPrimaryKey = false;
    m_editConditions.clear();
    m_writeStatements.clear();
    // Written records are read back through the driver's own scrollable cursor.
    if (m_cursor != Cursor::scrollable || (m_dwOptions & readOnly) != 0 ||
        m_pDatabase->IsReadOnly() || m_fields.empty() || m_fields.size() != m_fieldInfo.size()) {
        return;
    }
    const SQLHDBC connection = m_pDatabase->GetConnection();
    const SQLHSTMT statement = GetHstmt();
    SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_CONCURRENCY, &concurrency, 0, nullptr)) ||
        concurrency == SQL_CONCUR_READ_ONLY) {
        return;
    }
    // The statement itself says which table each column comes from: the driver's base names are
    // the result's labels for some drivers (the SQLite driver names `code AS id` column "id").
    const std::optional<SingleTableSelect> shape = SingleTableSelect::Parse(*m_strSQL);
    if (!shape) {
        return;
    }
    OdbcHandle catalog;
    if (!SQL_SUCCEEDED(catalog.Allocate(SQL_HANDLE_STMT, connection))) {
        return;
    }
    std::vector<SQLCHAR> tableName = CatalogName(shape->table);
    // A base table, not a view: a view's rows are not records of their own.
    if (!SQL_SUCCEEDED(SQLTables(catalog.Get(), nullptr, 0, nullptr, 0, tableName.data(), SQL_NTS,
                                 nullptr, 0))) {
        return;
    }
    const std::vector<std::string> types = CatalogColumn(catalog.Get(), 4);
    if (types.size() != 1 || !SameName(types.front(), "TABLE")) {
        return;
    }
    if (!SQL_SUCCEEDED(SQLColumns(catalog.Get(), nullptr, 0, nullptr, 0, tableName.data(), SQL_NTS,
                                  nullptr, 0))) {
        return;
    }
    const std::vector<std::string> tableColumns = CatalogColumn(catalog.Get(), 4);
    if (tableColumns.empty()) {
        return;
    }
    const auto findColumn = [&](const std::string& name) -> const std::string* {
        for (const std::string& column : tableColumns) {
            if (SameName(column, name)) {
                return &column;
            }
        }
        return nullptr;
    };
    // Each result column's own column of the table, "*" standing for all of them in order.
    std::vector<std::string> bases;
    for (const SingleTableSelect::Item& item : shape->items) {
        switch (item.kind) {
            case SingleTableSelect::ItemKind::allColumns:
                bases.insert(bases.end(), tableColumns.begin(), tableColumns.end());
                break;
            case SingleTableSelect::ItemKind::column: {
                const std::string* column = findColumn(item.column);
                bases.push_back(column != nullptr ? *column : std::string());
                break;
            }
            case SingleTableSelect::ItemKind::expression:
                bases.emplace_back();
                break;
        }
    }
    if (bases.size() != m_fields.size()) {
        return;
    }
    // What the driver reports must not contradict it.
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const std::string base =
            ColumnText(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_BASE_TABLE_NAME);
        if (!bases[i].empty() && !base.empty() && !SameName(base, shape->table)) {
            return;
        }
    }
    if (!SQL_SUCCEEDED(
            SQLPrimaryKeys(catalog.Get(), nullptr, 0, nullptr, 0, tableName.data(), SQL_NTS))) {
        return;
    }
    const std::vector<std::string> keys = CatalogColumn(catalog.Get(), 4);
    // Without a primary key a record is found by all its columns.
    const std::vector<std::string>& identifying = keys.empty() ? tableColumns : keys;
    std::vector<std::size_t> keyFields;
    for (const std::string& key : identifying) {
        const auto field = std::find_if(bases.begin(), bases.end(), [&](const std::string& base) {
            return !base.empty() && SameName(base, key);
        });
        if (field == bases.end()) {
            // The result cannot tell its records apart: it can still be appended to.
            keyFields.clear();
            break;
        }
        keyFields.push_back(static_cast<std::size_t>(field - bases.begin()));
    }
    const CString quote = m_pDatabase->GetIdentifierQuote();
    m_quote = quote == " " ? std::string() : quote;
    m_writeTable = Quoted(shape->table);
    for (const std::string& base : bases) {
        m_baseColumns.push_back(base.empty() ? std::string() : Quoted(base));
    }
    m_keyFields = std::move(keyFields);
    m_bPrimaryKey = !keys.empty();
    m_bAppendable = true;
    m_bUpdatable = !m_keyFields.empty() && (m_dwOptions & appendOnly) == 0;
}

std::string CRecordset::Quoted(const std::string& name) const {
    if (m_quote.empty()) {
        return name;
    }
    std::string quoted = m_quote;
    for (std::size_t at = 0; at < name.size();) {
        if (name.compare(at, m_quote.size(), m_quote) == 0) {
            quoted.append(m_quote).append(m_quote);
            at += m_quote.size();
        } else {
            quoted.push_back(name[at++]);
        }
    }
    return quoted.append(m_quote);
}

// Closing and requerying ------------------------------------------------------------------------

void CRecordset::Close() {
    UnbindRowBlock();
    m_writeStatements.clear();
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
    m_bCancelSent.store(false);
    m_lCurrentRecord = -1;
    m_lRecordCount = 0;
    m_lDriverRow = -1;
    m_bEOFSeen = false;
    m_lBlockStart = 0;
    m_lBlockRows = 0;
    m_lBlockNext = 0;
    m_blockFailure = nullptr;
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
        BindRowBlock();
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
    const auto to = static_cast<long>(target);
    if (!MoveReachesDriver(to)) {
        MoveTo(to);
        return;
    }
    // A fetch can take long (a slow sort or join, a locked or damaged file): the whole move, every
    // fetch on its way, is one call beside the window, which Esc asks the driver to cancel. A
    // cancelled move keeps the records read before the cancel, as any failed fetch does.
    // Esc between two fetches, when the driver has nothing to cancel, stops the move before the
    // next one.
    struct CancelScope {
        std::atomic<bool>& requested;
        ~CancelScope() { requested.store(false); }
    } scope{m_bCancelRequested};
    LongCall::Run(
        [this, to] {
            MoveTo(to);
            return 0;
        },
        [this] {
            m_bCancelRequested.store(true);
            Cancel();
        });
}

void CRecordset::StopIfCancelled() const {
    if (m_bCancelRequested.load(std::memory_order_relaxed)) {
        throw CDBException(SQL_ERROR, "[HY008] Operation canceled", "State:HY008,Native:0");
    }
}

bool CRecordset::MoveReachesDriver(long target) const {
    if (target < 0 || (m_bEOFSeen && target >= m_lRecordCount)) {
        return false;
    }
    const bool inBlock =
        m_block.IsBound() && target >= m_lBlockStart && target < m_lBlockStart + m_lBlockRows;
    switch (m_cursor) {
        case Cursor::forwardOnly:
            return target != m_lCurrentRecord && !inBlock;
        case Cursor::scrollable:
            return !inBlock;
        case Cursor::cached:
            return target >= m_lRecordCount && !inBlock;
    }
    return true;
}

bool CRecordset::FetchDriverRow(long index) {
    const SQLHSTMT statement = GetHstmt();
    SQLRETURN rc;
    if (m_block.IsBound()) {
        rc = FetchBlockHolding(index);
    } else {
        StopIfCancelled();
        if (m_cursor == Cursor::scrollable) {
            rc = index == m_lDriverRow + 1 ? SQLFetchScroll(statement, SQL_FETCH_NEXT, 0)
                                           : SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE,
                                                            static_cast<SQLLEN>(index) + 1);
        } else {
            rc = SQLFetch(statement);
        }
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
    if (!m_block.IsBound()) {
        StopIfCancelled();
    }
    const SQLRETURN rc = m_block.IsBound() ? FetchBlockHolding(index)
                                           : SQLFetchScroll(GetHstmt(), SQL_FETCH_ABSOLUTE,
                                                            static_cast<SQLLEN>(index) + 1);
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
                    // Every row is held now: the cache gives back the room it kept for more,
                    // and the row block, which no move needs again, is freed.
                    m_cache.ShrinkToFit();
                    const std::size_t taken = m_rowsPerFetchTaken;
                    UnbindRowBlock();
                    m_rowsPerFetchTaken = taken;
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
    if (m_block.IsBound()) {
        ReadBlockRow();
        return;
    }
    for (BoundField& field : m_fields) {
        ReadField(field);
    }
}

// Row blocks ------------------------------------------------------------------------------------

void CRecordset::BindRowBlock() {
    UnbindRowBlock();
    if (m_rowsPerFetch < 2 || m_fields.empty()) {
        return;
    }
    // A value longer than its slot is read again with SQLGetData on its bound column.
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(m_pDatabase->GetConnection(), SQL_GETDATA_EXTENSIONS, &extensions,
                                  sizeof extensions, nullptr)) ||
        (extensions & SQL_GD_BOUND) == 0) {
        return;
    }
    // A forward-only cursor reads such a value again only by running the statement again, which
    // only a SELECT may be, and which values that fit their slots never need.
    if (m_cursor != Cursor::scrollable) {
        const std::string& sql = *m_strSQL;
        std::size_t at = 0;
        while (at < sql.size() &&
               (std::isspace(static_cast<unsigned char>(sql[at])) || sql[at] == '(')) {
            ++at;
        }
        if (!m_bValuesFitSlots || !SameName(sql.substr(at, 6), "SELECT") ||
            (sql.size() > at + 6 &&
             (std::isalnum(static_cast<unsigned char>(sql[at + 6])) || sql[at + 6] == '_'))) {
            return;
        }
    }
    if (!m_block.Bind(GetHstmt(), m_fields, m_rowsPerFetch)) {
        // The statement's status array is the recordset's own again.
        RestoreStatusArray();
        return;
    }
    m_rowsPerFetchTaken = m_block.Rows();
}

void CRecordset::UnbindRowBlock() {
    m_rowsPerFetchTaken = 1;
    if (!m_block.IsBound()) {
        return;
    }
    m_block.Unbind(GetHstmt());
    RestoreStatusArray();
    m_lBlockStart = 0;
    m_lBlockRows = 0;
}

SQLRETURN CRecordset::FetchBlockHolding(long index) {
    if (index >= m_lBlockStart && index < m_lBlockStart + m_lBlockRows) {
        return SQL_SUCCESS;
    }
    if (m_blockFailure && index == m_lBlockFailedRow) {
        std::rethrow_exception(std::exchange(m_blockFailure, nullptr));
    }
    m_blockFailure = nullptr;
    StopIfCancelled();
    const SQLHSTMT statement = GetHstmt();
    const auto rows = static_cast<long>(m_block.Rows());
    long start = index;
    // The block's rows before `first` stay: a fetch that goes on from the block's end adds to it.
    long first = 0;
    SQLRETURN rc;
    if (m_cursor != Cursor::scrollable) {
        m_block.ForgetFetched();
        rc = SQLFetch(statement);
    } else {
        // A static cursor is read ahead as it is walked: a jump fetches its row alone, and each
        // step on from the block, either way, fetches as many rows again as the block holds, up
        // to a whole block. Rows visited far apart (records deleted one by one, the search for
        // the end) then cost a row each, and a screen or a scan soon takes whole blocks. Moving
        // back takes the rows that end at the row, so that the rows before it follow without
        // another fetch.
        const long held = m_lBlockRows;
        long count = 1;
        if (held != 0 && index == m_lBlockStart + held) {
            count = std::min(held, rows);
            if (held < rows) {
                first = held;
                count = std::min(held, rows - held);
            }
        } else if (held != 0 && index == m_lBlockStart - 1) {
            start = std::max(0L, index - std::min(2 * held, rows) + 1);
            count = index - start + 1;
        }
        const bool sameRows = m_block.AimedRows() == static_cast<std::size_t>(count);
        m_block.Aim(statement, static_cast<std::size_t>(first), static_cast<std::size_t>(count));
        m_block.ForgetFetched();
        // Going on by SQL_FETCH_NEXT counts from the rowset before, so only at its size.
        rc = start == m_lBlockNext && sameRows
                 ? SQLFetchScroll(statement, SQL_FETCH_NEXT, 0)
                 : SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(start) + 1);
    }
    if (first == 0) {
        m_lBlockStart = start;
    }
    m_lBlockRows = first;
    m_lBlockNext = kDriverRowUnknown;
    if (rc == SQL_NO_DATA) {
        return rc;
    }
    // A row the driver fails on ends the block: the rows before it are read as usual, and moving
    // to it raises the failure, as fetching it alone would.
    const auto fetched = static_cast<long>(std::min(m_block.Fetched(), m_block.AimedRows()));
    auto status = [&](long row) { return m_block.Status(static_cast<std::size_t>(first + row)); };
    long good = 0;
    while (good < fetched &&
           (status(good) == SQL_ROW_SUCCESS || status(good) == SQL_ROW_SUCCESS_WITH_INFO)) {
        ++good;
    }
    // A driver that keeps no row statuses leaves them as they were set before the fetch.
    if (SQL_SUCCEEDED(rc) && good == 0 && fetched > 0 && status(0) == SQL_ROW_NOROW) {
        good = fetched;
    }
    if (OdbcFailed(rc) && good == 0) {
        return rc;
    }
    if (OdbcFailed(rc) || good < fetched) {
        try {
            ThrowDBException(OdbcFailed(rc) ? rc : SQL_ERROR);
        } catch (...) {
            m_blockFailure = std::current_exception();
        }
        m_lBlockFailedRow = start + good;
    } else {
        m_lBlockNext = start + fetched;
    }
    m_lBlockRows = first + good;
    if (index < start + good) {
        return SQL_SUCCESS;
    }
    if (m_blockFailure && index == m_lBlockFailedRow) {
        std::rethrow_exception(std::exchange(m_blockFailure, nullptr));
    }
    return SQL_NO_DATA;
}

void CRecordset::ReadBlockRow() {
    const auto row = static_cast<std::size_t>(m_lDriverRow - m_lBlockStart);
    m_unfitFields.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!TakeFromBlock(m_fields[i], i, row)) {
            m_unfitFields.push_back(i);
        }
    }
    if (!m_unfitFields.empty()) {
        ReadUnfitFields();
    }
}

bool CRecordset::TakeFromBlock(BoundField& field, std::size_t number, std::size_t row) {
    const std::size_t slot = m_block.SlotBytes(number);
    const SQLLEN indicator = m_block.Indicator(row, number);
    if (slot == 0 || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return true;
    }
    const char* bytes = m_block.Slot(row, number);
    // A bound value has no return code of its own: its length says whether it was whole.
    constexpr SQLRETURN kMaybeCut = SQL_SUCCESS_WITH_INFO;
    switch (TraitsOf(field.kind).read) {
        case FieldRead::Text:
            return TakeText(field, bytes, kMaybeCut, indicator, slot - 1, false);
        case FieldRead::Binary:
            return TakeBytes(field, bytes, kMaybeCut, indicator, slot, field.maxLength, false);
        case FieldRead::LongBinary:
            return TakeBytes(field, bytes, kMaybeCut, indicator, slot,
                             std::numeric_limits<std::size_t>::max(), false);
        case FieldRead::Integer:
            return TakeInteger(field, bytes, kMaybeCut, indicator, false);
        case FieldRead::None:
        case FieldRead::Fixed:
            break;
    }
    TakeFixed(field, reinterpret_cast<const unsigned char*>(bytes), indicator);
    return true;
}

void CRecordset::ReadUnfitFields() {
    const SQLHSTMT statement = GetHstmt();
    if (m_cursor == Cursor::scrollable) {
        // The row alone, into the spare row, so that the block stays as it is.
        m_block.UseSpareRow(statement);
        try {
            CheckStatement(SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE,
                                          static_cast<SQLLEN>(m_lDriverRow) + 1));
            for (std::size_t i : m_unfitFields) {
                ReadField(m_fields[i]);
            }
        } catch (...) {
            m_block.UseBlock(statement);
            m_lBlockNext = kDriverRowUnknown;
            throw;
        }
        m_block.UseBlock(statement);
        m_lBlockNext = m_lDriverRow + 1;
        return;
    }
    // A forward-only cursor cannot come back to the row: the statement runs again, its rows up to
    // this one are passed over, and from here on every value is read with SQLGetData.
    const long row = m_lDriverRow;
    UnbindRowBlock();
    SQLFreeStmt(statement, SQL_CLOSE);
    Execute();
    for (long at = 0; at <= row; ++at) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) {
            Fail(CDBException::kRecordChanged,
                 "The result changed while a long value was read again.");
        }
        CheckStatement(rc);
    }
    for (std::size_t i : m_unfitFields) {
        ReadField(m_fields[i]);
    }
}

void CRecordset::ReadField(BoundField& field) {
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
    switch (TraitsOf(field.kind).read) {
        case FieldRead::None:
            SetNullValue(field);
            return;
        case FieldRead::Text:
            ReadText(field);
            return;
        case FieldRead::Binary:
            ReadBytes(field, field.maxLength);
            return;
        case FieldRead::LongBinary:
            ReadBytes(field, std::numeric_limits<std::size_t>::max());
            return;
        case FieldRead::Integer:
            ReadInteger(field);
            return;
        case FieldRead::Fixed:
            break;
    }
    // Fixed-size values land in a zeroed scratch buffer first: the MDB Tools driver ignores the
    // C type asked for on some columns and writes its own (4 bytes for a bit, a float for a
    // single), so its length says what arrived.
    alignas(8) unsigned char scratch[32] = {};
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, column, TraitsOf(field.kind).cType, scratch,
                                    sizeof scratch, &indicator);
    CheckStatement(rc);
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    TakeFixed(field, scratch, indicator);
}

void CRecordset::TakeFixed(BoundField& field, const unsigned char* bytes, SQLLEN indicator) {
    field.isNull = false;
    field.wasCut = false;
    switch (field.kind) {
        case FieldKind::Bool:
            *static_cast<BOOL*>(field.value) = bytes[0] != 0 ? 1 : 0;
            break;
        case FieldKind::Single:
            if (indicator == static_cast<SQLLEN>(sizeof(double))) {
                double value = 0;
                std::memcpy(&value, bytes, sizeof value);
                // Beyond the float range the value becomes an infinity (a plain conversion
                // would be undefined there).
                constexpr double kLimit = std::numeric_limits<float>::max();
                constexpr float kInfinity = std::numeric_limits<float>::infinity();
                *static_cast<float*>(field.value) = value > kLimit    ? kInfinity
                                                    : value < -kLimit ? -kInfinity
                                                                      : static_cast<float>(value);
            } else {
                std::memcpy(field.value, bytes, sizeof(float));
            }
            break;
        case FieldKind::Double:
            // The MDB Tools driver describes a single column as SQL_FLOAT and sends 4 bytes.
            if (indicator == static_cast<SQLLEN>(sizeof(float))) {
                float value = 0;
                std::memcpy(&value, bytes, sizeof value);
                *static_cast<double*>(field.value) = value;
                field.arrivesAsSingle = true;
            } else {
                std::memcpy(field.value, bytes, sizeof(double));
            }
            break;
        case FieldKind::Timestamp:
            std::memcpy(field.value, bytes, sizeof(TIMESTAMP_STRUCT));
            break;
        case FieldKind::OleDate: {
            TIMESTAMP_STRUCT stamp{};
            std::memcpy(&stamp, bytes, sizeof stamp);
            *static_cast<COleDateTime*>(field.value) = COleDateTime(
                stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second);
            break;
        }
        // Kinds read otherwise than as one fixed-size value.
        case FieldKind::None:
        case FieldKind::Byte:
        case FieldKind::Int:
        case FieldKind::Long:
        case FieldKind::Date:
        case FieldKind::Binary:
        case FieldKind::Text:
        case FieldKind::LongBinary:
            break;
    }
}

void CRecordset::ReadInteger(BoundField& field) {
    // Integers are read as text: the MDB Tools driver fails SQL_C_SSHORT for a negative value and
    // zero-extends one into the wider C types (-23 arrives as 65513), and the SQLite driver wraps a
    // value wider than the C type asked for (4294967297 as a 32-bit integer is 1). A value that
    // is no integer of the buffer's range is held as its text.
    char digits[kNumberText] = {};
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(GetHstmt(), static_cast<SQLUSMALLINT>(field.number), SQL_C_CHAR,
                                    digits, sizeof digits, &indicator);
    CheckStatement(rc);
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    TakeInteger(field, digits, rc, indicator, true);
}

bool CRecordset::TakeInteger(BoundField& field, const char* first, SQLRETURN rc, SQLLEN indicator,
                             bool readOn) {
    constexpr std::size_t kRoom = kNumberText - 1;
    const bool whole = IsLastPiece(rc, indicator, kRoom);
    if (!whole && !readOn) {
        return false;
    }
    field.isNull = false;
    field.wasCut = false;
    const std::size_t length = whole ? PieceLength(indicator, kRoom) : kRoom;
    const long long low = field.kind == FieldKind::Byte ? 0 : std::numeric_limits<int>::min();
    const long long high = field.kind == FieldKind::Byte ? 255 : std::numeric_limits<int>::max();
    long long value = 0;
    bool parsed = false;
    if (whole) {
        parsed = ReadShortInteger(first, length, value);
        if (!parsed && length != 0) {
            const auto read = std::from_chars(first, first + length, value);
            parsed = read.ec == std::errc() && read.ptr == first + length;
        }
    }
    if (parsed && value >= low && value <= high) {
        field.heldAsText = false;
        if (field.kind == FieldKind::Byte) {
            *static_cast<BYTE*>(field.value) = static_cast<BYTE>(value);
        } else {
            *static_cast<int*>(field.value) = static_cast<int>(value);
        }
        return true;
    }
    field.heldAsText = true;
    field.text.assign(first, length);
    // The rest of a long text, piece by piece, up to the longest text any field keeps.
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
    char digits[kNumberText] = {};
    while (!IsLastPiece(rc, indicator, kRoom) && field.text.size() < kLongestText) {
        rc = SQLGetData(statement, column, SQL_C_CHAR, digits, sizeof digits, &indicator);
        if (rc == SQL_NO_DATA) {
            break;
        }
        CheckStatement(rc);
        field.text.append(
            digits, IsLastPiece(rc, indicator, kRoom) ? PieceLength(indicator, kRoom) : kRoom);
    }
    const std::size_t cut = CutOffset(field.text, kLongestText);
    field.wasCut = cut != std::string::npos;
    if (field.wasCut) {
        field.text.resize(cut);
    }
    return true;
}

void CRecordset::ReadText(BoundField& field) {
    // The first piece has room for the longest text the column holds; only memo texts go on.
    const std::size_t room = field.firstPiece - 1;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(GetHstmt(), static_cast<SQLUSMALLINT>(field.number), SQL_C_CHAR,
                                    m_readBuffer.data(), static_cast<SQLLEN>(room + 1), &indicator);
    CheckStatement(rc);
    // A driver that has nothing for the value answers "no data": the field is NULL.
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    TakeText(field, m_readBuffer.data(), rc, indicator, room, true);
}

bool CRecordset::TakeText(BoundField& field, const char* first, SQLRETURN rc, SQLLEN indicator,
                          std::size_t room, bool readOn) {
    auto& text = *static_cast<CString*>(field.value);
    // The length the driver reports is taken, not the terminator, so a NUL inside the text is
    // kept.
    bool last = IsLastPiece(rc, indicator, room);
    text.assign(first, last ? PieceLength(indicator, room) : room);
    const std::size_t keep = field.maxLength;
    if (!last && !readOn && CutOffset(text, keep) == std::string::npos) {
        return false;
    }
    field.isNull = false;
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
    // Past this many bytes the text surely holds more characters than the field keeps.
    const std::size_t enough = (keep + 1) * kBytesPerCharacter;
    while (!last && CutOffset(text, keep) == std::string::npos) {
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
    const std::size_t cut = CutOffset(text, keep);
    field.wasCut = cut != std::string::npos;
    if (field.wasCut) {
        text.resize(cut);
    }
    return true;
}

void CRecordset::ReadBytes(BoundField& field, std::size_t limit) {
    const std::size_t room = field.firstPiece;
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(GetHstmt(), static_cast<SQLUSMALLINT>(field.number), SQL_C_BINARY,
                   m_readBuffer.data(), static_cast<SQLLEN>(room), &indicator);
    CheckStatement(rc);
    if (rc == SQL_NO_DATA || IsNullIndicator(indicator)) {
        SetNullValue(field);
        return;
    }
    TakeBytes(field, m_readBuffer.data(), rc, indicator, room, limit, true);
}

bool CRecordset::TakeBytes(BoundField& field, const char* first, SQLRETURN rc, SQLLEN indicator,
                           std::size_t room, std::size_t limit, bool readOn) {
    bool last = IsLastPiece(rc, indicator, room);
    const std::size_t firstLength = last ? PieceLength(indicator, room) : room;
    // A long binary goes on in pieces as large as the driver says remain; a binary value stops
    // one byte past its limit, which is enough to know that it was cut.
    if (!last && firstLength <= limit && !readOn) {
        return false;
    }
    field.isNull = false;
    std::vector<BYTE>& bytes = field.kind == FieldKind::LongBinary
                                   ? static_cast<CLongBinary*>(field.value)->m_hData
                                   : *static_cast<CByteArray*>(field.value);
    const auto* begin = reinterpret_cast<const BYTE*>(first);
    bytes.assign(begin, begin + firstLength);
    const SQLHSTMT statement = GetHstmt();
    const auto column = static_cast<SQLUSMALLINT>(field.number);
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
    if (field.kind == FieldKind::LongBinary) {
        static_cast<CLongBinary*>(field.value)->m_dwDataLength = bytes.size();
    }
    return true;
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
            // The buffer holds the value now.
            field.isNull = false;
            field.heldAsText = false;
            field.wasCut = false;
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

SQLLEN CRecordset::GetColumnDisplaySize(SQLUSMALLINT number) const {
    // The MDB Tools driver writes to the text argument whatever the attribute: give it one.
    SQLCHAR unused[64] = {};
    SQLSMALLINT unusedLength = 0;
    SQLLEN size = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(m_statement.Get(), number, SQL_DESC_DISPLAY_SIZE, unused,
                                       sizeof unused, &unusedLength, &size))) {
        return 0;
    }
    return std::max<SQLLEN>(size, 0);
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
    // The values as read, for the write to find the record by and to check that no one else has
    // changed what it changes.
    m_editConditions.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_editConditions.push_back(ConditionOf(i));
    }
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

std::optional<CRecordset::Condition> CRecordset::ConditionOf(std::size_t index) const {
    const BoundField& field = m_fields[index];
    const std::string& column = m_baseColumns[index];
    // A value cut on reading is not the value stored; the SQLite driver hands dates over in its
    // own text form, which the stored text need not have.
    if (column.empty() || field.wasCut ||
        (!field.heldAsText &&
         (field.kind == FieldKind::Timestamp || field.kind == FieldKind::OleDate ||
          field.kind == FieldKind::Date))) {
        return std::nullopt;
    }
    Condition condition;
    if (field.isNull) {
        condition.sql = column + " IS NULL";
        return condition;
    }
    const bool floating =
        !field.heldAsText && (field.kind == FieldKind::Single || field.kind == FieldKind::Double);
    if (!floating) {
        condition.sql = column + " = ?";
        condition.parameters.push_back(StatementParameter::OfField(field, SQL_UNKNOWN_TYPE));
        return condition;
    }
    // A floating value may have come through a text of 15 significant digits (the SQLite driver
    // sends its doubles so), and a single stands for the doubles nearest to it: the condition is
    // the range of values that read the same, bounded by exact doubles. The write then counts
    // the records in the range first, so that two values that read the same are never mixed up.
    const bool single = field.kind == FieldKind::Single || field.arrivesAsSingle;
    const double value = field.kind == FieldKind::Single
                             ? static_cast<double>(*static_cast<const float*>(field.value))
                             : *static_cast<const double*>(field.value);
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    double halfStep = 0;
    if (value != 0) {
        halfStep = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 14) / 2;
        if (single) {
            const auto narrow = static_cast<float>(value);
            halfStep = std::max(
                halfStep, static_cast<double>(
                              std::nextafter(narrow, std::numeric_limits<float>::max()) - narrow) /
                              2);
        }
    }
    condition.exact = halfStep == 0;
    if (condition.exact) {
        condition.sql = column + " = ?";
        condition.parameters.push_back(StatementParameter::OfDouble(value));
    } else {
        condition.sql = column + " >= ? AND " + column + " <= ?";
        condition.parameters.push_back(StatementParameter::OfDouble(value - halfStep));
        condition.parameters.push_back(StatementParameter::OfDouble(value + halfStep));
    }
    return condition;
}

SQLLEN CRecordset::RunStatement(const std::string& sql, std::vector<StatementParameter>& parameters,
                                bool readCount) {
    // Records changed or deleted one after another run the same few texts: each is prepared once
    // and kept until the statement runs again or the recordset closes.
    auto kept = m_writeStatements.find(sql);
    if (kept == m_writeStatements.end()) {
        OdbcHandle statement;
        m_pDatabase->Check(statement.Allocate(SQL_HANDLE_STMT, m_pDatabase->GetConnection()),
                           SQL_HANDLE_DBC, m_pDatabase->GetConnection());
        std::vector<SQLCHAR> text(sql.begin(), sql.end());
        text.push_back(0);
        const SQLHSTMT handle = statement.Get();
        const SQLRETURN rc =
            RunLong(handle, [&] { return SQLPrepare(handle, text.data(), SQL_NTS); });
        if (OdbcFailed(rc)) {
            ThrowDBException(rc, handle);
        }
        if (m_writeStatements.size() >= kKeptWriteStatements) {
            m_writeStatements.clear();
        }
        kept = m_writeStatements.emplace(sql, std::move(statement)).first;
    }
    const SQLHSTMT handle = kept->second.Get();
    // The parameters are bound afresh each time (their buffers are the caller's), and the
    // statement is left closed whatever happens, ready for the next run.
    struct Closer {
        SQLHSTMT handle;
        ~Closer() {
            SQLFreeStmt(handle, SQL_CLOSE);
            SQLFreeStmt(handle, SQL_RESET_PARAMS);
        }
    } closer{handle};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const SQLRETURN rc = parameters[i].Bind(handle, static_cast<SQLUSMALLINT>(i + 1));
        if (OdbcFailed(rc)) {
            ThrowDBException(rc, handle);
        }
    }
    SQLRETURN rc = RunLong(handle, [&] { return SQLExecute(handle); });
    // A statement that changes nothing answers "no data".
    if (rc == SQL_NO_DATA && !readCount) {
        return 0;
    }
    if (OdbcFailed(rc)) {
        ThrowDBException(rc, handle);
    }
    SQLLEN count = 0;
    if (readCount) {
        rc = SQLFetch(handle);
        if (OdbcFailed(rc) ||
            OdbcFailed(SQLGetData(handle, 1, SQL_C_SBIGINT, &count, 0, nullptr))) {
            ThrowDBException(rc, handle);
        }
    } else if (OdbcFailed(SQLRowCount(handle, &count))) {
        ThrowDBException(rc, handle);
    }
    return count;
}

void CRecordset::ChangeOneRecord(std::string statement, std::vector<StatementParameter> parameters,
                                 const std::vector<std::optional<Condition>>& where, bool unique) {
    std::string condition;
    std::vector<StatementParameter> conditionParameters;
    for (const std::optional<Condition>& part : where) {
        if (!part) {
            continue;
        }
        condition.append(condition.empty() ? " WHERE " : " AND ").append(part->sql);
        conditionParameters.insert(conditionParameters.end(), part->parameters.begin(),
                                   part->parameters.end());
    }
    if (condition.empty()) {
        Fail(CDBException::kRecordAmbiguous,
             "The record cannot be told apart from the other records of the table; nothing was "
             "changed.");
    }
    CTransaction transaction(m_pDatabase);
    if (!unique) {
        const SQLLEN matching = RunStatement("SELECT COUNT(*) FROM " + m_writeTable + condition,
                                             conditionParameters, true);
        if (matching > 1) {
            Fail(CDBException::kRecordAmbiguous,
                 "The record cannot be told apart from another record of the table; nothing "
                 "was changed.");
        }
    }
    parameters.insert(parameters.end(), conditionParameters.begin(), conditionParameters.end());
    if (RunStatement(statement + condition, parameters, false) != 1) {
        Fail(CDBException::kRecordChanged,
             "The record was changed or deleted by another user since it was read; nothing was "
             "changed.");
    }
    transaction.Commit();
}

BOOL CRecordset::Update() {
    RequireOpen();
    if (m_nEditMode == noMode) {
        Fail(CDBException::kNoData, "Update was called without Edit or AddNew.");
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].isDirty) {
            if (m_baseColumns[i].empty()) {
                throw CDBException(CDBException::kReadOnly,
                                   "The field " + m_fields[i].name +
                                       " is no column of the table and cannot be changed.");
            }
            changed.push_back(i);
        }
    }
    if (changed.empty()) {
        CancelUpdate();
        return FALSE;
    }
    StandardErrorCapture driverOutput;
    std::vector<StatementParameter> values;
    for (std::size_t i : changed) {
        values.push_back(StatementParameter::OfField(m_fields[i], m_fieldInfo[i].m_nSQLType));
    }
    if (m_nEditMode == edit) {
        // Only the fields changed are written, and only while they still hold what was read.
        std::string statement = "UPDATE " + m_writeTable + " SET ";
        for (std::size_t n = 0; n < changed.size(); ++n) {
            statement.append(n == 0 ? "" : ", ").append(m_baseColumns[changed[n]]).append(" = ?");
        }
        std::vector<std::optional<Condition>> where;
        bool unique = m_bPrimaryKey;
        for (std::size_t key : m_keyFields) {
            where.push_back(m_editConditions[key]);
            unique = unique && m_editConditions[key] && m_editConditions[key]->exact;
        }
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const bool isKey =
                std::find(m_keyFields.begin(), m_keyFields.end(), i) != m_keyFields.end();
            // A key that may match more than one record takes every other field read to tell
            // the record apart.
            if (!isKey && (m_fields[i].isDirty || !unique)) {
                where.push_back(m_editConditions[i]);
            }
        }
        ChangeOneRecord(std::move(statement), std::move(values), where, unique);
        std::vector<std::uint8_t> row;
        RowCache::Encode(m_fields, row);
        m_updatedRows[m_lCurrentRecord] = std::move(row);
        m_nEditMode = noMode;
        SetFieldDirty(nullptr, FALSE);
    } else {
        std::string statement = "INSERT INTO " + m_writeTable + " (";
        std::string marks;
        for (std::size_t n = 0; n < changed.size(); ++n) {
            statement.append(n == 0 ? "" : ", ").append(m_baseColumns[changed[n]]);
            marks.append(n == 0 ? "?" : ", ?");
        }
        statement.append(") VALUES (").append(marks).append(")");
        if (RunStatement(statement, values, false) != 1) {
            Fail(CDBException::kRecordChanged, "The record was not added.");
        }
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
    std::vector<std::optional<Condition>> where;
    bool unique = m_bPrimaryKey;
    for (std::size_t key : m_keyFields) {
        where.push_back(ConditionOf(key));
        unique = unique && where.back() && where.back()->exact;
    }
    // A key that may match more than one record takes every other field read to tell the record
    // apart.
    for (std::size_t i = 0; i < m_fields.size() && !unique; ++i) {
        if (std::find(m_keyFields.begin(), m_keyFields.end(), i) == m_keyFields.end()) {
            where.push_back(ConditionOf(i));
        }
    }
    ChangeOneRecord("DELETE FROM " + m_writeTable, {}, where, unique);
    m_deletedRows.insert(m_lCurrentRecord);
    m_updatedRows.erase(m_lCurrentRecord);
}
