#include "db/CFieldExchange.h"

#include "db/CRecordset.h"

CFieldExchange::CFieldExchange(CRecordset* recordset) : m_prs(recordset) {}

void CFieldExchange::BindField(const char* name, void* value, FieldKind kind,
                               std::size_t maxLength) {
    if (m_nFieldType == outputColumn) {
        m_prs->AddBoundField(name, value, kind, maxLength);
    }
}
