#pragma once

#include <cstdint>

// The values that a typed buffer holds while its field is NULL; an empty cell text stores them.
inline constexpr int kPseudoNullBool = 2;
inline constexpr std::uint8_t kPseudoNullByte = 255;
inline constexpr int kPseudoNullInt = 0x7EE4;
inline constexpr std::int32_t kPseudoNullLong = 0x4A4D4120;
inline constexpr float kPseudoNullSingle = -9.123e19f;
inline constexpr double kPseudoNullDouble = -9.123e19;
// Every part of a NULL timestamp (year, month, day, hour, minute, second and fraction).
inline constexpr int kPseudoNullTimestampPart = 99;

enum class FieldKind : std::int32_t;

// Writes the kind's pseudo-null value into a buffer of the kind; false, with nothing written,
// for the kinds that have none (texts, binaries, dates other than timestamps).
bool WritePseudoNull(FieldKind kind, void* value);
