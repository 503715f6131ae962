#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/driver/acceptance/ResultTable.h"

struct sqlite3;

// A SQLite copy of tables of an Access file, made with the MDB Tools command line alone
// (`mdb-schema <file> sqlite` for the tables, mdb-export for the rows), so that what a query
// answers on it is known without the driver under test. Dates are held as text
// "yyyy-mm-dd hh:mm:ss" (they compare and sort as dates, and SQLite's date functions read them),
// currency as REAL, Yes/No as 1 or 0, a Single as the double its float value is (as Access
// widens it in expressions), binary values as blobs.
class AccessCopyInSqlite {
  public:
    // Copies the named tables (every user table when none is named) into the SQLite database at
    // sqlitePath (":memory:" for one in memory). Throws std::runtime_error on failure.
    AccessCopyInSqlite(const std::string& accessFile, const std::string& sqlitePath,
                       std::vector<std::string> tables = {});
    ~AccessCopyInSqlite();
    AccessCopyInSqlite(const AccessCopyInSqlite&) = delete;
    AccessCopyInSqlite& operator=(const AccessCopyInSqlite&) = delete;

    // Runs statements that answer no rows (an index, a pragma).
    void Execute(const std::string& sql);
    // Runs a query and answers its rows in canonical text, each value in the terms of the
    // driver's result column at its place (CanonicalText.h). Throws when the query fails or its
    // columns are not as many as those given.
    std::vector<CanonicalRow> Query(const std::string& sql,
                                    const std::vector<ResultColumn>& columns) const;

  private:
    void CopyTable(const std::string& accessFile, const std::string& table);

    struct Close {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Close> m_db;
};
