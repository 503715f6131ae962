#include "tests/support/SqlScript.h"

#include <stdexcept>

#include "db/Odbc.h"
#include "db/OdbcCheck.h"
#include "db/OdbcHandle.h"

namespace {

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (OdbcFailed(rc)) {
        throw std::runtime_error(OdbcError(rc, type, handle, {}).GetErrorMessage());
    }
}

struct Connection {
    OdbcHandle environment;
    OdbcHandle connection;

    explicit Connection(const std::string& connect) {
        Check(environment.Allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE), SQL_HANDLE_ENV, nullptr);
        Check(SQLSetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_HANDLE_ENV, environment.Get());
        Check(connection.Allocate(SQL_HANDLE_DBC, environment.Get()), SQL_HANDLE_ENV,
              environment.Get());
        std::vector<SQLCHAR> text(connect.begin(), connect.end());
        text.push_back(0);
        Check(SQLDriverConnect(connection.Get(), nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, connection.Get());
    }
    ~Connection() { SQLDisconnect(connection.Get()); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

OdbcHandle Execute(Connection& connection, const std::string& sql) {
    OdbcHandle statement;
    Check(statement.Allocate(SQL_HANDLE_STMT, connection.connection.Get()), SQL_HANDLE_DBC,
          connection.connection.Get());
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    Check(SQLExecDirect(statement.Get(), text.data(), SQL_NTS), SQL_HANDLE_STMT, statement.Get());
    return statement;
}

}  // namespace

namespace SqlScript {

void Run(const std::string& connect, const std::vector<std::string>& statements) {
    Connection connection(connect);
    for (const std::string& sql : statements) {
        Execute(connection, sql);
    }
}

std::vector<std::vector<std::optional<std::string>>> Query(const std::string& connect,
                                                           const std::string& sql) {
    Connection connection(connect);
    OdbcHandle statement = Execute(connection, sql);
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(statement.Get(), &columns), SQL_HANDLE_STMT, statement.Get());
    std::vector<std::vector<std::optional<std::string>>> rows;
    while (true) {
        const SQLRETURN rc = SQLFetch(statement.Get());
        if (rc == SQL_NO_DATA) {
            break;
        }
        Check(rc, SQL_HANDLE_STMT, statement.Get());
        auto& row = rows.emplace_back();
        for (SQLSMALLINT column = 1; column <= columns; ++column) {
            std::string value;
            char piece[4096];
            SQLLEN length = 0;
            bool isNull = false;
            while (true) {
                const SQLRETURN got =
                    SQLGetData(statement.Get(), column, SQL_C_CHAR, piece, sizeof piece, &length);
                if (got == SQL_NO_DATA) {
                    break;
                }
                Check(got, SQL_HANDLE_STMT, statement.Get());
                if (length == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                const bool last = got == SQL_SUCCESS;
                value.append(piece, last ? static_cast<std::size_t>(length) : sizeof piece - 1);
                if (last) {
                    break;
                }
            }
            row.push_back(isNull ? std::nullopt : std::optional<std::string>(value));
        }
    }
    return rows;
}

}  // namespace SqlScript
