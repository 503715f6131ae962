#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include "driver/odbc/Descriptor.h"

namespace quillmar::driver {

// Binds the application's parameter values (SQLBindParameter) to a statement's ?n as SQLite holds
// Access values (AccessColumnType.h): numbers as they are, Yes/No as -1 or 0, dates as OLE dates,
// texts as UTF-8 (or as the number they write, for a numeric SQL type), binary values as blobs,
// and SQL_NULL_DATA as NULL.
class ParameterConversion {
  public:
    // Binds parameter `number` from its application record and the SQL type the application gave
    // it (for SQL_C_DEFAULT). `bindOffset` is the parameter descriptor's SQL_DESC_BIND_OFFSET_PTR.
    // Throws DriverError: HYC00 for values sent at execution, 07006 for a C type it cannot read,
    // 22008 for a date out of Access's range, 22018 for a text given for a number that is none,
    // HY090 for a negative length.
    static void Bind(sqlite3_stmt* statement, int number, const DescriptorRecord& record,
                     SQLSMALLINT sqlType, const SQLLEN* bindOffset);

    // The C type SQL_C_DEFAULT stands for with a parameter of this SQL type.
    static SQLSMALLINT DefaultCType(SQLSMALLINT sqlType);
};

}  // namespace quillmar::driver
