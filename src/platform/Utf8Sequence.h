#pragma once

#include <cstddef>

// Recognises one UTF-8 sequence in a byte string; knows no Qt, so that the Qt-free layers can
// count characters the way the editor's text does.
class Utf8Sequence {
  public:
    // Length in bytes of the valid UTF-8 sequence starting at `bytes`, or 0 when it is not valid
    // (overlong, a surrogate, beyond U+10FFFF or cut short by `available`).
    static std::size_t Length(const unsigned char* bytes, std::size_t available) {
        const unsigned char lead = bytes[0];
        if (lead < 0x80) {
            return 1;
        }
        std::size_t length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            minimum = 0x80;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            minimum = 0x800;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            minimum = 0x10000;
            code = lead & 0x07;
        } else {
            return 0;
        }
        if (length > available) {
            return 0;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[i] & 0xC0) != 0x80) {
                return 0;
            }
            code = (code << 6) | (bytes[i] & 0x3F);
        }
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (code < minimum || code > 0x10FFFF || surrogate) {
            return 0;
        }
        return length;
    }
};
