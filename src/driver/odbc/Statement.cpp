#include "driver/odbc/Statement.h"

#include <cstring>

#include "driver/odbc/Connection.h"
#include "driver/odbc/ParameterConversion.h"
#include "driver/odbc/SqlTypeMapping.h"
#include "driver/odbc/SqliteResultSet.h"

namespace quillmar::driver {

namespace {

SQLULEN Number(SQLPOINTER value) {
    return reinterpret_cast<SQLULEN>(value);
}

template <typename T>
void Store(SQLPOINTER out, T value) {
    if (out == nullptr) {
        throw DriverError("HY009", "Invalid use of null pointer");
    }
    std::memcpy(out, &value, sizeof value);
}

SQLRETURN Changed(Diagnostics& diagnostics, const char* what) {
    return diagnostics.Add("01S02", std::string("Option value changed: ") + what);
}

const char* LiteralPrefix(AccessType type) {
    switch (type) {
        case AccessType::Text:
        case AccessType::Memo:
        case AccessType::Guid:
            return "'";
        case AccessType::DateTime:
            return "#";
        case AccessType::Binary:
        case AccessType::Ole:
            return "0x";
        default:
            return "";
    }
}

const char* LiteralSuffix(AccessType type) {
    switch (type) {
        case AccessType::Text:
        case AccessType::Memo:
        case AccessType::Guid:
            return "'";
        case AccessType::DateTime:
            return "#";
        default:
            return "";
    }
}

SQLSMALLINT Searchable(AccessType type) {
    switch (type) {
        case AccessType::Memo:
            return SQL_PRED_CHAR;
        case AccessType::Ole:
            return SQL_PRED_NONE;
        default:
            return SQL_PRED_SEARCHABLE;
    }
}

}  // namespace

Statement::Statement(Connection& connection)
    : OdbcHandle(kHandleKind),
      m_connection(connection),
      m_appRow(std::make_unique<Descriptor>(*this, Descriptor::Role::ApplicationRow)),
      m_impRow(std::make_unique<Descriptor>(*this, Descriptor::Role::ImplementationRow)),
      m_appParameter(std::make_unique<Descriptor>(*this, Descriptor::Role::ApplicationParameter)),
      m_impParameter(
          std::make_unique<Descriptor>(*this, Descriptor::Role::ImplementationParameter)) {}

Statement::~Statement() = default;

void Statement::Prepare(const std::string& accessSql) {
    if (HasCursor()) {
        throw DriverError("24000", "Invalid cursor state: close the cursor first");
    }
    m_prepared.reset();
    m_prepared = m_connection.Cache().Translate(accessSql, m_connection.Database().Schema());
}

void Statement::Execute() {
    if (!m_prepared) {
        throw DriverError("HY010", "Function sequence error: no statement is prepared");
    }
    if (HasCursor()) {
        throw DriverError("24000", "Invalid cursor state: close the cursor first");
    }
    AccessDatabase& database = m_connection.Database();
    QueryGuard& guard = m_connection.Guard();
    StatementCache& cache = m_connection.Cache();
    const auto bind = [this](sqlite3_stmt* statement) { BindParameters(statement); };
    QueryGuard::Call call(guard, this);
    auto result = std::make_unique<SqliteResultSet>(database, m_prepared, guard, cache, bind);
    if (call.FinishCancelled()) {
        // SQLCancel came as the first step ended: the call is cancelled all the same.
        throw QueryGuard::CancelledError();
    }
    SetResult(std::move(result));
}

SQLSMALLINT Statement::ParameterCount() const {
    return static_cast<SQLSMALLINT>(m_prepared ? m_prepared->parameterCount : 0);
}

void Statement::BindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType,
                              SQLSMALLINT sqlType, SQLULEN /*columnSize*/,
                              SQLSMALLINT decimalDigits, SQLPOINTER data, SQLLEN bufferLength,
                              SQLLEN* indicator) {
    if (number == 0) {
        throw DriverError("07009", "Invalid descriptor index 0: parameters count from 1");
    }
    if (ioType != SQL_PARAM_INPUT) {
        throw DriverError("HY105", "Invalid parameter type: a query takes input parameters only");
    }
    if (bufferLength < 0) {
        throw DriverError("HY090", "Invalid string or buffer length");
    }
    DescriptorRecord& application = m_appParameter->Record(static_cast<SQLSMALLINT>(number));
    application.cType = cType;
    application.data = data;
    application.bufferLength = bufferLength;
    application.indicator = indicator;
    application.octetLength = indicator;
    // The implementation record keeps the SQL type in its type field.
    DescriptorRecord& implementation = m_impParameter->Record(static_cast<SQLSMALLINT>(number));
    implementation.cType = sqlType;
    implementation.scale = decimalDigits;
}

void Statement::UnbindParameters() {
    m_appParameter->Unbind();
    m_impParameter->Unbind();
}

void Statement::BindParameters(sqlite3_stmt* statement) const {
    const int count = m_prepared->parameterCount;
    if (count == 0) {
        return;
    }
    const auto kept = m_kept.find(SQL_ATTR_PARAMSET_SIZE);
    if (kept != m_kept.end() && Number(kept->second) > 1) {
        throw DriverError("HYC00", "Optional feature not implemented: arrays of parameters");
    }
    for (int number = 1; number <= count; ++number) {
        const DescriptorRecord* application =
            m_appParameter->FindRecord(static_cast<SQLSMALLINT>(number));
        if (application == nullptr || !application->IsBound()) {
            throw DriverError("07002", "COUNT field incorrect: the statement has " +
                                           std::to_string(count) + " parameter markers and " +
                                           "parameter " + std::to_string(number) + " is not bound");
        }
        const DescriptorRecord* implementation =
            m_impParameter->FindRecord(static_cast<SQLSMALLINT>(number));
        ParameterConversion::Bind(statement, number, *application,
                                  implementation != nullptr ? implementation->cType : SQL_VARCHAR,
                                  m_appParameter->bindOffset);
    }
}

void Statement::ExecuteDirect(const std::string& accessSql) {
    Prepare(accessSql);
    Execute();
}

void Statement::SetResult(std::unique_ptr<ResultSet> result) {
    if (HasCursor()) {
        throw DriverError("24000", "Invalid cursor state: close the cursor first");
    }
    m_result = std::move(result);
    m_onRow = false;
    m_rowsFetched = 0;
    m_dataColumn = 0;
    m_pieces = PieceState{};
}

const std::vector<ResultColumn>& Statement::Columns() const {
    static const std::vector<ResultColumn> kNone;
    if (m_result) {
        return m_result->Columns();
    }
    return m_prepared ? m_prepared->columns : kNone;
}

void Statement::RequirePrepared() const {
    if (!m_result && !m_prepared) {
        throw DriverError("HY010",
                          "Function sequence error: no statement has been prepared or run");
    }
}

const ResultColumn& Statement::Column(SQLUSMALLINT column) const {
    RequirePrepared();
    const auto& columns = Columns();
    if (column < 1 || column > columns.size()) {
        throw DriverError("07009", "Invalid descriptor index " + std::to_string(column) +
                                       ": the result has " + std::to_string(columns.size()) +
                                       " columns");
    }
    return columns[column - 1u];
}

SQLSMALLINT Statement::ResultColumnCount() const {
    return static_cast<SQLSMALLINT>(Columns().size());
}

ColumnDescription Statement::Describe(SQLUSMALLINT column) const {
    const ResultColumn& c = Column(column);
    const SqlTypeDescription d = SqlTypeMapping::Describe(c.type);
    return ColumnDescription{c.name, d.sqlType, d.columnSize, d.decimalDigits,
                             SQL_NULLABLE_UNKNOWN};
}

AttributeValue Statement::ColumnAttributeOf(SQLUSMALLINT column, SQLUSMALLINT field) const {
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        RequirePrepared();
        return AttributeValue::Length(ResultColumnCount());
    }
    const ResultColumn& c = Column(column);
    const SqlTypeDescription d = SqlTypeMapping::Describe(c.type);
    switch (field) {
        case SQL_DESC_NAME:
        case SQL_COLUMN_NAME:
        case SQL_DESC_LABEL:
            return AttributeValue::Text(c.name);
        case SQL_DESC_BASE_COLUMN_NAME:
            return AttributeValue::Text(c.baseColumn);
        case SQL_DESC_BASE_TABLE_NAME:
        case SQL_DESC_TABLE_NAME:
            return AttributeValue::Text(c.baseTable);
        case SQL_DESC_CATALOG_NAME:
        case SQL_DESC_SCHEMA_NAME:
            return AttributeValue::Text("");
        case SQL_DESC_TYPE_NAME:
        case SQL_DESC_LOCAL_TYPE_NAME:
            return AttributeValue::Text(d.typeName);
        case SQL_DESC_LITERAL_PREFIX:
            return AttributeValue::Text(LiteralPrefix(c.type.type));
        case SQL_DESC_LITERAL_SUFFIX:
            return AttributeValue::Text(LiteralSuffix(c.type.type));
        case SQL_DESC_CONCISE_TYPE:
            return AttributeValue::Length(d.sqlType);
        case SQL_DESC_TYPE:
            return AttributeValue::Length(SqlTypeMapping::VerboseType(d.sqlType));
        case SQL_DESC_DATETIME_INTERVAL_CODE:
            return AttributeValue::Length(SqlTypeMapping::DateTimeSubcode(d.sqlType));
        case SQL_DESC_LENGTH:
        case SQL_COLUMN_PRECISION:
            return AttributeValue::Length(static_cast<SQLLEN>(d.columnSize));
        case SQL_DESC_PRECISION:
            return AttributeValue::Length(
                d.sqlType == SQL_TYPE_TIMESTAMP ? 0 : static_cast<SQLLEN>(d.columnSize));
        case SQL_DESC_SCALE:
        case SQL_COLUMN_SCALE:
            return AttributeValue::Length(d.decimalDigits);
        case SQL_DESC_OCTET_LENGTH:
        case SQL_COLUMN_LENGTH:
            return AttributeValue::Length(d.octetLength);
        case SQL_DESC_DISPLAY_SIZE:
            return AttributeValue::Length(d.displaySize);
        case SQL_DESC_NUM_PREC_RADIX:
            return AttributeValue::Length(d.radix);
        case SQL_DESC_NULLABLE:
        case SQL_COLUMN_NULLABLE:
            return AttributeValue::Length(SQL_NULLABLE_UNKNOWN);
        case SQL_DESC_UNSIGNED:
            return AttributeValue::Length(d.isUnsigned || d.radix == 0 ? SQL_TRUE : SQL_FALSE);
        case SQL_DESC_CASE_SENSITIVE:
            return AttributeValue::Length(SQL_FALSE);
        case SQL_DESC_FIXED_PREC_SCALE:
            return AttributeValue::Length(c.type.type == AccessType::Currency ? SQL_TRUE
                                                                              : SQL_FALSE);
        case SQL_DESC_AUTO_UNIQUE_VALUE:
            return AttributeValue::Length(c.type.autoNumber ? SQL_TRUE : SQL_FALSE);
        case SQL_DESC_SEARCHABLE:
            return AttributeValue::Length(Searchable(c.type.type));
        case SQL_DESC_UPDATABLE:
            return AttributeValue::Length(SQL_ATTR_READONLY);
        case SQL_DESC_UNNAMED:
            return AttributeValue::Length(c.name.empty() ? SQL_UNNAMED : SQL_NAMED);
        default:
            throw DriverError("HY091",
                              "Invalid descriptor field identifier " + std::to_string(field));
    }
}

SQLLEN Statement::RowCount() const {
    RequirePrepared();
    // Only queries run: no statement changes rows.
    return -1;
}

void Statement::BindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER data,
                           SQLLEN bufferLength, SQLLEN* indicator) {
    if (column == 0) {
        throw DriverError("07009", "Invalid descriptor index 0: bookmarks are not supported");
    }
    if (bufferLength < 0) {
        throw DriverError("HY090", "Invalid string or buffer length");
    }
    DescriptorRecord& record = m_appRow->Record(static_cast<SQLSMALLINT>(column));
    record.cType = cType;
    record.data = data;
    record.bufferLength = bufferLength;
    record.indicator = indicator;
    record.octetLength = indicator;
    record.precision = 0;
    record.scale = 0;
}

SQLRETURN Statement::WriteBoundRow(std::size_t row) {
    const Descriptor& ard = *m_appRow;
    const auto& columns = m_result->Columns();
    const SQLLEN offset = ard.bindOffset != nullptr ? *ard.bindOffset : 0;
    SQLRETURN outcome = SQL_SUCCESS;
    const SQLSMALLINT count = ard.Count();
    for (SQLSMALLINT number = 1;
         number <= count && static_cast<std::size_t>(number) <= columns.size(); ++number) {
        const DescriptorRecord* record = ard.FindRecord(number);
        if (record == nullptr || !record->IsBound()) {
            continue;
        }
        const ResultColumn& column = columns[static_cast<std::size_t>(number) - 1];
        const SQLSMALLINT cType = record->cType == SQL_C_DEFAULT
                                      ? ValueConversion::DefaultCType(column.type)
                                      : record->cType;
        std::size_t valueStride = 0;
        std::size_t lengthStride = 0;
        if (ard.bindType == SQL_BIND_BY_COLUMN) {
            // Fixed-size values lie at their own size apart, texts and bytes at the buffer length.
            const std::size_t fixedSize = ValueConversion::FixedSize(cType);
            const std::size_t elementSize =
                fixedSize != 0 ? fixedSize : static_cast<std::size_t>(record->bufferLength);
            valueStride = elementSize;
            lengthStride = sizeof(SQLLEN);
        } else {
            valueStride = ard.bindType;
            lengthStride = ard.bindType;
        }
        auto shifted = [&](void* base, std::size_t stride) -> void* {
            if (base == nullptr) {
                return nullptr;
            }
            return static_cast<char*>(base) + offset + row * stride;
        };
        ConversionTarget target;
        target.cType = cType;
        target.buffer = shifted(record->data, valueStride);
        target.capacity = record->bufferLength;
        target.length = static_cast<SQLLEN*>(shifted(record->octetLength, lengthStride));
        target.indicator = static_cast<SQLLEN*>(shifted(record->indicator, lengthStride));
        target.numericScale =
            record->scale != 0
                ? record->scale
                : static_cast<SQLSMALLINT>(
                      column.type.type == AccessType::Currency ? 4 : column.type.scale);
        const SQLRETURN result =
            ValueConversion::Convert(m_result->Value(static_cast<std::size_t>(number) - 1),
                                     column.type, target, nullptr, Diag());
        if (result == SQL_SUCCESS_WITH_INFO) {
            outcome = SQL_SUCCESS_WITH_INFO;
        }
    }
    return outcome;
}

SQLRETURN Statement::Fetch(SQLSMALLINT orientation, SQLLEN /*offset*/) {
    if (!m_result) {
        throw DriverError("24000", "Invalid cursor state: no result to fetch from");
    }
    if (orientation != SQL_FETCH_NEXT) {
        throw DriverError("HY106", "Fetch type out of range: the cursor is forward-only");
    }
    // One call for the whole rowset, so that SQLCancel between two rows' steps stops the next one.
    QueryGuard::Call call(m_connection.Guard(), this);
    const SQLRETURN fetched = FetchRowset();
    if (!call.FinishCancelled()) {
        return fetched;
    }
    // SQLCancel came as the rowset was complete: the call ends as cancelled all the same, as if
    // the next step had been stopped, its rows handed over and the result ending there.
    m_result->End();
    if (fetched == SQL_NO_DATA) {
        throw QueryGuard::CancelledError();
    }
    const DriverError cancelled = QueryGuard::CancelledError();
    Diag().Add(cancelled.SqlState(), cancelled.what());
    return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN Statement::FetchRowset() {
    const Descriptor& ard = *m_appRow;
    const Descriptor& ird = *m_impRow;
    const std::size_t rowsetSize = ard.arraySize > 0 ? ard.arraySize : 1;
    m_dataColumn = 0;
    m_pieces = PieceState{};
    std::size_t fetched = 0;
    bool anyInfo = false;
    bool anyError = false;
    for (std::size_t row = 0; row < rowsetSize; ++row) {
        if (m_maxRows != 0 && m_rowsFetched >= m_maxRows) {
            break;
        }
        bool more = false;
        try {
            more = m_result->Next();
        } catch (const DriverError& error) {
            // A step that fails after rows of the rowset (SQLCancel among its causes) ends the
            // rowset with an error row, so that the rows before it are handed over; the result
            // has no rows after it.
            if (fetched == 0) {
                throw;
            }
            Diag().Add(error.SqlState(), error.what());
            if (ird.arrayStatus != nullptr) {
                ird.arrayStatus[row] = SQL_ROW_ERROR;
            }
            ++fetched;
            anyError = true;
            break;
        }
        if (!more) {
            break;
        }
        ++m_rowsFetched;
        ++fetched;
        SQLUSMALLINT status = SQL_ROW_SUCCESS;
        try {
            if (WriteBoundRow(row) == SQL_SUCCESS_WITH_INFO) {
                status = SQL_ROW_SUCCESS_WITH_INFO;
                anyInfo = true;
            }
        } catch (const DriverError& error) {
            // With one row the error is the call's; in a rowset it is that row's alone.
            if (rowsetSize == 1) {
                m_onRow = true;
                if (ird.arrayStatus != nullptr) {
                    ird.arrayStatus[0] = SQL_ROW_ERROR;
                }
                if (ird.rowsProcessed != nullptr) {
                    *ird.rowsProcessed = 1;
                }
                throw;
            }
            Diag().Add(error.SqlState(),
                       std::string(error.what()) + " (row " + std::to_string(row + 1) + ")");
            status = SQL_ROW_ERROR;
            anyError = true;
        }
        if (ird.arrayStatus != nullptr) {
            ird.arrayStatus[row] = status;
        }
    }
    if (ird.arrayStatus != nullptr) {
        for (std::size_t row = fetched; row < rowsetSize; ++row) {
            ird.arrayStatus[row] = SQL_ROW_NOROW;
        }
    }
    if (ird.rowsProcessed != nullptr) {
        *ird.rowsProcessed = fetched;
    }
    m_onRow = fetched > 0;
    if (fetched == 0) {
        return SQL_NO_DATA;
    }
    return anyInfo || anyError ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN Statement::GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER data,
                             SQLLEN bufferLength, SQLLEN* indicator) {
    if (!m_result || !m_onRow) {
        throw DriverError("24000", "Invalid cursor state: no row has been fetched");
    }
    if (m_appRow->arraySize > 1) {
        throw DriverError("HYC00",
                          "Optional feature not implemented: SQLGetData in a rowset of "
                          "more than one row");
    }
    if (column == 0) {
        throw DriverError("07009", "Invalid descriptor index 0: bookmarks are not supported");
    }
    const auto& columns = m_result->Columns();
    if (column > columns.size()) {
        throw DriverError("07009", "Invalid descriptor index " + std::to_string(column));
    }
    if (bufferLength < 0) {
        throw DriverError("HY090", "Invalid string or buffer length");
    }
    const ResultColumn& described = columns[column - 1u];
    if (column != m_dataColumn) {
        m_dataColumn = column;
        m_pieces = PieceState{};
    }
    SQLSMALLINT scale = static_cast<SQLSMALLINT>(
        described.type.type == AccessType::Currency ? 4 : described.type.scale);
    if (cType == SQL_ARD_TYPE) {
        const DescriptorRecord* record = m_appRow->FindRecord(static_cast<SQLSMALLINT>(column));
        cType = record != nullptr ? record->cType : SQL_C_DEFAULT;
        if (record != nullptr && record->scale != 0) {
            scale = record->scale;
        }
    }
    ConversionTarget target{cType, data, bufferLength, indicator, indicator, scale};
    return ValueConversion::Convert(m_result->Value(column - 1u), described.type, target, &m_pieces,
                                    Diag());
}

void Statement::CloseCursor() {
    m_result.reset();
    m_onRow = false;
    m_rowsFetched = 0;
    m_dataColumn = 0;
    m_pieces = PieceState{};
}

SQLRETURN Statement::MoreResults() {
    // Every statement has one result at most.
    CloseCursor();
    return SQL_NO_DATA;
}

void Statement::Cancel() {
    m_connection.Guard().Cancel(this);
}

Descriptor& Statement::DescriptorFor(SQLINTEGER attribute) const {
    switch (attribute) {
        case SQL_ATTR_APP_ROW_DESC:
            return *m_appRow;
        case SQL_ATTR_IMP_ROW_DESC:
            return *m_impRow;
        case SQL_ATTR_APP_PARAM_DESC:
            return *m_appParameter;
        default:
            return *m_impParameter;
    }
}

SQLRETURN Statement::SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
    const SQLULEN number = Number(value);
    switch (attribute) {
        case SQL_ATTR_APP_ROW_DESC:
        case SQL_ATTR_APP_PARAM_DESC:
            if (value != nullptr && value != &DescriptorFor(attribute)) {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: descriptors of the "
                                  "application's own");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_IMP_ROW_DESC:
        case SQL_ATTR_IMP_PARAM_DESC:
            throw DriverError("HY017",
                              "Invalid use of an automatically allocated descriptor handle");
        case SQL_ATTR_ROW_ARRAY_SIZE:
        case SQL_ROWSET_SIZE:
            m_appRow->SetField(0, SQL_DESC_ARRAY_SIZE, value);
            return SQL_SUCCESS;
        case SQL_ATTR_ROW_BIND_TYPE:
            m_appRow->bindType = number;
            return SQL_SUCCESS;
        case SQL_ATTR_ROW_BIND_OFFSET_PTR:
            m_appRow->bindOffset = static_cast<SQLLEN*>(value);
            return SQL_SUCCESS;
        case SQL_ATTR_ROW_STATUS_PTR:
            m_impRow->arrayStatus = static_cast<SQLUSMALLINT*>(value);
            return SQL_SUCCESS;
        case SQL_ATTR_ROWS_FETCHED_PTR:
            m_impRow->rowsProcessed = static_cast<SQLULEN*>(value);
            return SQL_SUCCESS;
        case SQL_ATTR_CURSOR_TYPE:
            return number == SQL_CURSOR_FORWARD_ONLY
                       ? SQL_SUCCESS
                       : Changed(Diag(), "the cursor is forward-only");
        case SQL_ATTR_CONCURRENCY:
            return number == SQL_CONCUR_READ_ONLY ? SQL_SUCCESS
                                                  : Changed(Diag(), "the cursor is read-only");
        case SQL_ATTR_CURSOR_SCROLLABLE:
            if (number != SQL_NONSCROLLABLE) {
                throw DriverError("HYC00", "Optional feature not implemented: scrollable cursors");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_CURSOR_SENSITIVITY:
            return number == SQL_UNSPECIFIED || number == SQL_INSENSITIVE
                       ? SQL_SUCCESS
                       : Changed(Diag(), "the file does not change under the cursor");
        case SQL_ATTR_SIMULATE_CURSOR:
        case SQL_ATTR_KEYSET_SIZE:
            return SQL_SUCCESS;
        case SQL_ATTR_USE_BOOKMARKS:
            if (number != SQL_UB_OFF) {
                throw DriverError("HYC00", "Optional feature not implemented: bookmarks");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_ASYNC_ENABLE:
            if (number != SQL_ASYNC_ENABLE_OFF) {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: asynchronous execution");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_ENABLE_AUTO_IPD:
            if (number != SQL_FALSE) {
                throw DriverError("HYC00", "Optional feature not implemented: parameters");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_MAX_ROWS:
            m_maxRows = number;
            return SQL_SUCCESS;
        case SQL_ATTR_QUERY_TIMEOUT:
            m_queryTimeout = number;
            return SQL_SUCCESS;
        case SQL_ATTR_MAX_LENGTH:
            m_maxLength = number;
            return SQL_SUCCESS;
        case SQL_ATTR_NOSCAN:
            m_noScan = number;
            return SQL_SUCCESS;
        case SQL_ATTR_METADATA_ID:
            m_metadataId = number;
            return SQL_SUCCESS;
        case SQL_ATTR_RETRIEVE_DATA:
            if (number != SQL_RD_ON) {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: fetching without data");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_PARAMSET_SIZE:
        case SQL_ATTR_PARAM_BIND_TYPE:
        case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
        case SQL_ATTR_PARAM_OPERATION_PTR:
        case SQL_ATTR_PARAM_STATUS_PTR:
        case SQL_ATTR_PARAMS_PROCESSED_PTR:
        case SQL_ATTR_ROW_OPERATION_PTR:
            m_kept[attribute] = value;
            return SQL_SUCCESS;
        default:
            throw DriverError("HY092", "Invalid attribute identifier " + std::to_string(attribute));
    }
}

void Statement::GetAttribute(SQLINTEGER attribute, SQLPOINTER value) const {
    switch (attribute) {
        case SQL_ATTR_APP_ROW_DESC:
        case SQL_ATTR_IMP_ROW_DESC:
        case SQL_ATTR_APP_PARAM_DESC:
        case SQL_ATTR_IMP_PARAM_DESC:
            Store<SQLHDESC>(value, &DescriptorFor(attribute));
            return;
        case SQL_ATTR_ROW_ARRAY_SIZE:
        case SQL_ROWSET_SIZE:
            Store(value, m_appRow->arraySize);
            return;
        case SQL_ATTR_ROW_BIND_TYPE:
            Store(value, m_appRow->bindType);
            return;
        case SQL_ATTR_ROW_BIND_OFFSET_PTR:
            Store(value, m_appRow->bindOffset);
            return;
        case SQL_ATTR_ROW_STATUS_PTR:
            Store(value, m_impRow->arrayStatus);
            return;
        case SQL_ATTR_ROWS_FETCHED_PTR:
            Store(value, m_impRow->rowsProcessed);
            return;
        case SQL_ATTR_CURSOR_TYPE:
            Store<SQLULEN>(value, SQL_CURSOR_FORWARD_ONLY);
            return;
        case SQL_ATTR_CONCURRENCY:
            Store<SQLULEN>(value, SQL_CONCUR_READ_ONLY);
            return;
        case SQL_ATTR_CURSOR_SCROLLABLE:
            Store<SQLULEN>(value, SQL_NONSCROLLABLE);
            return;
        case SQL_ATTR_CURSOR_SENSITIVITY:
            Store<SQLULEN>(value, SQL_INSENSITIVE);
            return;
        case SQL_ATTR_SIMULATE_CURSOR:
            Store<SQLULEN>(value, SQL_SC_UNIQUE);
            return;
        case SQL_ATTR_KEYSET_SIZE:
            Store<SQLULEN>(value, 0);
            return;
        case SQL_ATTR_USE_BOOKMARKS:
            Store<SQLULEN>(value, SQL_UB_OFF);
            return;
        case SQL_ATTR_ASYNC_ENABLE:
            Store<SQLULEN>(value, SQL_ASYNC_ENABLE_OFF);
            return;
        case SQL_ATTR_ENABLE_AUTO_IPD:
            Store<SQLULEN>(value, SQL_FALSE);
            return;
        case SQL_ATTR_MAX_ROWS:
            Store(value, m_maxRows);
            return;
        case SQL_ATTR_QUERY_TIMEOUT:
            Store(value, m_queryTimeout);
            return;
        case SQL_ATTR_MAX_LENGTH:
            Store(value, m_maxLength);
            return;
        case SQL_ATTR_NOSCAN:
            Store(value, m_noScan);
            return;
        case SQL_ATTR_METADATA_ID:
            Store(value, m_metadataId);
            return;
        case SQL_ATTR_RETRIEVE_DATA:
            Store(value, m_retrieveData);
            return;
        case SQL_ATTR_ROW_NUMBER:
            if (!m_onRow) {
                throw DriverError("24000", "Invalid cursor state: no row has been fetched");
            }
            Store<SQLULEN>(value, m_rowsFetched);
            return;
        case SQL_ATTR_PARAMSET_SIZE: {
            const auto found = m_kept.find(attribute);
            Store<SQLULEN>(value, found == m_kept.end() ? 1 : Number(found->second));
            return;
        }
        case SQL_ATTR_PARAM_BIND_TYPE:
        case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
        case SQL_ATTR_PARAM_OPERATION_PTR:
        case SQL_ATTR_PARAM_STATUS_PTR:
        case SQL_ATTR_PARAMS_PROCESSED_PTR:
        case SQL_ATTR_ROW_OPERATION_PTR: {
            const auto found = m_kept.find(attribute);
            Store<SQLPOINTER>(value, found == m_kept.end() ? nullptr : found->second);
            return;
        }
        default:
            throw DriverError("HY092", "Invalid attribute identifier " + std::to_string(attribute));
    }
}

}  // namespace quillmar::driver
