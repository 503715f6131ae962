#pragma once

#include "db/Odbc.h"

#include <cstddef>
#include <string>

// The fastest honest bare fetch: the statement on a forward-only cursor, every column bound with
// SQLBindCol in its natural C type to a row array of 256 rows (a text to its column's size or
// display size and a terminator), one SQLFetch a block. A driver that takes no row array is read
// through the same bindings one row a fetch.
struct BlockFetchResult {
    long rows = 0;
    // Each value's bytes as the recordset keeps it: 4 for an integer, 8 for a double, 16 for a
    // timestamp, a text's length; nothing for NULL.
    std::size_t valueBytes = 0;
    std::size_t rowsPerFetch = 0;
};

BlockFetchResult BlockFetchLoop(SQLHDBC connection, const std::string& sql);
