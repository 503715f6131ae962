#pragma once

#include "db/Odbc.h"

#include <string>
#include <vector>

#include "db/BoundField.h"

// One input parameter of a statement that this layer writes with: the value in the C type of the
// field it comes from, so that the driver compares and stores it as the field holds it (a double
// as its 8 bytes, never as a text of some digits). Owns its bytes; bind it where it stays until
// the statement has run.
class StatementParameter {
  public:
    // The field's value as it is now; `columnType` is the SQL type the result column has, which
    // decides a date's text form. A value held as text goes as that text.
    static StatementParameter OfField(const BoundField& field, SQLSMALLINT columnType);
    static StatementParameter OfDouble(double value);

    bool IsNull() const { return m_length == SQL_NULL_DATA; }
    SQLRETURN Bind(SQLHSTMT statement, SQLUSMALLINT number);

  private:
    StatementParameter(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data, std::size_t size);

    SQLSMALLINT m_cType = SQL_C_CHAR;
    SQLSMALLINT m_sqlType = SQL_VARCHAR;
    std::vector<char> m_bytes;
    SQLLEN m_length = 0;
};

// The text of a date and time in the ODBC canonical form "yyyy-mm-dd hh:mm:ss[.fff]", the date or
// the time alone for a column of that type.
std::string CanonicalTimestampText(const TIMESTAMP_STRUCT& stamp, SQLSMALLINT columnType);
