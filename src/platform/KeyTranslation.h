#pragma once

#include "platform/Msg.h"

class QKeyEvent;

// Describes a Qt key press as a key-down message: virtual key, modifiers and typed text.
MSG TranslateKeyEvent(const QKeyEvent& event);
