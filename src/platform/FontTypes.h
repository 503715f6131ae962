#pragma once

#include "platform/WinTypes.h"

// The values that describe a font logically: weight, character set, pitch and family.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;

inline constexpr unsigned FIXED_PITCH = 0x01;
inline constexpr unsigned FF_SWISS = 0x20;
inline constexpr unsigned FF_MODERN = 0x30;
