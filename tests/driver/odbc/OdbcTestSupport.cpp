#include "tests/driver/odbc/OdbcTestSupport.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#ifndef QUILLMAR_ODBC_DRIVER
#error "QUILLMAR_ODBC_DRIVER must name the driver module under test"
#endif

namespace fs = std::filesystem;

OdbcTestSupport& OdbcTestSupport::Shared() {
    static OdbcTestSupport instance;
    return instance;
}

OdbcTestSupport::OdbcTestSupport() {
    std::string pattern = (fs::temp_directory_path() / "quillmar-odbc-driver-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_folder = pattern;
    m_nwind = CopyAccessFile("nwind.mdb", "sources");
    {
        std::ofstream drivers(fs::path(m_folder) / "odbcinst.ini");
        drivers << "[" << kDriverName << "]\nDescription=Quillmar Access Driver under test\n"
                << "Driver=" << QUILLMAR_ODBC_DRIVER << "\nThreading=2\n";
        std::ofstream sources(fs::path(m_folder) / "odbc.ini");
        sources << "[nwind]\nDriver=" << kDriverName << "\nDBQ=" << m_nwind << "\n\n"
                << "[nwindDatabase]\nDriver=" << kDriverName << "\nDatabase=" << m_nwind << "\n\n"
                << "[nowhere]\nDriver=" << kDriverName << "\n";
    }
    // unixODBC reads where its configuration lies once, at the process's first call.
    setenv("ODBCSYSINI", m_folder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (fs::path(m_folder) / "odbc.ini").c_str(), 1);
}

std::string OdbcTestSupport::CopyAccessFile(const std::string& name, const std::string& folder) {
    const fs::path target = fs::path(m_folder) / folder / name;
    fs::create_directories(target.parent_path());
    fs::remove(target);
    fs::copy_file(fs::path(QUILLMAR_TESTDATA_DIR) / name, target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target.string();
}

std::string OdbcTestSupport::ConnectString(const std::string& path) {
    return std::string("DRIVER={") + kDriverName + "};DBQ=" + path;
}

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type) {
    OdbcTestSupport::Shared();
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle))) {
        throw std::runtime_error("SQLAllocHandle failed for handle type " + std::to_string(type));
    }
    if (type == SQL_HANDLE_ENV) {
        SQLSetEnvAttr(m_handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
    }
}

OdbcHandle::~OdbcHandle() {
    if (m_handle != SQL_NULL_HANDLE) {
        SQLFreeHandle(m_type, m_handle);
    }
}

Diagnostic FirstDiagnostic(const OdbcHandle& handle) {
    SQLCHAR state[6] = {};
    SQLCHAR message[2048] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handle.Type(), handle.Get(), 1, state, &native, message,
                                     sizeof message, &length))) {
        return {};
    }
    return {reinterpret_cast<char*>(state), reinterpret_cast<char*>(message)};
}

TestConnection::TestConnection()
    : m_environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE),
      m_connection(SQL_HANDLE_DBC, m_environment.Get()) {}

TestConnection::TestConnection(const std::string& connectionString) : TestConnection() {
    if (!SQL_SUCCEEDED(DriverConnect(connectionString))) {
        const Diagnostic d = FirstDiagnostic(m_connection);
        throw std::runtime_error("cannot connect: " + d.sqlState + " " + d.message);
    }
}

TestConnection::~TestConnection() {
    if (m_connected) {
        SQLDisconnect(m_connection.Get());
    }
}

SQLRETURN TestConnection::DriverConnect(const std::string& connectionString,
                                        std::string* completed) {
    SQLCHAR out[4096] = {};
    SQLSMALLINT outLength = 0;
    std::string in = connectionString;
    const SQLRETURN rc =
        SQLDriverConnect(m_connection.Get(), nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                         SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    m_connected = SQL_SUCCEEDED(rc);
    if (completed != nullptr) {
        *completed = reinterpret_cast<char*>(out);
    }
    return rc;
}

SQLRETURN TestConnection::ConnectDataSource(const std::string& dataSource) {
    std::string name = dataSource;
    const SQLRETURN rc = SQLConnect(m_connection.Get(), reinterpret_cast<SQLCHAR*>(name.data()),
                                    SQL_NTS, nullptr, 0, nullptr, 0);
    m_connected = SQL_SUCCEEDED(rc);
    return rc;
}

void Execute(const OdbcHandle& statement, const std::string& sql) {
    std::string text = sql;
    if (!SQL_SUCCEEDED(
            SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        const Diagnostic d = FirstDiagnostic(statement);
        throw std::runtime_error(sql + ": " + d.sqlState + " " + d.message);
    }
}

SQLRETURN SetRowArray(const OdbcHandle& statement, SQLULEN rows, SQLUSMALLINT* status,
                      SQLULEN* fetched) {
    SQLRETURN rc = SQLSetStmtAttr(statement.Get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(rows), 0);
    if (SQL_SUCCEEDED(rc) && status != nullptr) {
        rc = SQLSetStmtAttr(statement.Get(), SQL_ATTR_ROW_STATUS_PTR, status, 0);
    }
    if (SQL_SUCCEEDED(rc) && fetched != nullptr) {
        rc = SQLSetStmtAttr(statement.Get(), SQL_ATTR_ROWS_FETCHED_PTR, fetched, 0);
    }
    return SQL_SUCCEEDED(rc) ? SQL_SUCCESS : rc;
}

std::vector<TextRow> FetchTexts(const OdbcHandle& statement, std::size_t pieceSize) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement.Get(), &columns);
    std::vector<TextRow> rows;
    std::vector<char> piece(pieceSize + 1);
    SQLRETURN rc;
    while ((rc = SQLFetch(statement.Get())) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        TextRow row;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            std::string value;
            bool isNull = false;
            for (;;) {
                SQLLEN length = 0;
                const SQLRETURN got = SQLGetData(statement.Get(), c, SQL_C_CHAR, piece.data(),
                                                 static_cast<SQLLEN>(piece.size()), &length);
                if (got == SQL_NO_DATA) {
                    break;
                }
                if (!SQL_SUCCEEDED(got)) {
                    const Diagnostic d = FirstDiagnostic(statement);
                    throw std::runtime_error("SQLGetData: " + d.sqlState + " " + d.message);
                }
                if (length == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                value.append(piece.data());
                if (got == SQL_SUCCESS) {
                    break;
                }
            }
            row.push_back(isNull ? std::nullopt : std::optional<std::string>(value));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQL_NO_DATA) {
        const Diagnostic d = FirstDiagnostic(statement);
        throw std::runtime_error("SQLFetch: " + d.sqlState + " " + d.message);
    }
    return rows;
}

std::vector<TextRow> QueryTexts(const TestConnection& connection, const std::string& sql) {
    OdbcHandle statement(SQL_HANDLE_STMT, connection.Get());
    Execute(statement, sql);
    return FetchTexts(statement);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

DriverCanceller::DriverCanceller(const TestConnection& connection, const OdbcHandle& statement)
    // The module the driver manager loaded already; this only takes another reference to it.
    : m_module(dlopen(QUILLMAR_ODBC_DRIVER, RTLD_NOW | RTLD_NOLOAD), &dlclose) {
    if (m_module) {
        m_cancel = reinterpret_cast<SQLRETURN (*)(SQLHSTMT)>(dlsym(m_module.get(), "SQLCancel"));
    }
    m_statement = statement.Get();
    if (m_cancel == nullptr ||
        !SQL_SUCCEEDED(SQLGetInfo(connection.Get(), SQL_DRIVER_HSTMT, &m_statement,
                                  sizeof m_statement, nullptr))) {
        throw std::runtime_error("the driver's SQLCancel or statement handle is not at hand");
    }
}

SQLRETURN DriverCanceller::Cancel() const {
    return m_cancel(m_statement);
}
