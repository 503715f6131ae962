#include "db/RecordFieldExchange.h"

#include <algorithm>

void RFX_Text(CFieldExchange* pFX, const char* name, CString& value, int maxLength, int, short) {
    pFX->BindField(name, &value, kFieldText, static_cast<std::size_t>(std::max(maxLength, 0)));
}

void RFX_Bool(CFieldExchange* pFX, const char* name, BOOL& value) {
    pFX->BindField(name, &value, kFieldBool, 0);
}

void RFX_Byte(CFieldExchange* pFX, const char* name, BYTE& value) {
    pFX->BindField(name, &value, kFieldByte, 0);
}

void RFX_Int(CFieldExchange* pFX, const char* name, int& value) {
    pFX->BindField(name, &value, kFieldInt, 0);
}

void RFX_Long(CFieldExchange* pFX, const char* name, LONG& value) {
    pFX->BindField(name, &value, kFieldLong, 0);
}

void RFX_Single(CFieldExchange* pFX, const char* name, float& value) {
    pFX->BindField(name, &value, kFieldSingle, 0);
}

void RFX_Double(CFieldExchange* pFX, const char* name, double& value) {
    pFX->BindField(name, &value, kFieldDouble, 0);
}

void RFX_Date(CFieldExchange* pFX, const char* name, TIMESTAMP_STRUCT& value) {
    pFX->BindField(name, &value, kFieldTimestamp, 0);
}

void RFX_Date(CFieldExchange* pFX, const char* name, COleDateTime& value) {
    pFX->BindField(name, &value, kFieldOleDate, 0);
}

void RFX_Binary(CFieldExchange* pFX, const char* name, CByteArray& value, int maxLength) {
    pFX->BindField(name, &value, kFieldBinary, static_cast<std::size_t>(std::max(maxLength, 0)));
}

void RFX_LongBinary(CFieldExchange* pFX, const char* name, CLongBinary& value) {
    pFX->BindField(name, &value, kFieldLongBinary, 0);
}
