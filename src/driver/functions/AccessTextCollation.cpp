#include "driver/functions/AccessTextCollation.h"

#include <sqlite3.h>

#include "driver/functions/Utf8Text.h"

namespace quillmar::driver {

namespace {

char32_t FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char32_t>(c + ('a' - 'A')) : c;
}

int CompareCallback(void*, int leftSize, const void* left, int rightSize, const void* right) {
    return AccessTextCollation::Compare(
        std::string_view(static_cast<const char*>(left), static_cast<std::size_t>(leftSize)),
        std::string_view(static_cast<const char*>(right), static_cast<std::size_t>(rightSize)));
}

}  // namespace

int AccessTextCollation::Compare(std::string_view left, std::string_view right) {
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        const auto lc = static_cast<unsigned char>(left[l]);
        const auto rc = static_cast<unsigned char>(right[r]);
        char32_t lf = 0;
        char32_t rf = 0;
        if (lc < 0x80 && rc < 0x80) {
            lf = FoldAscii(lc);
            rf = FoldAscii(rc);
            ++l;
            ++r;
        } else {
            lf = Utf8Text::Fold(Utf8Text::Next(left, l));
            rf = Utf8Text::Fold(Utf8Text::Next(right, r));
        }
        if (lf != rf) {
            return lf < rf ? -1 : 1;
        }
    }
    if (l < left.size()) {
        return 1;
    }
    return r < right.size() ? -1 : 0;
}

void AccessTextCollation::Register(sqlite3* db) {
    sqlite3_create_collation_v2(db, kName, SQLITE_UTF8, nullptr, CompareCallback, nullptr);
}

}  // namespace quillmar::driver
