#pragma once

class CDatabase;

// A transaction for the length of a scope: begun on the session when it offers transactions and
// none is pending, rolled back when the scope ends before Commit. A session without transactions
// (or with one pending already) gives an inactive guard, whose Commit and Rollback do nothing.
class CTransaction {
  public:
    // Beginning throws CDBException when the driver refuses; a null session begins nothing.
    explicit CTransaction(CDatabase* database);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    bool IsActive() const { return m_active; }
    // Each ends the transaction; a driver failure throws CDBException, the transaction ended all
    // the same.
    void Commit();
    void Rollback();

  private:
    CDatabase* m_database = nullptr;
    bool m_active = false;
};
