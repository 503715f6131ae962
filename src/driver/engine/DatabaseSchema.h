#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/SchemaLookup.h"
#include "driver/engine/AccessDatabase.h"

namespace quillmar::driver {

// The tables and saved queries of an open file, found by name as Access finds them (without
// regard to case, over all of Unicode). A saved query is translated, and made a view of the
// connection, when it is first asked for. A query that does not translate, or that refers to
// itself directly or through others, is left out: it is not found and not listed.
class DatabaseSchema : public SchemaLookup {
  public:
    // `tables` and `db` must outlive the schema; `querySql[i]` is the Access SQL of tables[i]
    // when that is a saved query.
    DatabaseSchema(std::vector<TableInfo>& tables, std::vector<std::string> querySql, sqlite3* db);

    // nullptr also for a saved query that does not translate.
    const SchemaObject* Find(std::string_view name) const override;
    // Every table, and every saved query that translates with its columns, in their order.
    const std::vector<TableInfo>& Available() const;

    // Access's comparison of names: case folded and composed.
    static std::string Fold(std::string_view name);

  private:
    const SchemaObject* Resolve(std::size_t index) const;
    void CreateView(std::size_t index) const;

    std::vector<TableInfo>& m_tables;
    std::vector<std::string> m_querySql;
    sqlite3* m_db;
    std::map<std::string, std::size_t> m_byName;
    mutable std::vector<std::unique_ptr<SchemaObject>> m_objects;
    mutable std::vector<bool> m_translating;
    mutable std::vector<bool> m_failed;
    mutable std::optional<std::vector<TableInfo>> m_available;
};

}  // namespace quillmar::driver
