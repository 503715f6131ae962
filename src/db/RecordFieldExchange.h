#pragma once

#include "db/Odbc.h"

#include "db/CByteArray.h"
#include "db/CFieldExchange.h"
#include "db/CLongBinary.h"
#include "platform/COleDateTime.h"
#include "platform/WinTypes.h"

// The exchange functions: each binds one value buffer to the next result column and records the
// field's kind. A NULL value is flagged per field; typed buffers then hold the pseudo-null value
// of their kind.
void RFX_Text(CFieldExchange* pFX, const char* name, CString& value, int maxLength = 255,
              int columnType = SQL_VARCHAR, short scale = 0);
void RFX_Bool(CFieldExchange* pFX, const char* name, BOOL& value);
void RFX_Byte(CFieldExchange* pFX, const char* name, BYTE& value);
void RFX_Int(CFieldExchange* pFX, const char* name, int& value);
void RFX_Long(CFieldExchange* pFX, const char* name, LONG& value);
void RFX_Single(CFieldExchange* pFX, const char* name, float& value);
void RFX_Double(CFieldExchange* pFX, const char* name, double& value);
void RFX_Date(CFieldExchange* pFX, const char* name, TIMESTAMP_STRUCT& value);
void RFX_Date(CFieldExchange* pFX, const char* name, COleDateTime& value);
void RFX_Binary(CFieldExchange* pFX, const char* name, CByteArray& value, int maxLength = 255);
void RFX_LongBinary(CFieldExchange* pFX, const char* name, CLongBinary& value);
