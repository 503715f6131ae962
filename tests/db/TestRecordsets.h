#pragma once

#include <string>

#include "db/CDatabase.h"
#include "db/CRecordset.h"
#include "db/RecordFieldExchange.h"

// A recordset of two integer fields and a text, in the style of the program's own subclasses:
// (OrderID, ProductID, Quantity) of Order Details, or (id, k, name) of a SQLite table.
class PairSet : public CRecordset {
  public:
    explicit PairSet(CDatabase* database, int textLength = 40) : CRecordset(database) {
        m_nFields = 3;
        m_textLength = textLength;
    }
    void DoFieldExchange(CFieldExchange* pFX) override {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, "[first]", m_first);
        RFX_Long(pFX, "[second]", m_second);
        RFX_Text(pFX, "[text]", m_text, m_textLength);
    }

    LONG m_first = 0;
    LONG m_second = 0;
    CString m_text;

  private:
    int m_textLength;
};
