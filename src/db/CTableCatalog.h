#pragma once

#include "db/CRecordset.h"

// The tables of a session, from the driver's catalog: one record per table with its qualifier,
// owner, name, type and remarks.
class CTableCatalog : public CRecordset {
  public:
    explicit CTableCatalog(CDatabase* database);
    ~CTableCatalog() override;

    // Runs the catalog function with the four filters (a null text filters nothing) and moves to
    // the first record. False when the driver has no catalog function or the statement cannot be
    // made; a failing catalog call closes the recordset and throws CDBException.
    BOOL OpenTableList(const char* qualifier, const char* owner, const char* tableName,
                       const char* tableType, UINT openType);

    CString GetDefaultConnect() override;
    CString GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    CString m_tableQualifier;
    CString m_tableOwner;
    CString m_tableName;
    CString m_tableType;
    CString m_remarks;
};
