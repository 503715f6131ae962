#pragma once

#include <vector>

#include "platform/Msg.h"
#include "platform/WinTypes.h"

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// One accelerator: a virtual key with its modifiers (FVIRTKEY set) or a typed character.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct AcceleratorTable {
    int id;
    std::vector<ACCEL> entries;
};

using HACCEL = const AcceleratorTable*;

class CWnd;

// Looks the key press up in the table, in the table's order; on a match sends the entry's command
// to the target window and answers true.
bool TranslateAccelerator(CWnd* target, HACCEL table, const MSG& message);
