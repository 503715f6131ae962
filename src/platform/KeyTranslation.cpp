/*
 * Turns a Qt key press into a message in the style of the Windows API. TranslateKeyEvent reads the
 * modifiers first, because Alt decides the message kind, then gets the key code from VirtualKeyOf;
 * the typed text travels separately as UTF-8.
 */
#include "platform/KeyTranslation.h"

#include <QKeyEvent>

namespace {

UINT VirtualKeyOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    }
    // Function keys, like letters and digits, are mapped by their distance from the first of their
    // range: F5 gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab; both give VK_TAB, and the message's shift flag tells
        // them apart.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        default:
            // Zero stands for a key without a mapping here; the message still carries its text and
            // modifiers.
            return 0;
    }
}

}  // namespace

MSG TranslateKeyEvent(const QKeyEvent& event) {
    MSG message;
    Qt::KeyboardModifiers modifiers = event.modifiers();
    message.alt = (modifiers & Qt::AltModifier) != 0;
    message.control = (modifiers & Qt::ControlModifier) != 0;
    message.shift = (modifiers & Qt::ShiftModifier) != 0;
    message.message = message.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    message.virtualKey = VirtualKeyOf(event.key());
    message.text = event.text().toStdString();
    return message;
}
