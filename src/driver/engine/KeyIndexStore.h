#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/engine/AccessFile.h"
#include "driver/engine/SqliteHandles.h"

namespace quillmar::driver {

// Answers "which rows of this table hold this value in this column" from an index of its own:
// the first question about a table and column copies each row's (key, position) once into a
// private SQLite database in the temporary folder, with an index on the key; later questions
// are index lookups. Text keys compare as Access compares text (the ACCESSTEXT collation), so
// that the answer holds every row the query's own comparison can accept.
class KeyIndexStore {
  public:
    KeyIndexStore(const AccessFile& file, std::string databasePath, std::string vfsName);

    // The positions (TableRowReader::Position) of the rows whose `column` equals `key`, in the
    // file's order. Throws DriverError.
    std::vector<std::int64_t> Find(int catalogIndex, int column, bool textKey, sqlite3_value* key);

  private:
    sqlite3* Database();
    sqlite3_stmt* Lookup(int catalogIndex, int column, bool textKey);
    void Build(const std::string& table, int catalogIndex, int column, bool textKey);
    [[noreturn]] void Fail(const std::string& doing) const;

    const AccessFile& m_file;
    std::string m_path;
    std::string m_vfs;
    SqlitePtr m_db;
    std::map<std::pair<int, int>, StatementPtr> m_lookups;
};

}  // namespace quillmar::driver
