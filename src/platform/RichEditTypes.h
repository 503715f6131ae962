#pragma once

#include "platform/FontTypes.h"
#include "platform/WinTypes.h"

// The records, flags and notification codes of the rich edit control.

inline constexpr int LF_FACESIZE = 32;

// A character format. `dwMask` names the attributes that are valid (when read) or that are to be
// applied (when set); the others are ignored.
struct CHARFORMAT {
    UINT cbSize = 0;
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;  // twips
    LONG yOffset = 0;  // twips above (positive) or below the baseline
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(CHARFORMAT) == 60, "the record has the size of the ANSI character format");

// A range of positions [start, end) and the format it is to be given.
struct CHARFORMATRANGE {
    long start;
    long end;
    const CHARFORMAT* format;
};

// A range of character positions; cpMax is exclusive, and 0 with -1 means all the text.
struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;
};

inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_OFFSET = 0x10000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFM_ALL = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT |
                                 CFM_CHARSET | CFM_OFFSET | CFM_FACE | CFM_COLOR | CFM_SIZE;

inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;  // with CFM_COLOR: the system's text colour

// Event mask bits and notification codes.
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr UINT EN_CHANGE = 0x0300;

// RedrawWindow flags.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
