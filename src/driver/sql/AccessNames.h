#pragma once

#include <string>
#include <string_view>

namespace quillmar::driver {

// Keywords compare without regard to ASCII case.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// Access names (aliases, fields) compare without regard to case, also of accented Latin, Greek
// and Cyrillic letters: the UTF-8 name with those letters in lower case.
std::string FoldName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

// A name as a double-quoted SQLite identifier, inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);
// A text as a single-quoted SQLite literal, inner quotes doubled.
std::string QuoteText(std::string_view text);

}  // namespace quillmar::driver
