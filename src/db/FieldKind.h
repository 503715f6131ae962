#pragma once

#include <cstdint>

// The value kind of a bound field, recorded by the exchange function that bound it. The codes are
// shared with the browse grid and the value text conversion.
using FieldKind = std::int32_t;

inline constexpr FieldKind kFieldNone = 0;
inline constexpr FieldKind kFieldBool = 1;
inline constexpr FieldKind kFieldByte = 2;
inline constexpr FieldKind kFieldInt = 3;
inline constexpr FieldKind kFieldLong = 4;
inline constexpr FieldKind kFieldSingle = 6;
inline constexpr FieldKind kFieldDouble = 7;
inline constexpr FieldKind kFieldDate = 8;
inline constexpr FieldKind kFieldBinary = 9;
inline constexpr FieldKind kFieldText = 10;
inline constexpr FieldKind kFieldLongBinary = 11;
inline constexpr FieldKind kFieldTimestamp = 15;
inline constexpr FieldKind kFieldOleDate = 16;
