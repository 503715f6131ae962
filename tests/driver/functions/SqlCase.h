#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quillmar::driver {

// A value a test expects from SQL, its storage class included: Null, an integer, a real, a text,
// or an error whose message contains the given text.
struct SqlNull {};
struct SqlError {
    std::string messagePart;
};
using SqlValue = std::variant<SqlNull, std::int64_t, double, std::string, SqlError>;

// One row of a table of cases: a SQL expression and what it must give.
struct SqlCase {
    const char* expression;
    SqlValue expected;
};

std::ostream& operator<<(std::ostream& out, const SqlCase& sqlCase);

// An in-memory SQLite connection with the Access functions registered.
class SqlConnection {
  public:
    SqlConnection();
    sqlite3* Handle() const { return m_db.get(); }
    // The value of `SELECT <expression>`, or the error it fails with.
    SqlValue Evaluate(const std::string& expression) const;
    // Every row of the first column of a query.
    std::vector<SqlValue> Column(const std::string& query) const;
    void Execute(const std::string& statements) const;

  private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

// Whether `actual` is `expected`: the same storage class, reals equal to 1e-12 relative.
bool SameValue(const SqlValue& actual, const SqlValue& expected);
std::string Describe(const SqlValue& value);

// Checks every case of a table on one connection, naming each failing expression.
void ExpectCases(const SqlConnection& connection, const std::vector<SqlCase>& cases);

}  // namespace quillmar::driver
