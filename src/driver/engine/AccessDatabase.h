#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/SchemaLookup.h"

struct sqlite3;

namespace quillmar::driver {

struct IndexInfo {
    std::string name;
    bool unique = false;
    bool primaryKey = false;
    std::vector<std::string> columns;  // in key order
};

struct TableInfo {
    std::string name;
    bool isQuery = false;   // a saved select query (listed as VIEW)
    bool isSystem = false;  // MSys* and the like
    std::vector<SchemaColumn> columns;
    std::vector<IndexInfo> indexes;
};

// One open Access file: libmdb reads it read-only; an in-memory SQLite connection holds a virtual
// table for every table of the file and a view for every saved select query (translated from the
// file's own query definitions), with the Access functions registered. Nothing is copied at open;
// rows are read from the file as SQLite asks for them.
class AccessDatabase {
  public:
    // Throws DriverError 08001 naming the path and the reason (missing, unreadable, empty, not an
    // Access file, damaged).
    static std::unique_ptr<AccessDatabase> Open(const std::string& path);
    virtual ~AccessDatabase() = default;

    virtual sqlite3* Sql() = 0;
    virtual const SchemaLookup& Schema() const = 0;
    // Every table of the file, system tables included, and every saved select query that
    // translates (one that does not is left out, as from Schema()), in the file's order.
    virtual const std::vector<TableInfo>& Tables() const = 0;
    virtual const std::string& Path() const = 0;

    // Marks one step of a statement on Sql() (one sqlite3_step) while it lives: the cursors that
    // start in it check the file for changes once between them rather than once each.
    class StepScope {
      public:
        explicit StepScope(AccessDatabase& database) : m_database(database) {
            m_database.BeginStep();
        }
        ~StepScope() { m_database.EndStep(); }
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;

      private:
        AccessDatabase& m_database;
    };

  protected:
    virtual void BeginStep() = 0;
    virtual void EndStep() = 0;
};

}  // namespace quillmar::driver
