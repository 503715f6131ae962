#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/engine/AccessDatabase.h"
#include "driver/engine/AccessFile.h"
#include "driver/engine/AccessVirtualTable.h"
#include "driver/engine/DatabaseSchema.h"
#include "driver/engine/KeyIndexStore.h"
#include "driver/engine/SqliteHandles.h"
#include "driver/engine/TempFileVfs.h"
#include "driver/engine/TemporaryFolder.h"

namespace quillmar::driver {

// AccessDatabase over one file: its temporary folder (SQLite's temporary files, the key
// indexes), the file through libmdb, and an in-memory SQLite connection holding a virtual table
// for each table and, once asked for, a view for each saved select query.
class FileDatabase : public AccessDatabase {
  public:
    // Throws DriverError (08001 for a file that cannot be opened).
    explicit FileDatabase(const std::string& path);

    sqlite3* Sql() override { return m_db.get(); }
    const SchemaLookup& Schema() const override { return *m_schema; }
    const std::vector<TableInfo>& Tables() const override;
    const std::string& Path() const override { return m_file.Path(); }

  protected:
    void BeginStep() override { m_file.BeginStep(); }
    void EndStep() override { m_file.EndStep(); }

  private:
    void ReadTables(std::vector<std::string>& querySql);
    std::map<unsigned, std::string> ReadSelectQueries() const;
    void OpenConnection();

    // In this order: each is made from those before it and destroyed before them.
    TemporaryFolder m_folder;
    TempFileVfs m_vfs;
    AccessFile m_file;
    KeyIndexStore m_keys;
    VirtualTableSource m_source;
    std::vector<TableInfo> m_tables;
    SqlitePtr m_db;
    std::unique_ptr<DatabaseSchema> m_schema;
};

}  // namespace quillmar::driver
