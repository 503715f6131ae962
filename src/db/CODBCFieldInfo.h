#pragma once

#include "db/Odbc.h"

#include "platform/WinTypes.h"

// How the driver describes one result column.
class CODBCFieldInfo {
  public:
    CString m_strName;
    SQLSMALLINT m_nSQLType = 0;
    SQLULEN m_nPrecision = 0;
    SQLSMALLINT m_nScale = 0;
    SQLSMALLINT m_nNullability = SQL_NULLABLE_UNKNOWN;
};
