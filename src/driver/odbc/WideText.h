#pragma once

#include <sql.h>
#include <sqlucode.h>

#include <string>
#include <string_view>

namespace quillmar::driver {

// UTF-16 (SQLWCHAR) <-> UTF-8 for the Unicode entry points. Unpaired surrogates and invalid UTF-8
// become U+FFFD, so that a bad byte never cuts a text short.
class WideText {
  public:
    // `length` in characters, or SQL_NTS for a terminated text; a null pointer is the empty text.
    static std::string ToUtf8(const SQLWCHAR* text, SQLINTEGER length);
    static std::u16string FromUtf8(std::string_view text);
};

}  // namespace quillmar::driver
