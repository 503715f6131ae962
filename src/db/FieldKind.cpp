#include "db/FieldKind.h"

FieldKind FieldKindOfSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_BIT:
            return FieldKind::Bool;
        case SQL_TINYINT:
            return FieldKind::Byte;
        case SQL_SMALLINT:
            return FieldKind::Int;
        case SQL_INTEGER:
            return FieldKind::Long;
        case SQL_REAL:
            return FieldKind::Single;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return FieldKind::Double;
        // Drivers speaking ODBC 3 (the MDB Tools driver among them) describe dates and times
        // with the ODBC 3 codes.
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            return FieldKind::Timestamp;
        case SQL_BINARY:
        case SQL_VARBINARY:
            return FieldKind::Binary;
        case SQL_LONGVARBINARY:
            return FieldKind::LongBinary;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_BIGINT:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
        // A GUID (Access's Replication ID) is read as its 36 characters of text.
        case SQL_GUID:
            return FieldKind::Text;
        default:
            return FieldKind::None;
    }
}
