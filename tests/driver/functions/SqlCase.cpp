#include "SqlCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "driver/functions/AccessFunctions.h"

namespace quillmar::driver {

namespace {

SqlValue ValueOf(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return std::string(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        case SQLITE_NULL:
            return SqlNull{};
        default:
            return SqlError{"blob"};
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const SqlCase& sqlCase) {
    return out << sqlCase.expression << " -> " << Describe(sqlCase.expected);
}

SqlConnection::SqlConnection() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open an in-memory database");
    }
    m_db.reset(db);
    RegisterAccessFunctions(db);
}

std::vector<SqlValue> SqlConnection::Column(const std::string& query) const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), query.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        return {SqlError{sqlite3_errmsg(m_db.get())}};
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    std::vector<SqlValue> values;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        values.push_back(ValueOf(raw, 0));
    }
    if (rc != SQLITE_DONE) {
        return {SqlError{sqlite3_errmsg(m_db.get())}};
    }
    return values;
}

SqlValue SqlConnection::Evaluate(const std::string& expression) const {
    const std::vector<SqlValue> values = Column("SELECT " + expression);
    if (values.size() != 1) {
        return SqlError{"not one row"};
    }
    return values.front();
}

void SqlConnection::Execute(const std::string& statements) const {
    char* error = nullptr;
    if (sqlite3_exec(m_db.get(), statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

bool SameValue(const SqlValue& actual, const SqlValue& expected) {
    if (actual.index() != expected.index()) {
        return false;
    }
    if (const auto* real = std::get_if<double>(&expected)) {
        const double value = std::get<double>(actual);
        return value == *real || std::fabs(value - *real) <= 1e-12 * std::fabs(*real);
    }
    if (const auto* error = std::get_if<SqlError>(&expected)) {
        return std::get<SqlError>(actual).messagePart.find(error->messagePart) != std::string::npos;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&expected)) {
        return std::get<std::int64_t>(actual) == *integer;
    }
    if (const auto* text = std::get_if<std::string>(&expected)) {
        return std::get<std::string>(actual) == *text;
    }
    return true;
}

std::string Describe(const SqlValue& value) {
    std::ostringstream out;
    out.precision(17);
    if (std::holds_alternative<SqlNull>(value)) {
        out << "Null";
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        out << "integer " << *integer;
    } else if (const auto* real = std::get_if<double>(&value)) {
        out << "real " << *real;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        out << "text \"" << *text << "\"";
    } else {
        out << "error \"" << std::get<SqlError>(value).messagePart << "\"";
    }
    return out.str();
}

void ExpectCases(const SqlConnection& connection, const std::vector<SqlCase>& cases) {
    for (const SqlCase& sqlCase : cases) {
        const SqlValue actual = connection.Evaluate(sqlCase.expression);
        EXPECT_TRUE(SameValue(actual, sqlCase.expected))
            << sqlCase.expression << "\n  expected " << Describe(sqlCase.expected) << "\n  got "
            << Describe(actual);
    }
}

}  // namespace quillmar::driver
