#include "driver/odbc/SqliteResultSet.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "driver/odbc/SqlTypeMapping.h"

namespace quillmar::driver {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

SqliteResultSet::SqliteResultSet(AccessDatabase& database, SharedTranslation translation,
                                 QueryGuard& guard, StatementCache& cache,
                                 const std::function<void(sqlite3_stmt*)>& bindParameters)
    : m_database(database),
      m_guard(guard),
      m_cache(cache),
      m_translation(std::move(translation)),
      m_statement(cache.Take(m_translation->sql)),
      m_columns(&m_translation->columns) {
    m_guard.Start();
    if (!m_statement) {
        const std::string& sql = m_translation->sql;
        sqlite3_stmt* prepared = nullptr;
        const int code = sqlite3_prepare_v2(m_database.Sql(), sql.c_str(),
                                            static_cast<int>(sql.size()), &prepared, nullptr);
        m_statement.reset(prepared);
        if (code != SQLITE_OK) {
            throw ErrorOf(m_database.Sql(), code, m_guard);
        }
    }
    if (m_statement == nullptr) {
        throw DriverError("42000", "The statement is empty");
    }
    // The translator names every result column; a statement SQLite reads otherwise is a fault
    // that would misplace every value, so it is refused rather than fetched.
    if (static_cast<std::size_t>(sqlite3_column_count(m_statement.get())) != m_columns->size()) {
        throw DriverError("HY000", "The translated statement has " +
                                       std::to_string(sqlite3_column_count(m_statement.get())) +
                                       " columns where " + std::to_string(m_columns->size()) +
                                       " were expected");
    }
    if (bindParameters) {
        bindParameters(m_statement.get());
    }
    m_firstRowPending = Step();
    ResolveUnknownTypes();
}

SqliteResultSet::~SqliteResultSet() {
    m_cache.Keep(m_translation, std::move(m_statement));
}

bool SqliteResultSet::Step() {
    if (m_done) {
        return false;
    }
    m_guard.Start();
    const AccessDatabase::StepScope step(m_database);
    const int code = sqlite3_step(m_statement.get());
    if (code == SQLITE_ROW) {
        return true;
    }
    m_done = true;
    if (code == SQLITE_DONE) {
        return false;
    }
    throw ErrorOf(m_database.Sql(), code, m_guard);
}

void SqliteResultSet::ResolveUnknownTypes() {
    const auto unknown = [](const ResultColumn& column) {
        return column.type.type == AccessType::Unknown;
    };
    if (std::none_of(m_columns->begin(), m_columns->end(), unknown)) {
        return;
    }
    m_resolvedColumns = *m_columns;
    m_columns = &m_resolvedColumns;
    for (std::size_t i = 0; i < m_resolvedColumns.size(); ++i) {
        ColumnType& type = m_resolvedColumns[i].type;
        if (type.type != AccessType::Unknown) {
            continue;
        }
        const int storage = m_firstRowPending
                                ? sqlite3_column_type(m_statement.get(), static_cast<int>(i))
                                : SQLITE_NULL;
        switch (storage) {
            case SQLITE_INTEGER:
                type.type = AccessType::Long;
                break;
            case SQLITE_FLOAT:
                type.type = AccessType::Double;
                break;
            case SQLITE_BLOB:
                type.type = AccessType::Binary;
                break;
            default:
                type.type = AccessType::Text;
                type.size = SqlTypeMapping::kUnknownTextSize;
                break;
        }
    }
}

bool SqliteResultSet::Next() {
    if (m_firstRowPending) {
        m_firstRowPending = false;
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    m_hasRow = Step();
    return m_hasRow;
}

void SqliteResultSet::End() {
    m_firstRowPending = false;
    m_done = true;
}

CellValue SqliteResultSet::Value(std::size_t column) const {
    CellValue value;
    if (!m_hasRow || column >= m_columns->size()) {
        return value;
    }
    // The row's value itself, read with the value interfaces: one call into the statement rather
    // than one for its type and another for its content (the connection has no mutex to take).
    sqlite3_value* held = sqlite3_column_value(m_statement.get(), static_cast<int>(column));
    switch (sqlite3_value_type(held)) {
        case SQLITE_INTEGER:
            value.storage = CellValue::Storage::Integer;
            value.integer = sqlite3_value_int64(held);
            break;
        case SQLITE_FLOAT:
            value.storage = CellValue::Storage::Real;
            value.real = sqlite3_value_double(held);
            break;
        case SQLITE_TEXT: {
            value.storage = CellValue::Storage::Text;
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(held));
            value.bytes = std::string_view(text != nullptr ? text : "",
                                           static_cast<std::size_t>(sqlite3_value_bytes(held)));
            break;
        }
        case SQLITE_BLOB: {
            value.storage = CellValue::Storage::Blob;
            const auto* blob = static_cast<const char*>(sqlite3_value_blob(held));
            value.bytes = std::string_view(blob != nullptr ? blob : "",
                                           static_cast<std::size_t>(sqlite3_value_bytes(held)));
            break;
        }
        default:
            break;
    }
    return value;
}

DriverError SqliteResultSet::ErrorOf(sqlite3* database, int code, const QueryGuard& guard) {
    const int primary = code & 0xFF;
    if (primary == SQLITE_INTERRUPT) {
        return guard.StoppedError();
    }
    const std::string message = sqlite3_errmsg(database);
    if (primary == SQLITE_NOMEM) {
        return DriverError("HY001", "Out of memory: " + message);
    }
    if (Contains(message, "Division by zero") || Contains(message, "division by zero")) {
        return DriverError("22012", message);
    }
    if (Contains(message, "Data type mismatch") || Contains(message, "type mismatch")) {
        return DriverError("22018", message);
    }
    if (Contains(message, "no such table")) {
        return DriverError("42S02", message);
    }
    if (Contains(message, "no such column")) {
        return DriverError("42S22", message);
    }
    if (Contains(message, "syntax error") || message.rfind("near \"", 0) == 0) {
        return DriverError("42000", message);
    }
    return DriverError("HY000", message);
}

}  // namespace quillmar::driver
