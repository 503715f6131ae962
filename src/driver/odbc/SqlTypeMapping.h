#pragma once

#include <sql.h>
#include <sqlext.h>

#include "driver/AccessColumnType.h"

namespace quillmar::driver {

// How a kind of Access value is described to ODBC: what Access's own driver reports for each
// type (SQLDescribeCol, SQLColAttribute, SQLColumns, SQLGetTypeInfo).
struct SqlTypeDescription {
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 0;  // digits for numbers, characters for text, bytes for binary
    SQLSMALLINT decimalDigits = 0;
    SQLLEN octetLength = 0;  // bytes of the value in its default C type
    SQLLEN displaySize = 0;  // characters the value's text may need
    SQLSMALLINT radix = 0;   // 10 for numbers, 0 otherwise
    bool isUnsigned = false;
    bool caseSensitive = false;
    const char* typeName = "VARCHAR";  // the Access data type name
    SQLSMALLINT defaultCType = SQL_C_WCHAR;
};

class SqlTypeMapping {
  public:
    // The length a text or binary column reports when the file does not tell it.
    static constexpr std::int32_t kUnknownTextSize = 255;
    static constexpr std::int32_t kUnknownBinarySize = 510;
    // The size of memos and OLE objects (Access's 1 GB limit, in characters).
    static constexpr SQLULEN kLongSize = 1073741823;

    static SqlTypeDescription Describe(const ColumnType& type);
    // The date/time subcode that goes with a concise type (SQL_DESC_DATETIME_INTERVAL_CODE).
    static SQLSMALLINT DateTimeSubcode(SQLSMALLINT sqlType);
    // The verbose type (SQL_DESC_TYPE) of a concise one: SQL_DATETIME for the date types.
    static SQLSMALLINT VerboseType(SQLSMALLINT sqlType);
};

}  // namespace quillmar::driver
