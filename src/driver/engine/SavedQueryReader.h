#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "driver/engine/AccessFile.h"
#include "driver/engine/QueryDefinitionRow.h"

namespace quillmar::driver {

// The definitions of a file's saved queries, read from MSysQueries with the bounded row reader
// (libmdb's own readers can loop for ever on a damaged file): each query's rows in the file's
// order, found by the query's MSysObjects Id.
class SavedQueryReader {
  public:
    static constexpr const char* kTableName = "MSysQueries";

    // A file without MSysQueries has no saved queries. Throws DriverError when the table is
    // damaged.
    explicit SavedQueryReader(const AccessFile& file);

    // The rows of the query with MSysObjects Id `objectId`; empty when it has none.
    const std::vector<QueryDefinitionRow>& Rows(std::int32_t objectId) const;

  private:
    std::map<std::int32_t, std::vector<QueryDefinitionRow>> m_rows;
};

}  // namespace quillmar::driver
