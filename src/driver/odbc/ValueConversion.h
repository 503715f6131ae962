#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>

#include "driver/AccessColumnType.h"
#include "driver/odbc/Diagnostics.h"
#include "driver/odbc/ResultSet.h"

namespace quillmar::driver {

// Where a value goes: the C type, the caller's buffer and its length, and where its length or
// SQL_NULL_DATA goes (the two may be one variable, or null).
struct ConversionTarget {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLPOINTER buffer = nullptr;
    SQLLEN capacity = 0;
    SQLLEN* length = nullptr;
    SQLLEN* indicator = nullptr;
    // SQL_C_NUMERIC: the scale the number is written with.
    SQLSMALLINT numericScale = 0;
};

// How much of a value SQLGetData has handed out in earlier calls on the same column.
struct PieceState {
    bool started = false;
    std::size_t offset = 0;  // bytes of the converted value already handed out
};

// Converts the values SQLite holds for each kind of Access value (AccessColumnType.h) into the C
// types ODBC callers ask for, with ODBC's outcomes: 01004 when a text or binary value is cut,
// 01S07 when a fraction is dropped, 22003 when a number does not fit, 22018 when a text is no
// value of the asked type, 07006 when the conversion does not exist.
class ValueConversion {
  public:
    // The value's text as Access shows it and mdb-export prints it: currency with four decimals,
    // Single to 8 significant digits, Double as its shortest exact form, Yes/No as 1 or 0, dates
    // as "yyyy-mm-dd hh:mm:ss", binary values as hexadecimal digits, a GUID as ODBC writes it
    // (36 characters, no braces).
    static std::string Text(const CellValue& value, const ColumnType& type);

    // Writes one value. With `pieces` (SQLGetData), a long character or binary value comes in
    // parts over several calls and SQL_NO_DATA answers once all of it has been handed out;
    // without (bound columns) each call writes the value from its start. Throws DriverError.
    static SQLRETURN Convert(const CellValue& value, const ColumnType& type,
                             const ConversionTarget& target, PieceState* pieces,
                             Diagnostics& diagnostics);

    // The bytes of a fixed-size C type; 0 for the character and binary types.
    static std::size_t FixedSize(SQLSMALLINT cType);

    // The C type SQL_C_DEFAULT stands for with a column of this kind.
    static SQLSMALLINT DefaultCType(const ColumnType& type);
};

}  // namespace quillmar::driver
