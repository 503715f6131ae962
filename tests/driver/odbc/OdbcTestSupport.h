#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A private ODBC configuration for the process, made before its first ODBC call: a temporary
// folder with an odbcinst.ini that registers the driver under test as "Quillmar Access Driver",
// and an odbc.ini with data sources for a copy of nwind.mdb ("nwind" by DBQ, "nwindDatabase" by
// Database, as the MDB Tools driver reads it).
class OdbcTestSupport {
  public:
    static constexpr const char* kDriverName = "Quillmar Access Driver";
    static OdbcTestSupport& Shared();

    const std::string& Folder() const { return m_folder; }
    // A fresh copy of a file of the Access test data, in a folder of its own.
    std::string CopyAccessFile(const std::string& name, const std::string& folder = "copies");
    const std::string& Nwind() const { return m_nwind; }
    static std::string ConnectString(const std::string& path);

  private:
    OdbcTestSupport();
    std::string m_folder;
    std::string m_nwind;
};

// One ODBC handle, freed when it goes.
class OdbcHandle {
  public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    SQLHANDLE Get() const { return m_handle; }
    SQLSMALLINT Type() const { return m_type; }

  private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

struct Diagnostic {
    std::string sqlState;
    std::string message;
};
// The first diagnostic record of the handle (empty when there is none).
Diagnostic FirstDiagnostic(const OdbcHandle& handle);

// An environment and a connection to an Access file through the driver manager.
class TestConnection {
  public:
    // Connects with SQLDriverConnect; throws std::runtime_error with the diagnostic on failure.
    explicit TestConnection(const std::string& connectionString);
    TestConnection();  // not connected
    ~TestConnection();
    SQLRETURN DriverConnect(const std::string& connectionString, std::string* completed = nullptr);
    SQLRETURN ConnectDataSource(const std::string& dataSource);
    const OdbcHandle& Environment() const { return m_environment; }
    const OdbcHandle& Dbc() const { return m_connection; }
    SQLHDBC Get() const { return m_connection.Get(); }

  private:
    OdbcHandle m_environment;
    OdbcHandle m_connection;
    bool m_connected = false;
};

using TextRow = std::vector<std::optional<std::string>>;

// Runs a statement; throws std::runtime_error with the diagnostic when it fails.
void Execute(const OdbcHandle& statement, const std::string& sql);
// Makes the statement's rowset `rows` rows, with its row status array at `status` and the count
// of rows fetched at `fetched` where they are given; answers the first call that fails, else
// SQL_SUCCESS.
SQLRETURN SetRowArray(const OdbcHandle& statement, SQLULEN rows, SQLUSMALLINT* status = nullptr,
                      SQLULEN* fetched = nullptr);
// Every row's values read with SQLGetData as SQL_C_CHAR, each in pieces of `pieceSize` bytes.
std::vector<TextRow> FetchTexts(const OdbcHandle& statement, std::size_t pieceSize = 64);
std::vector<TextRow> QueryTexts(const TestConnection& connection, const std::string& sql);
// The file's bytes.
std::string FileBytes(const std::string& path);
// SQLCancel straight into the driver module, on its own handle for a statement: unixODBC takes a
// cancel that finds no call running for SQLFreeStmt(SQL_CLOSE) and refuses the next fetch
// itself, so only this shows what the driver does with one. Cancel() is safe from any thread.
class DriverCanceller {
  public:
    DriverCanceller(const TestConnection& connection, const OdbcHandle& statement);
    SQLRETURN Cancel() const;

  private:
    std::unique_ptr<void, int (*)(void*)> m_module;
    SQLRETURN (*m_cancel)(SQLHSTMT) = nullptr;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
};
