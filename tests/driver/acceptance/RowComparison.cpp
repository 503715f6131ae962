#include "tests/driver/acceptance/RowComparison.h"

#include <algorithm>

std::string RowText(const CanonicalRow& row) {
    std::string text = "|";
    for (const auto& value : row) {
        text += (value ? *value : std::string("NULL")) + "|";
    }
    return text;
}

::testing::AssertionResult SameRows(std::vector<CanonicalRow> actual,
                                    std::vector<CanonicalRow> expected, bool ordered) {
    if (!ordered) {
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
    }
    const auto [actualAt, expectedAt] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (actualAt == actual.end() && expectedAt == expected.end()) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure();
    failure << "the driver answered " << actual.size() << " rows, expected " << expected.size()
            << (ordered ? " in order" : " in any order") << "; first difference at row "
            << (actualAt - actual.begin()) << ":\n  driver:   "
            << (actualAt != actual.end() ? RowText(*actualAt) : std::string("(no more rows)"))
            << "\n  expected: "
            << (expectedAt != expected.end() ? RowText(*expectedAt)
                                             : std::string("(no more rows)"));
    return failure;
}
