#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/driver/acceptance/ResultTable.h"

// What a failed ODBC call answered: the SQLSTATE and message of its first diagnostic record.
class OdbcFailure : public std::runtime_error {
  public:
    OdbcFailure(std::string sqlState, const std::string& message)
        : std::runtime_error(sqlState + ": " + message),
          m_sqlState(std::move(sqlState)),
          m_message(message) {}
    const std::string& SqlState() const { return m_sqlState; }
    const std::string& Message() const { return m_message; }

  private:
    std::string m_sqlState;
    std::string m_message;
};

// One connection through the driver manager (the private configuration is made first), and the
// few things the acceptance tests do on it: run a statement and read its whole result, each
// value read in the C type its described SQL type calls for and kept as canonical text.
class DriverConnection {
  public:
    // Throws OdbcFailure when the driver refuses the connection.
    explicit DriverConnection(const std::string& connectString);
    ~DriverConnection();
    DriverConnection(const DriverConnection&) = delete;
    DriverConnection& operator=(const DriverConnection&) = delete;

    // Runs the statement and reads every row. Throws OdbcFailure on an error at any step.
    ResultTable Query(const std::string& sql);
    // Runs the statement and reads only the description of its result.
    std::vector<ResultColumn> Describe(const std::string& sql);

  private:
    struct HandleFree {
        SQLSMALLINT type;
        void operator()(void* handle) const { SQLFreeHandle(type, handle); }
    };
    using Handle = std::unique_ptr<void, HandleFree>;

    Handle Execute(const std::string& sql);
    static std::vector<ResultColumn> DescribeResult(SQLHSTMT statement);
    static std::optional<std::string> ReadValue(SQLHSTMT statement, SQLUSMALLINT number,
                                                const ResultColumn& column);
    [[noreturn]] static void Fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& step);

    Handle m_environment;
    Handle m_connection;
    bool m_connected = false;
};
