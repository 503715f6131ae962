#include "driver/odbc/SqlTypeMapping.h"

namespace quillmar::driver {

SqlTypeDescription SqlTypeMapping::Describe(const ColumnType& type) {
    SqlTypeDescription d;
    switch (type.type) {
        case AccessType::Boolean:
            d = {SQL_BIT, 1, 0, 1, 1, 0, true, false, "BIT", SQL_C_BIT};
            break;
        case AccessType::Byte:
            d = {SQL_TINYINT, 3, 0, 1, 3, 10, true, false, "BYTE", SQL_C_UTINYINT};
            break;
        case AccessType::Integer:
            d = {SQL_SMALLINT, 5, 0, 2, 6, 10, false, false, "SMALLINT", SQL_C_SSHORT};
            break;
        case AccessType::Long:
            d = {SQL_INTEGER, 10,    0,
                 4,           11,    10,
                 false,       false, type.autoNumber ? "COUNTER" : "INTEGER",
                 SQL_C_SLONG};
            break;
        case AccessType::Currency:
            d = {SQL_NUMERIC, 19, 4, 21, 21, 10, false, false, "CURRENCY", SQL_C_CHAR};
            break;
        case AccessType::Single:
            d = {SQL_REAL, 7, 0, 4, 14, 10, false, false, "REAL", SQL_C_FLOAT};
            break;
        case AccessType::Double:
            d = {SQL_DOUBLE, 15, 0, 8, 24, 10, false, false, "DOUBLE", SQL_C_DOUBLE};
            break;
        case AccessType::Numeric: {
            const auto precision = static_cast<SQLULEN>(type.precision > 0 ? type.precision : 18);
            const auto scale = static_cast<SQLSMALLINT>(type.scale);
            d = {SQL_NUMERIC,
                 precision,
                 scale,
                 static_cast<SQLLEN>(precision + 2),
                 static_cast<SQLLEN>(precision + 2),
                 10,
                 false,
                 false,
                 "DECIMAL",
                 SQL_C_CHAR};
            break;
        }
        case AccessType::DateTime:
            d = {SQL_TYPE_TIMESTAMP,
                 19,
                 0,
                 sizeof(SQL_TIMESTAMP_STRUCT),
                 19,
                 0,
                 false,
                 false,
                 "DATETIME",
                 SQL_C_TYPE_TIMESTAMP};
            break;
        case AccessType::Memo:
            d = {SQL_WLONGVARCHAR,
                 kLongSize,
                 0,
                 static_cast<SQLLEN>(kLongSize * 2),
                 static_cast<SQLLEN>(kLongSize),
                 0,
                 false,
                 false,
                 "LONGCHAR",
                 SQL_C_WCHAR};
            break;
        case AccessType::Binary: {
            const auto size = static_cast<SQLULEN>(type.size > 0 ? type.size : kUnknownBinarySize);
            d = {SQL_VARBINARY,
                 size,
                 0,
                 static_cast<SQLLEN>(size),
                 static_cast<SQLLEN>(size * 2),
                 0,
                 false,
                 false,
                 "VARBINARY",
                 SQL_C_BINARY};
            break;
        }
        case AccessType::Ole:
            d = {SQL_LONGVARBINARY,
                 kLongSize,
                 0,
                 static_cast<SQLLEN>(kLongSize),
                 static_cast<SQLLEN>(kLongSize * 2),
                 0,
                 false,
                 false,
                 "LONGBINARY",
                 SQL_C_BINARY};
            break;
        case AccessType::Guid:
            d = {SQL_GUID, 36, 0, sizeof(SQLGUID), 36, 0, false, false, "GUID", SQL_C_GUID};
            break;
        case AccessType::Text:
        case AccessType::Unknown: {
            const auto size = static_cast<SQLULEN>(type.size > 0 ? type.size : kUnknownTextSize);
            d = {SQL_WVARCHAR,
                 size,
                 0,
                 static_cast<SQLLEN>(size * 2),
                 static_cast<SQLLEN>(size),
                 0,
                 false,
                 false,
                 "VARCHAR",
                 SQL_C_WCHAR};
            break;
        }
    }
    return d;
}

SQLSMALLINT SqlTypeMapping::DateTimeSubcode(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_TYPE_DATE:
            return SQL_CODE_DATE;
        case SQL_TYPE_TIME:
            return SQL_CODE_TIME;
        case SQL_TYPE_TIMESTAMP:
            return SQL_CODE_TIMESTAMP;
        default:
            return 0;
    }
}

SQLSMALLINT SqlTypeMapping::VerboseType(SQLSMALLINT sqlType) {
    return DateTimeSubcode(sqlType) != 0 ? static_cast<SQLSMALLINT>(SQL_DATETIME) : sqlType;
}

}  // namespace quillmar::driver
