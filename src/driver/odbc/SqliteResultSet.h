#pragma once

#include <functional>
#include <memory>

#include "driver/engine/AccessDatabase.h"
#include "driver/odbc/QueryGuard.h"
#include "driver/odbc/ResultSet.h"
#include "driver/odbc/StatementCache.h"

namespace quillmar::driver {

// A translated statement running on the file's SQLite connection, each step marked as one for the
// file's change check (AccessDatabase::StepScope). The first step runs when it is made, so that an
// error shows at SQLExecute; a column whose kind the translator could not tell takes it from the
// first row's value. Its compiled statement comes from the connection's cache when one of the same
// SQL is free there, and goes back to it at the end.
class SqliteResultSet : public ResultSet {
  public:
    // `bindParameters` binds the statement's ?n before its first step.
    SqliteResultSet(AccessDatabase& database, SharedTranslation translation, QueryGuard& guard,
                    StatementCache& cache,
                    const std::function<void(sqlite3_stmt*)>& bindParameters);
    ~SqliteResultSet() override;
    SqliteResultSet(const SqliteResultSet&) = delete;
    SqliteResultSet& operator=(const SqliteResultSet&) = delete;

    const std::vector<ResultColumn>& Columns() const override { return *m_columns; }
    bool Next() override;
    CellValue Value(std::size_t column) const override;
    void End() override;

    // A SQLite failure as the driver reports it: its SQLSTATE by the cause, SQLite's message.
    static DriverError ErrorOf(sqlite3* database, int code, const QueryGuard& guard);

  private:
    bool Step();
    void ResolveUnknownTypes();

    AccessDatabase& m_database;
    QueryGuard& m_guard;
    StatementCache& m_cache;
    SharedTranslation m_translation;
    StatementPtr m_statement;
    // The translation's columns, or their copy with the kinds it could not tell resolved.
    const std::vector<ResultColumn>* m_columns;
    std::vector<ResultColumn> m_resolvedColumns;
    bool m_firstRowPending = false;
    bool m_hasRow = false;
    bool m_done = false;
};

}  // namespace quillmar::driver
