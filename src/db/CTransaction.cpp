#include "db/CTransaction.h"

#include "db/CDBException.h"
#include "db/CDatabase.h"

#include <utility>

CTransaction::CTransaction(CDatabase* database)
    : m_database(database), m_active(database != nullptr && database->BeginTrans() != FALSE) {}

CTransaction::~CTransaction() {
    if (!m_active) {
        return;
    }
    try {
        Rollback();
    } catch (const CDBException&) {
        // The scope is left by a failure, which is the one to report; the driver ended the
        // transaction whatever it answered (the session keeps none pending).
    }
}

void CTransaction::Commit() {
    if (std::exchange(m_active, false)) {
        m_database->CommitTrans();
    }
}

void CTransaction::Rollback() {
    if (std::exchange(m_active, false)) {
        m_database->Rollback();
    }
}
