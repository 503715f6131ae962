#include "db/RecordFieldExchange.h"

#include <algorithm>

void RFX_Text(CFieldExchange* pFX, const char* name, CString& value, int maxLength, int, short) {
    pFX->BindField(name, &value, FieldKind::Text, static_cast<std::size_t>(std::max(maxLength, 0)));
}

void RFX_Bool(CFieldExchange* pFX, const char* name, BOOL& value) {
    pFX->BindField(name, &value, FieldKind::Bool, 0);
}

void RFX_Byte(CFieldExchange* pFX, const char* name, BYTE& value) {
    pFX->BindField(name, &value, FieldKind::Byte, 0);
}

void RFX_Int(CFieldExchange* pFX, const char* name, int& value) {
    pFX->BindField(name, &value, FieldKind::Int, 0);
}

void RFX_Long(CFieldExchange* pFX, const char* name, LONG& value) {
    pFX->BindField(name, &value, FieldKind::Long, 0);
}

void RFX_Single(CFieldExchange* pFX, const char* name, float& value) {
    pFX->BindField(name, &value, FieldKind::Single, 0);
}

void RFX_Double(CFieldExchange* pFX, const char* name, double& value) {
    pFX->BindField(name, &value, FieldKind::Double, 0);
}

void RFX_Date(CFieldExchange* pFX, const char* name, TIMESTAMP_STRUCT& value) {
    pFX->BindField(name, &value, FieldKind::Timestamp, 0);
}

void RFX_Date(CFieldExchange* pFX, const char* name, COleDateTime& value) {
    pFX->BindField(name, &value, FieldKind::OleDate, 0);
}

void RFX_Binary(CFieldExchange* pFX, const char* name, CByteArray& value, int maxLength) {
    pFX->BindField(name, &value, FieldKind::Binary,
                   static_cast<std::size_t>(std::max(maxLength, 0)));
}

void RFX_LongBinary(CFieldExchange* pFX, const char* name, CLongBinary& value) {
    pFX->BindField(name, &value, FieldKind::LongBinary, 0);
}
