#pragma once

#include <string>
#include <string_view>

namespace quillmar::driver {

// UTF-8 text seen as code points, as VBA's text functions count characters. Malformed bytes
// count as one character each (U+FFFD when decoded) so that no input is ever rejected.
class Utf8Text {
  public:
    // Decodes the code point at `pos` and moves `pos` past it.
    static char32_t Next(std::string_view text, std::size_t& pos);
    static std::u32string Decode(std::string_view text);
    static void Append(std::string& out, char32_t codePoint);
    static std::string Encode(std::u32string_view codePoints);
    static std::size_t Length(std::string_view text);
    // Byte offset of the character with index `index` (0-based); text.size() past the end.
    static std::size_t Offset(std::string_view text, std::size_t index);

    static char32_t ToUpper(char32_t codePoint);
    static char32_t ToLower(char32_t codePoint);
    // The code point that all case variants of a letter share, for case-insensitive comparison.
    static char32_t Fold(char32_t codePoint) { return ToLower(ToUpper(codePoint)); }
    static std::string ToUpper(std::string_view text);
    static std::string ToLower(std::string_view text);
};

}  // namespace quillmar::driver
