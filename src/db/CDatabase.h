#pragma once

#include "db/Odbc.h"

#include <string>
#include <vector>

#include "db/OdbcHandle.h"
#include "platform/LongCall.h"
#include "platform/WinTypes.h"

class CRecordset;

// One database session: an ODBC environment and connection, owned for the session's life. The
// recordsets opened on it register themselves, so that closing the session closes them first.
class CDatabase {
  public:
    enum OpenOptions : DWORD {
        openReadOnly = 0x0002,
        // Recordsets keep fetched rows in their own cache and scroll in it, as they do on a
        // driver that offers only forward-only cursors.
        useCursorLib = 0x0004,
        noOdbcDialog = 0x0008,
        forceOdbcDialog = 0x0010,
    };

    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Connects through the driver manager in its complete mode: the driver asks for what the
    // connect string lacks. False when the user cancels that prompt; other failures throw
    // CDBException (with any password of the connect string masked). A session that is open is
    // closed first.
    virtual BOOL OpenEx(const char* connect, DWORD options = 0);
    // Closes every recordset open on the session, rolls back a pending transaction and
    // disconnects. Nothing happens when it is not open.
    virtual void Close();
    // Gives the session up while a call on it goes on that the driver does not end: its handles
    // (those of its recordsets too) are left to the call's remains, freed once the call ends, and
    // the session and its recordsets are closed without another call to the driver.
    void Abandon(LongCall::Remains& remains);
    BOOL IsOpen() const { return static_cast<bool>(m_connection); }

    BOOL CanTransact() const { return m_bTransactions; }
    // Each answers FALSE when the session is not open or has no transactions; driver failures
    // throw CDBException.
    BOOL BeginTrans();
    BOOL CommitTrans();
    BOOL Rollback();

    SQLHDBC GetConnection() const { return m_connection.Get(); }
    // The character the driver quotes identifiers with, " " when it has none; empty when the
    // session is not open or the driver does not answer (a quote is then left out, not guessed).
    CString GetIdentifierQuote() const;
    DWORD GetOptions() const { return m_dwOptions; }
    // The driver offers scrollable cursors and the session does not ask for the client cache.
    bool CanScroll() const { return m_bScrollable; }
    bool IsReadOnly() const { return (m_dwOptions & openReadOnly) != 0; }

    // The passwords of the connect string, masked in every error text of this session.
    const std::vector<std::string>& Secrets() const { return m_secrets; }
    [[noreturn]] void ThrowError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) const;
    void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) const;

  private:
    friend class CRecordset;
    void Register(CRecordset* recordset);
    void Unregister(CRecordset* recordset);
    void EndTransaction(SQLSMALLINT completion);

    OdbcHandle m_environment;
    OdbcHandle m_connection;
    DWORD m_dwOptions = 0;
    bool m_bTransactions = false;
    bool m_bTransactionPending = false;
    bool m_bScrollable = false;
    std::vector<std::string> m_secrets;
    std::vector<CRecordset*> m_recordsets;
};
