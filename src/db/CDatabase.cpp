#include "db/CDatabase.h"

#include "db/Odbc.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "db/CRecordset.h"
#include "db/LongOdbcCall.h"
#include "db/OdbcCheck.h"
#include "platform/StandardErrorCapture.h"

namespace {

bool SameKey(const std::string& key, const char* name) {
    return std::equal(key.begin(), key.end(), name, name + std::char_traits<char>::length(name),
                      [](char a, char b) {
                          return std::toupper(static_cast<unsigned char>(a)) ==
                                 std::toupper(static_cast<unsigned char>(b));
                      });
}

// The values of PWD (and PASSWORD) in an ODBC connect string: "key=value" pairs joined by ";",
// a value in braces running to the matching "}" with "}}" standing for one "}".
void CollectPasswords(const std::string& connect, std::vector<std::string>& out) {
    size_t at = 0;
    while (at < connect.size()) {
        const size_t equals = connect.find('=', at);
        if (equals == std::string::npos) {
            return;
        }
        std::string key = connect.substr(at, equals - at);
        key.erase(0, key.find_first_not_of(' '));
        key.erase(key.find_last_not_of(' ') + 1);
        std::string value;
        size_t next = equals + 1;
        if (next < connect.size() && connect[next] == '{') {
            ++next;
            while (next < connect.size()) {
                if (connect[next] == '}') {
                    if (next + 1 < connect.size() && connect[next + 1] == '}') {
                        value += '}';
                        next += 2;
                        continue;
                    }
                    ++next;
                    break;
                }
                value += connect[next++];
            }
            next = connect.find(';', next);
        } else {
            const size_t end = connect.find(';', next);
            value = connect.substr(next, end == std::string::npos ? std::string::npos : end - next);
            next = end;
        }
        if ((SameKey(key, "PWD") || SameKey(key, "PASSWORD")) && !value.empty()) {
            out.push_back(value);
        }
        if (next == std::string::npos) {
            return;
        }
        at = next + 1;
    }
}

}  // namespace

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() {
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; the handles are freed regardless.
    }
}

void CDatabase::ThrowError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) const {
    throw OdbcError(rc, handleType, handle, m_secrets);
}

void CDatabase::Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) const {
    OdbcCheck(rc, handleType, handle, m_secrets);
}

BOOL CDatabase::OpenEx(const char* connect, DWORD options) {
    Close();
    StandardErrorCapture driverOutput;
    const std::string connectText = connect != nullptr ? connect : "";
    std::vector<std::string> secrets;
    CollectPasswords(connectText, secrets);

    OdbcHandle environment;
    SQLRETURN rc = environment.Allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    OdbcCheck(rc, SQL_HANDLE_ENV, SQL_NULL_HANDLE, secrets);
    rc = SQLSetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION,
                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    OdbcCheck(rc, SQL_HANDLE_ENV, environment.Get(), secrets);

    OdbcHandle connection;
    rc = connection.Allocate(SQL_HANDLE_DBC, environment.Get());
    OdbcCheck(rc, SQL_HANDLE_ENV, environment.Get(), secrets);
    if ((options & openReadOnly) != 0) {
        rc = SQLSetConnectAttr(connection.Get(), SQL_ATTR_ACCESS_MODE,
                               reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        OdbcCheck(rc, SQL_HANDLE_DBC, connection.Get(), secrets);
    }

    const SQLUSMALLINT completion = (options & noOdbcDialog) != 0      ? SQL_DRIVER_NOPROMPT
                                    : (options & forceOdbcDialog) != 0 ? SQL_DRIVER_PROMPT
                                                                       : SQL_DRIVER_COMPLETE;
    std::vector<SQLCHAR> completed(4096);
    SQLSMALLINT completedLength = 0;
    std::vector<SQLCHAR> input(connectText.begin(), connectText.end());
    input.push_back(0);
    // There is no window to own a prompt on Linux: any dialog is the driver's own.
    rc = RunLongOnConnection(connection.Get(), [&] {
        return SQLDriverConnect(connection.Get(), nullptr, input.data(), SQL_NTS, completed.data(),
                                static_cast<SQLSMALLINT>(completed.size()), &completedLength,
                                completion);
    });
    if (rc == SQL_NO_DATA) {
        return FALSE;
    }
    OdbcCheck(rc, SQL_HANDLE_DBC, connection.Get(), secrets);
    // The driver may have added a password that the user typed into its prompt.
    CollectPasswords(reinterpret_cast<const char*>(completed.data()), secrets);

    m_environment = std::move(environment);
    m_connection = std::move(connection);
    m_dwOptions = options;
    m_secrets = std::move(secrets);
    m_bTransactionPending = false;

    SQLUSMALLINT capable = SQL_TC_NONE;
    if (!SQL_SUCCEEDED(
            SQLGetInfo(m_connection.Get(), SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr))) {
        capable = SQL_TC_NONE;
    }
    m_bTransactions = capable != SQL_TC_NONE;

    // The MDB Tools driver accepts a request for a static cursor and ignores it: only
    // SQLGetFunctions tells whether a driver can scroll.
    SQLUSMALLINT fetchScroll = SQL_FALSE;
    if (!SQL_SUCCEEDED(SQLGetFunctions(m_connection.Get(), SQL_API_SQLFETCHSCROLL, &fetchScroll))) {
        fetchScroll = SQL_FALSE;
    }
    m_bScrollable = fetchScroll == SQL_TRUE && (options & useCursorLib) == 0;
    return TRUE;
}

void CDatabase::Close() {
    if (!m_connection) {
        return;
    }
    // Closing unregisters, so work on a copy.
    const std::vector<CRecordset*> open = m_recordsets;
    for (CRecordset* recordset : open) {
        recordset->Close();
    }
    m_recordsets.clear();
    if (m_bTransactionPending) {
        SQLEndTran(SQL_HANDLE_DBC, m_connection.Get(), SQL_ROLLBACK);
        m_bTransactionPending = false;
    }
    SQLDisconnect(m_connection.Get());
    m_connection.Reset();
    m_environment.Reset();
    m_secrets.clear();
    m_bTransactions = false;
    m_bScrollable = false;
    m_dwOptions = 0;
}

CString CDatabase::GetIdentifierQuote() const {
    SQLCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    if (!IsOpen() || !SQL_SUCCEEDED(SQLGetInfo(m_connection.Get(), SQL_IDENTIFIER_QUOTE_CHAR, quote,
                                               sizeof quote, &length))) {
        return CString();
    }
    return CString(reinterpret_cast<const char*>(quote));
}

void CDatabase::Abandon(LongCall::Remains& remains) {
    struct Handles {
        std::vector<OdbcHandle> statements;
        OdbcHandle connection;
        OdbcHandle environment;
        bool transactionPending = false;
    };
    auto handles = std::make_shared<Handles>();
    const std::vector<CRecordset*> open = m_recordsets;
    for (CRecordset* recordset : open) {
        handles->statements.push_back(std::move(recordset->m_statement));
        // A kept write statement may be the one the abandoned call runs.
        for (auto& kept : recordset->m_writeStatements) {
            handles->statements.push_back(std::move(kept.second));
        }
        recordset->Close();
    }
    m_recordsets.clear();
    handles->connection = std::move(m_connection);
    handles->environment = std::move(m_environment);
    handles->transactionPending = std::exchange(m_bTransactionPending, false);
    m_secrets.clear();
    m_bTransactions = false;
    m_bScrollable = false;
    m_dwOptions = 0;
    remains.Free([handles] {
        handles->statements.clear();
        if (handles->transactionPending) {
            SQLEndTran(SQL_HANDLE_DBC, handles->connection.Get(), SQL_ROLLBACK);
        }
        SQLDisconnect(handles->connection.Get());
        handles->connection.Reset();
        handles->environment.Reset();
    });
}

BOOL CDatabase::BeginTrans() {
    if (!IsOpen() || !m_bTransactions || m_bTransactionPending) {
        return FALSE;
    }
    StandardErrorCapture driverOutput;
    const SQLRETURN rc =
        SQLSetConnectAttr(m_connection.Get(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    Check(rc, SQL_HANDLE_DBC, m_connection.Get());
    m_bTransactionPending = true;
    // The SQLite driver begins its transaction only when a statement is prepared or run, and its
    // positioned updates and deletes do neither: a statement prepared here (never run) makes the
    // transaction begin before them.
    OdbcHandle probe;
    if (SQL_SUCCEEDED(probe.Allocate(SQL_HANDLE_STMT, m_connection.Get()))) {
        SQLCHAR text[] = "SELECT 1";
        SQLPrepare(probe.Get(), text, SQL_NTS);
    }
    return TRUE;
}

void CDatabase::EndTransaction(SQLSMALLINT completion) {
    StandardErrorCapture driverOutput;
    const SQLHDBC connection = m_connection.Get();
    const SQLRETURN rc = RunLongOnConnection(
        connection, [&] { return SQLEndTran(SQL_HANDLE_DBC, connection, completion); });
    m_bTransactionPending = false;
    const SQLRETURN restore =
        SQLSetConnectAttr(m_connection.Get(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    Check(rc, SQL_HANDLE_DBC, m_connection.Get());
    Check(restore, SQL_HANDLE_DBC, m_connection.Get());
}

BOOL CDatabase::CommitTrans() {
    if (!IsOpen() || !m_bTransactionPending) {
        return FALSE;
    }
    EndTransaction(SQL_COMMIT);
    return TRUE;
}

BOOL CDatabase::Rollback() {
    if (!IsOpen() || !m_bTransactionPending) {
        return FALSE;
    }
    EndTransaction(SQL_ROLLBACK);
    return TRUE;
}

void CDatabase::Register(CRecordset* recordset) {
    if (std::find(m_recordsets.begin(), m_recordsets.end(), recordset) == m_recordsets.end()) {
        m_recordsets.push_back(recordset);
    }
}

void CDatabase::Unregister(CRecordset* recordset) {
    m_recordsets.erase(std::remove(m_recordsets.begin(), m_recordsets.end(), recordset),
                       m_recordsets.end());
}
