#include "bench/support/BlockFetchLoop.h"

#include <algorithm>
#include <vector>

#include "db/OdbcCheck.h"
#include "db/OdbcHandle.h"

namespace {

constexpr SQLULEN kRows = 256;

struct BoundColumn {
    SQLSMALLINT type = SQL_C_CHAR;
    SQLLEN width = 0;  // bytes of one row's value
    bool fixed = false;
    std::vector<char> values;
    std::vector<SQLLEN> lengths;
};

BoundColumn Describe(SQLHSTMT statement, SQLUSMALLINT number) {
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLDescribeCol(statement, number, name, sizeof name, &nameLength, &sqlType, &size, &digits,
                   &nullable);
    SQLCHAR unused[64];
    SQLSMALLINT unusedLength = 0;
    SQLLEN display = 0;
    SQLColAttribute(statement, number, SQL_DESC_DISPLAY_SIZE, unused, sizeof unused, &unusedLength,
                    &display);
    BoundColumn column;
    column.fixed = true;
    switch (sqlType) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
            column.type = SQL_C_SLONG;
            column.width = sizeof(SQLINTEGER);
            break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            column.type = SQL_C_DOUBLE;
            column.width = sizeof(double);
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            column.type = SQL_C_TYPE_TIMESTAMP;
            column.width = sizeof(TIMESTAMP_STRUCT);
            break;
        default: {
            column.fixed = false;
            const auto bytes =
                std::max<SQLULEN>(size, static_cast<SQLULEN>(std::max<SQLLEN>(display, 0)));
            column.width = static_cast<SQLLEN>(bytes == 0 || bytes > 65535 ? 65536 : bytes + 1);
        }
    }
    column.values.assign(kRows * static_cast<std::size_t>(column.width), 0);
    column.lengths.assign(kRows, 0);
    return column;
}

}  // namespace

BlockFetchResult BlockFetchLoop(SQLHDBC connection, const std::string& sql) {
    OdbcHandle statement;
    OdbcCheck(statement.Allocate(SQL_HANDLE_STMT, connection), SQL_HANDLE_DBC, connection, {});
    const SQLHSTMT handle = statement.Get();
    BlockFetchResult result;
    result.rowsPerFetch =
        SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows),
                       SQL_IS_UINTEGER) == SQL_SUCCESS
            ? kRows
            : 1;
    if (result.rowsPerFetch == 1) {
        SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1),
                       SQL_IS_UINTEGER);
    }
    SQLULEN fetched = 0;
    SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    OdbcCheck(SQLExecDirect(handle, text.data(), SQL_NTS), SQL_HANDLE_STMT, handle, {});
    SQLSMALLINT count = 0;
    SQLNumResultCols(handle, &count);
    std::vector<BoundColumn> columns;
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        columns.push_back(Describe(handle, static_cast<SQLUSMALLINT>(c)));
        BoundColumn& column = columns.back();
        OdbcCheck(SQLBindCol(handle, static_cast<SQLUSMALLINT>(c), column.type,
                             column.values.data(), column.width, column.lengths.data()),
                  SQL_HANDLE_STMT, handle, {});
    }
    for (;;) {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(handle);
        if (!SQL_SUCCEEDED(rc)) {
            break;
        }
        // A driver that keeps no count of the rows it fetched hands over one.
        const SQLULEN rows = result.rowsPerFetch == 1 || fetched == 0 ? 1 : fetched;
        result.rows += static_cast<long>(rows);
        for (const BoundColumn& column : columns) {
            for (SQLULEN row = 0; row < rows; ++row) {
                const SQLLEN length = column.lengths[row];
                if (length != SQL_NULL_DATA && length >= 0) {
                    result.valueBytes += column.fixed ? static_cast<std::size_t>(column.width)
                                                      : static_cast<std::size_t>(length);
                }
            }
        }
    }
    return result;
}
