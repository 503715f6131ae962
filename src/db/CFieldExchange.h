#pragma once

#include "db/Odbc.h"

#include <cstddef>

#include "db/FieldKind.h"
#include "platform/WinTypes.h"

class CRecordset;

// Passed to a recordset's DoFieldExchange: each RFX_ call in it names one bound field (its
// value buffer and kind). Fields are bound to the result columns in the order of the calls.
class CFieldExchange {
  public:
    enum FieldType : UINT { noFieldType = 0xFFFFFFFF, outputColumn = 0 };

    explicit CFieldExchange(CRecordset* recordset);

    void SetFieldType(UINT fieldType) { m_nFieldType = fieldType; }

    // Records the next field. maxLength is in characters for text, in bytes for binary values.
    void BindField(const char* name, void* value, FieldKind kind, std::size_t maxLength);

  private:
    CRecordset* m_prs;
    UINT m_nFieldType = noFieldType;
};
