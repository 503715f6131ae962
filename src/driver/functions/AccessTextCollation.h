#pragma once

#include <string_view>

struct sqlite3;

namespace quillmar::driver {

// Access's text comparison, in the manner of its General sort order. Case is ignored over all of
// Unicode. Texts are ordered first by their letters without accents, an accented Latin, Greek or
// Cyrillic letter standing for its base letter (é for e, ä for a, ß for ss, æ for ae, also with a
// combining accent after the letter); among texts alike in that, by their accents from the first
// one on (e before é before è); and among the rest by their case-folded code points. So only texts
// that differ in case alone compare equal ('é' is not 'e'), and the order is total and agrees
// with that equality.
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
