#pragma once

#include <cstdint>
#include <string>

namespace quillmar::driver {

// The kinds of value an Access column (or an expression over columns) holds.
//
// How each kind is held inside the embedded SQLite engine, which every part of the driver relies
// on (the virtual tables produce these values, the VBA functions take and return them, the
// translator's type inference assumes them, the ODBC layer converts them to C types):
//   Boolean   INTEGER -1 (Yes) or 0 (No), as Access's expressions see it
//   Byte, Integer, Long   INTEGER
//   Currency  REAL, a value with at most four decimals; shown and converted rounded to four
//   Single, Double        REAL
//   Numeric   REAL when the value's digits fit a double exactly, else TEXT of its digits
//   DateTime  REAL: the OLE automation date, days since 1899-12-30 00:00:00, the time of day as
//             the fraction (what Access stores; arithmetic and ordering work on it directly)
//   Text, Memo            TEXT, UTF-8
//   Binary, Ole           BLOB
//   Guid      TEXT "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
//   Null      SQL NULL, in every kind
enum class AccessType {
    Unknown,  // an expression whose kind cannot be told before it runs: the ODBC layer takes the
              // kind from the values' storage class
    Boolean,
    Byte,
    Integer,
    Long,
    Currency,
    Single,
    Double,
    Numeric,
    DateTime,
    Text,
    Memo,
    Binary,
    Ole,
    Guid,
};

struct ColumnType {
    AccessType type = AccessType::Unknown;
    // Text, Binary: the declared length in characters or bytes; 0 when not known.
    std::int32_t size = 0;
    // Numeric: the declared precision and scale.
    std::int32_t precision = 0;
    std::int32_t scale = 0;
    bool autoNumber = false;
};

}  // namespace quillmar::driver
