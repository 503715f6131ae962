#pragma once

#include <string_view>

struct sqlite3;

namespace quillmar::driver {

// Access's text comparison: case-insensitive over all of Unicode. Texts that differ only in case
// compare equal; all others are ordered by their case-folded code points, which makes it a total
// order that agrees with that equality.
class AccessTextCollation {
  public:
    static constexpr const char* kName = "ACCESSTEXT";
    static int Compare(std::string_view left, std::string_view right);
    static bool Equal(std::string_view left, std::string_view right) {
        return Compare(left, right) == 0;
    }
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
