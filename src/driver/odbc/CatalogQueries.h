#pragma once

#include <sql.h>

#include <memory>
#include <optional>
#include <string>

#include "driver/engine/AccessDatabase.h"
#include "driver/odbc/TableResultSet.h"

namespace quillmar::driver {

// The catalog functions' answers, built in memory from the file's tables, saved queries and
// indexes, with the columns ODBC defines for each. An argument left out is nullopt. Access files
// have no catalogs or schemas: their columns are NULL, and only an empty name or a pattern that
// matches anything selects the objects.
class CatalogQueries {
  public:
    static std::unique_ptr<TableResultSet> Tables(const AccessDatabase& database,
                                                  const std::optional<std::string>& catalog,
                                                  const std::optional<std::string>& schema,
                                                  const std::optional<std::string>& table,
                                                  const std::optional<std::string>& types);
    static std::unique_ptr<TableResultSet> Columns(const AccessDatabase& database,
                                                   const std::optional<std::string>& catalog,
                                                   const std::optional<std::string>& schema,
                                                   const std::optional<std::string>& table,
                                                   const std::optional<std::string>& column);
    static std::unique_ptr<TableResultSet> PrimaryKeys(const AccessDatabase& database,
                                                       const std::optional<std::string>& catalog,
                                                       const std::optional<std::string>& schema,
                                                       const std::optional<std::string>& table);
    static std::unique_ptr<TableResultSet> Statistics(const AccessDatabase& database,
                                                      const std::optional<std::string>& catalog,
                                                      const std::optional<std::string>& schema,
                                                      const std::optional<std::string>& table,
                                                      SQLUSMALLINT unique);
    static std::unique_ptr<TableResultSet> SpecialColumns();
    static std::unique_ptr<TableResultSet> TypeInfo(SQLSMALLINT dataType);
};

}  // namespace quillmar::driver
