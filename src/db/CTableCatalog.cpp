#include "db/CTableCatalog.h"

#include "db/CDatabase.h"
#include "db/CFieldExchange.h"
#include "db/LongOdbcCall.h"
#include "db/RecordFieldExchange.h"
#include "platform/StandardErrorCapture.h"

namespace {

constexpr int kNameLength = 255;

SQLCHAR* FilterText(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

}  // namespace

CTableCatalog::CTableCatalog(CDatabase* database) : CRecordset(database) {
    m_nFields = 5;
}

CTableCatalog::~CTableCatalog() = default;

BOOL CTableCatalog::OpenTableList(const char* qualifier, const char* owner, const char* tableName,
                                  const char* tableType, UINT openType) {
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen()) {
        return FALSE;
    }
    StandardErrorCapture driverOutput;
    SQLUSMALLINT supported = SQL_FALSE;
    SQLRETURN rc = SQLGetFunctions(m_pDatabase->GetConnection(), SQL_API_SQLTABLES, &supported);
    if (!Check(rc) || supported == SQL_FALSE) {
        return FALSE;
    }
    SetState(openType, nullptr, readOnly);
    if (!AllocHstmt()) {
        return FALSE;
    }
    try {
        OnSetOptions(GetHstmt());
        AllocStatusArrays();
        const SQLHSTMT statement = GetHstmt();
        rc = RunLong(statement, [&] {
            SQLRETURN listed;
            do {
                listed =
                    SQLTables(statement, FilterText(qualifier), SQL_NTS, FilterText(owner), SQL_NTS,
                              FilterText(tableName), SQL_NTS, FilterText(tableType), SQL_NTS);
            } while (listed == SQL_STILL_EXECUTING);
            return listed;
        });
        if (!Check(rc)) {
            ThrowDBException(rc, GetHstmt());
        }
        TakeCursorGiven();
        AllocAndCacheFieldInfo();
        AllocRowset();
        Move(1, SQL_FETCH_NEXT);
        // An empty catalog is both before its first and after its last record.
        m_bBOF = m_bEOF;
    } catch (...) {
        Close();
        throw;
    }
    return TRUE;
}

CString CTableCatalog::GetDefaultConnect() {
    return CString();
}

CString CTableCatalog::GetDefaultSQL() {
    return CString();
}

void CTableCatalog::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, "[TABLE_QUALIFIER]", m_tableQualifier, kNameLength, SQL_VARCHAR, 0);
    RFX_Text(pFX, "[TABLE_OWNER]", m_tableOwner, kNameLength, SQL_VARCHAR, 0);
    RFX_Text(pFX, "[TABLE_NAME]", m_tableName, kNameLength, SQL_VARCHAR, 0);
    RFX_Text(pFX, "[TABLE_TYPE]", m_tableType, kNameLength, SQL_VARCHAR, 0);
    RFX_Text(pFX, "[REMARKS]", m_remarks, kNameLength, SQL_VARCHAR, 0);
}
