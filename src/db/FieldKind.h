#pragma once

#include "db/Odbc.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The value kind of a bound field, recorded by the exchange function that bound it. The codes are
// shared with the browse grid and the value text conversion.
enum class FieldKind : std::int32_t {
    None = 0,
    Bool = 1,
    Byte = 2,
    Int = 3,
    Long = 4,
    Single = 6,
    Double = 7,
    Date = 8,  // a time_t; no recordset of the program binds it
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Timestamp = 15,
    OleDate = 16,
};

// How the recordset reads a kind's values from the driver.
enum class FieldRead : std::uint8_t {
    None,        // never read: the field stays NULL
    Text,        // text, read in pieces
    Binary,      // bytes, at most the field's maximum length
    LongBinary,  // bytes, as many as the value has
    Integer,     // an integer, read as its digits (drivers mangle the integer C types)
    Fixed,       // one fixed-size C value
};

// The base style a grid column of the kind takes.
enum class FieldLook : std::uint8_t { None, YesNo, Number, Date, Text, Binary };

// Display widths that are no fixed number of characters.
inline constexpr std::int32_t kWidthOfColumnSize = -1;  // the column's size from the driver
inline constexpr std::int32_t kWidthOfLongBinary = -2;  // all or nothing, as long binaries show

// Everything the layers decide by a field's kind.
struct FieldKindTraits {
    SQLSMALLINT cType = 0;  // the C type the driver is asked for; 0 when never read
    FieldRead read = FieldRead::None;
    // Bytes a fixed-size value takes in a cached row (an OLE date keeps its double); 0 for texts
    // and binaries.
    std::size_t storedBytes = 0;
    FieldLook look = FieldLook::None;
    bool number = false;  // the grid compares and aligns the values as numbers
    // The grid cuts typed text at the display width (a date's text is as long as the locale
    // writes it; "FALSE" is wider than a Yes/No column).
    bool typingLimited = false;
    std::int32_t displayWidth = 0;  // characters, or one of the kWidthOf values
};

// The table of kinds. A kind added to FieldKind and missing here is a -Wswitch warning.
constexpr FieldKindTraits DescribeKind(FieldKind kind) {
    using enum FieldKind;
    constexpr auto kTimestampBytes = sizeof(TIMESTAMP_STRUCT);
    constexpr auto kColumn = kWidthOfColumnSize;
    constexpr auto kLong = kWidthOfLongBinary;
    // clang-format off
    switch (kind) {
        //                      C type                read                  stored           look              number typing width
        case None:       return {};
        case Bool:       return {SQL_C_BIT,            FieldRead::Fixed,      4,               FieldLook::YesNo,  true,  false, 4};
        case Byte:       return {SQL_C_CHAR,           FieldRead::Integer,    1,               FieldLook::Number, true,  true,  3};
        case Int:        return {SQL_C_CHAR,           FieldRead::Integer,    4,               FieldLook::Number, true,  true,  6};
        case Long:       return {SQL_C_CHAR,           FieldRead::Integer,    4,               FieldLook::Number, true,  true,  11};
        case Single:     return {SQL_C_FLOAT,          FieldRead::Fixed,      4,               FieldLook::Number, true,  true,  29};
        case Double:     return {SQL_C_DOUBLE,         FieldRead::Fixed,      8,               FieldLook::Number, true,  true,  29};
        case Date:       return {0,                    FieldRead::None,       0,               FieldLook::Date,   false, false, 24};
        case Binary:     return {SQL_C_BINARY,         FieldRead::Binary,     0,               FieldLook::Binary, false, true,  0};
        case Text:       return {SQL_C_CHAR,           FieldRead::Text,       0,               FieldLook::Text,   false, true,  kColumn};
        case LongBinary: return {SQL_C_BINARY,         FieldRead::LongBinary, 0,               FieldLook::Binary, false, true,  kLong};
        case Timestamp:  return {SQL_C_TYPE_TIMESTAMP, FieldRead::Fixed,      kTimestampBytes, FieldLook::Date,   false, false, 24};
        case OleDate:    return {SQL_C_TYPE_TIMESTAMP, FieldRead::Fixed,      8,               FieldLook::Date,   false, false, 24};
    }
    // clang-format on
    // A code that names no kind.
    return {};
}

// The kinds' traits by code, looked up once per value on every row read, cached and shown: a
// table read, where the switch above would build its answer each time. It runs to the largest
// code, OleDate's; a code beyond it reads as None.
inline constexpr std::size_t kFieldKindCodes = static_cast<std::size_t>(FieldKind::OleDate) + 1;
inline constexpr std::array<FieldKindTraits, kFieldKindCodes> kFieldKindTraits = [] {
    std::array<FieldKindTraits, kFieldKindCodes> table{};
    for (std::size_t code = 0; code < kFieldKindCodes; ++code) {
        table[code] = DescribeKind(static_cast<FieldKind>(code));
    }
    return table;
}();

constexpr const FieldKindTraits& TraitsOf(FieldKind kind) {
    const auto code = static_cast<std::size_t>(kind);
    return kFieldKindTraits[code < kFieldKindCodes ? code : 0];
}

constexpr bool IsDateKind(FieldKind kind) {
    return TraitsOf(kind).look == FieldLook::Date;
}

// The code a kind is stored and compared by.
constexpr std::int32_t CodeOf(FieldKind kind) {
    return static_cast<std::int32_t>(kind);
}

// The kind a result column of the SQL type is bound with; None for a type no kind holds.
// Decimals, big integers and every character type come as text.
FieldKind FieldKindOfSqlType(SQLSMALLINT sqlType);
