#pragma once

#include <memory>

#include "driver/odbc/QueryGuard.h"
#include "driver/odbc/ResultSet.h"

namespace quillmar::driver {

// A translated statement running on the file's SQLite connection. The first step runs when it is
// made, so that an error shows at SQLExecute; a column whose kind the translator could not tell
// takes it from the first row's value.
class SqliteResultSet : public ResultSet {
  public:
    SqliteResultSet(sqlite3* database, TranslatedStatement statement, QueryGuard& guard);

    const std::vector<ResultColumn>& Columns() const override { return m_columns; }
    bool Next() override;
    CellValue Value(std::size_t column) const override;

    // A SQLite failure as the driver reports it: its SQLSTATE by the cause, SQLite's message.
    static DriverError ErrorOf(sqlite3* database, int code, const QueryGuard& guard);

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    bool Step();
    void ResolveUnknownTypes();

    sqlite3* m_database;
    QueryGuard& m_guard;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    std::vector<ResultColumn> m_columns;
    bool m_firstRowPending = false;
    bool m_hasRow = false;
    bool m_done = false;
};

}  // namespace quillmar::driver
