#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "driver/odbc/AttributeValue.h"

namespace quillmar::driver {

// What SQLGetInfo and SQLGetFunctions answer: a read-only, forward-only driver for Access files,
// without transactions, catalogs or schemas, whose identifiers are quoted with "`".
class DriverInfo {
  public:
    static constexpr const char* kDriverVersion = "01.00.0000";

    // `databasePath` and `dataSource` name the open file and the data source, if any. Throws
    // DriverError HY096 for an item the driver does not know.
    static AttributeValue Get(SQLUSMALLINT infoType, const std::string& databasePath,
                              const std::string& dataSource);
    static bool Implements(SQLUSMALLINT function);
    // SQLGetFunctions with SQL_API_ALL_FUNCTIONS (100 flags) or SQL_API_ODBC3_ALL_FUNCTIONS (a
    // bitmap of SQL_API_ODBC3_ALL_FUNCTIONS_SIZE words).
    static void FillAll(SQLUSMALLINT which, SQLUSMALLINT* supported);
};

}  // namespace quillmar::driver
