#pragma once

#include "db/Odbc.h"

#include <vector>

#include "platform/WinTypes.h"

// The value of a long binary field: a memory block and the number of bytes of value it holds.
// A field with no block has an empty m_hData.
class CLongBinary {
  public:
    std::vector<BYTE> m_hData;
    SQLULEN m_dwDataLength = 0;
};
