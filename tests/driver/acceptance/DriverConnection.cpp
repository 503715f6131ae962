#include "tests/driver/acceptance/DriverConnection.h"

#include <cstdlib>
#include <cstring>

#include "tests/driver/acceptance/CanonicalText.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

bool IsIntegerType(SQLSMALLINT type) {
    return type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT;
}

bool IsBinaryType(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

bool IsTimestampType(SQLSMALLINT type) {
    return type == SQL_TYPE_TIMESTAMP || type == SQL_TYPE_DATE || type == SQL_TYPE_TIME ||
           type == SQL_TIMESTAMP || type == SQL_DATE || type == SQL_TIME;
}

}  // namespace

DriverConnection::DriverConnection(const std::string& connectString)
    : m_environment(nullptr, HandleFree{SQL_HANDLE_ENV}),
      m_connection(nullptr, HandleFree{SQL_HANDLE_DBC}) {
    IsolatedOdbc::Shared();
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
        throw OdbcFailure("HY001", "cannot allocate an ODBC environment");
    }
    m_environment.reset(handle);
    SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_environment.get(), &handle))) {
        Fail(SQL_HANDLE_ENV, m_environment.get(), "allocating a connection");
    }
    m_connection.reset(handle);
    std::vector<SQLCHAR> text(connectString.begin(), connectString.end());
    text.push_back(0);
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc =
        SQLDriverConnect(m_connection.get(), nullptr, text.data(), SQL_NTS, completed,
                         sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        Fail(SQL_HANDLE_DBC, m_connection.get(), "connecting");
    }
    m_connected = true;
}

DriverConnection::~DriverConnection() {
    if (m_connected) {
        SQLDisconnect(m_connection.get());
    }
}

void DriverConnection::Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& step) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[2048] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
        throw OdbcFailure("", step + " failed with no diagnostic record");
    }
    throw OdbcFailure(reinterpret_cast<const char*>(state), reinterpret_cast<const char*>(message));
}

DriverConnection::Handle DriverConnection::Execute(const std::string& sql) {
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection.get(), &handle))) {
        Fail(SQL_HANDLE_DBC, m_connection.get(), "allocating a statement");
    }
    Handle statement(handle, HandleFree{SQL_HANDLE_STMT});
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    const SQLRETURN rc = SQLExecDirect(statement.get(), text.data(), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        Fail(SQL_HANDLE_STMT, statement.get(), "running the statement");
    }
    return statement;
}

std::vector<ResultColumn> DriverConnection::DescribeResult(SQLHSTMT statement) {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count))) {
        Fail(SQL_HANDLE_STMT, statement, "counting the result's columns");
    }
    std::vector<ResultColumn> columns;
    for (SQLSMALLINT number = 1; number <= count; ++number) {
        SQLCHAR name[512] = {0};
        SQLSMALLINT nameLength = 0;
        ResultColumn column;
        if (!SQL_SUCCEEDED(SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(number), name,
                                          sizeof name, &nameLength, &column.sqlType, &column.size,
                                          &column.digits, &column.nullable))) {
            Fail(SQL_HANDLE_STMT, statement, "describing a column");
        }
        column.name = reinterpret_cast<const char*>(name);
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<ResultColumn> DriverConnection::Describe(const std::string& sql) {
    const Handle statement = Execute(sql);
    return DescribeResult(statement.get());
}

ResultTable DriverConnection::Query(const std::string& sql) {
    const Handle statement = Execute(sql);
    ResultTable table;
    table.columns = DescribeResult(statement.get());
    while (true) {
        const SQLRETURN rc = SQLFetch(statement.get());
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            Fail(SQL_HANDLE_STMT, statement.get(), "fetching a row");
        }
        CanonicalRow& row = table.rows.emplace_back();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            row.push_back(
                ReadValue(statement.get(), static_cast<SQLUSMALLINT>(c + 1), table.columns[c]));
        }
    }
    return table;
}

std::optional<std::string> DriverConnection::ReadValue(SQLHSTMT statement, SQLUSMALLINT number,
                                                       const ResultColumn& column) {
    SQLLEN indicator = 0;
    const auto check = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc)) {
            Fail(SQL_HANDLE_STMT, statement, "reading column " + column.name);
        }
        return rc;
    };
    const SQLSMALLINT type = column.sqlType;
    if (type == SQL_BIT) {
        unsigned char bit = 0;
        check(SQLGetData(statement, number, SQL_C_BIT, &bit, sizeof bit, &indicator));
        return indicator == SQL_NULL_DATA ? std::nullopt
                                          : std::optional(CanonicalNumber(bit, column));
    }
    if (type == SQL_BIGINT) {
        SQLBIGINT value = 0;
        check(SQLGetData(statement, number, SQL_C_SBIGINT, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA
                   ? std::nullopt
                   : std::optional(CanonicalNumber(static_cast<double>(value), column));
    }
    if (IsIntegerType(type)) {
        SQLINTEGER value = 0;
        check(SQLGetData(statement, number, SQL_C_SLONG, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA
                   ? std::nullopt
                   : std::optional(CanonicalNumber(static_cast<double>(value), column));
    }
    if (type == SQL_REAL) {
        float value = 0;
        check(SQLGetData(statement, number, SQL_C_FLOAT, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA ? std::nullopt
                                          : std::optional(CanonicalNumber(value, column));
    }
    if (type == SQL_FLOAT || type == SQL_DOUBLE) {
        double value = 0;
        check(SQLGetData(statement, number, SQL_C_DOUBLE, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA ? std::nullopt
                                          : std::optional(CanonicalNumber(value, column));
    }
    if (IsTimestampType(type)) {
        TIMESTAMP_STRUCT stamp{};
        check(
            SQLGetData(statement, number, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &indicator));
        return indicator == SQL_NULL_DATA
                   ? std::nullopt
                   : std::optional(CanonicalTimestamp(stamp.year, stamp.month, stamp.day,
                                                      stamp.hour, stamp.minute, stamp.second));
    }
    // Texts, fixed-point numbers (as their digits) and binary values, in pieces.
    const bool binary = IsBinaryType(type);
    std::string value;
    char buffer[4096];
    while (true) {
        const SQLRETURN rc = check(SQLGetData(statement, number, binary ? SQL_C_BINARY : SQL_C_CHAR,
                                              buffer, sizeof buffer, &indicator));
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        if (rc == SQL_SUCCESS_WITH_INFO) {
            value.append(buffer, binary ? sizeof buffer : sizeof buffer - 1);
            continue;
        }
        value.append(buffer, binary ? static_cast<std::size_t>(indicator) : std::strlen(buffer));
        break;
    }
    if (binary) {
        return CanonicalBinary(value);
    }
    if (IsFixedPointType(type)) {
        return CanonicalNumber(std::strtod(value.c_str(), nullptr), column);
    }
    return CanonicalString(value, column);
}
