#include "platform/AcceleratorTable.h"

#include "platform/CWnd.h"

namespace {

bool Matches(const ACCEL& entry, const MSG& message) {
    if ((entry.fVirt & FVIRTKEY) != 0) {
        return message.virtualKey == entry.key &&
               message.control == ((entry.fVirt & FCONTROL) != 0) &&
               message.alt == ((entry.fVirt & FALT) != 0) &&
               message.shift == ((entry.fVirt & FSHIFT) != 0);
    }
    // A character entry fires on the typed character, whatever key produced it.
    if (message.control || message.alt != ((entry.fVirt & FALT) != 0)) {
        return false;
    }
    return message.text.size() == 1 && static_cast<unsigned char>(message.text[0]) == entry.key;
}

}  // namespace

bool TranslateAccelerator(CWnd* target, HACCEL table, const MSG& message) {
    if (target == nullptr || table == nullptr) {
        return false;
    }
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return false;
    }
    for (const ACCEL& entry : table->entries) {
        if (Matches(entry, message)) {
            target->SendCommand(entry.cmd);
            return true;
        }
    }
    return false;
}
