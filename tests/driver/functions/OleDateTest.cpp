#include <gtest/gtest.h>

#include "driver/functions/OleDate.h"

namespace quillmar::driver {
namespace {

struct PartsCase {
    DateTimeParts parts;
    double value;
};

// Serial numbers as Access stores them: 2000-01-01 is 36526, 1899-12-30 is 0, and before that
// the whole days count back while the time of day still counts forward.
const PartsCase kPartsCases[] = {
    {{1899, 12, 30, 0, 0, 0}, 0.0},    {{1899, 12, 30, 12, 0, 0}, 0.5},
    {{1899, 12, 29, 6, 0, 0}, -1.25},  {{1899, 12, 1, 18, 0, 0}, -29.75},
    {{1900, 1, 1, 0, 0, 0}, 2.0},      {{1900, 3, 1, 0, 0, 0}, 61.0},
    {{2000, 1, 1, 0, 0, 0}, 36526.0},  {{2000, 2, 29, 18, 0, 0}, 36585.75},
    {{100, 1, 1, 0, 0, 0}, -657434.0}, {{9999, 12, 31, 0, 0, 0}, 2958465.0},
};

TEST(OleDate, FromPartsAndBack) {
    for (const PartsCase& c : kPartsCases) {
        const auto value = OleDate::FromParts(c.parts);
        ASSERT_TRUE(value.has_value()) << c.value;
        EXPECT_DOUBLE_EQ(*value, c.value);
        const DateTimeParts parts = OleDate::ToParts(c.value);
        EXPECT_EQ(parts.year, c.parts.year) << c.value;
        EXPECT_EQ(parts.month, c.parts.month) << c.value;
        EXPECT_EQ(parts.day, c.parts.day) << c.value;
        EXPECT_EQ(parts.hour, c.parts.hour) << c.value;
        EXPECT_EQ(parts.minute, c.parts.minute) << c.value;
        EXPECT_EQ(parts.second, c.parts.second) << c.value;
    }
}

TEST(OleDate, RejectsPartsOutOfRange) {
    EXPECT_FALSE(OleDate::FromParts({2001, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({1900, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({2000, 13, 1, 0, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({2000, 4, 31, 0, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({99, 12, 31, 0, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({10000, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({2000, 1, 1, 24, 0, 0}));
    EXPECT_FALSE(OleDate::FromParts({2000, 1, 1, 0, 60, 0}));
    EXPECT_TRUE(OleDate::FromParts({2000, 2, 29, 23, 59, 59}));
}

TEST(OleDate, RoundsToTheNearestSecond) {
    // 0.4 s before midnight is the next day; 0.4 s after a second is that second.
    const DateTimeParts late = OleDate::ToParts(36526.0 + (86400.0 - 0.4) / 86400.0);
    EXPECT_EQ(late.day, 2);
    EXPECT_EQ(late.hour, 0);
    const DateTimeParts early = OleDate::ToParts(36526.0 + 10.4 / 86400.0);
    EXPECT_EQ(early.second, 10);
    // Before 1899-12-30 the fraction still counts forward.
    const DateTimeParts before = OleDate::ToParts(-1.0 - (86400.0 - 0.3) / 86400.0);
    EXPECT_EQ(before.year, 1899);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 30);
    EXPECT_EQ(before.hour, 0);
}

struct ParseCase {
    const char* text;
    std::optional<double> value;
};

constexpr double kSecond = 1.0 / 86400.0;

const ParseCase kParseCases[] = {
    {"1/2/2000", 36527.0},
    {"01/02/2000", 36527.0},
    {"2000-01-02", 36527.0},
    {"2000/1/2", 36527.0},
    {"2-Jan-2000", 36527.0},
    {"2 January 2000", 36527.0},
    {"Jan 2, 2000", 36527.0},
    {"January 2 2000", 36527.0},
    {"1/2/00", 36527.0},
    {"1/1/99", 36161.0},
    {"1/1/29", 47119.0},
    {"1/1/30", 10959.0},
    {"13/1/2000", 36538.0},
    {"  1/2/2000  ", 36527.0},
    {"1/2/2000 15:30:15", 36527.0 + 55815 * kSecond},
    {"1/2/2000 3:30:15 PM", 36527.0 + 55815 * kSecond},
    {"2000-01-02 00:00:01", 36527.0 + kSecond},
    {"1/1/2000 12:00 AM", 36526.0},
    {"1/1/2000 12:00 PM", 36526.5},
    {"3:30 PM", 0.6458333333333334},
    {"15:30", 0.6458333333333334},
    {"6 AM", 0.25},
    {"12/29/1899 6:00", -1.25},
    {"2/30/2000", std::nullopt},
    {"2/29/2001", std::nullopt},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"25:00", std::nullopt},
    {"1/2/2000 10:61", std::nullopt},
    {"13:00 PM", std::nullopt},
    {"1/2/3/4", std::nullopt},
    {"Foo 2, 2000", std::nullopt},
    {"1/2/2000 #", std::nullopt},
};

TEST(OleDate, ParsesTheTextsAccessReadsAsDates) {
    for (const ParseCase& c : kParseCases) {
        const auto value = OleDate::Parse(c.text);
        if (!c.value) {
            EXPECT_FALSE(value.has_value()) << c.text << " gave " << value.value_or(0);
            continue;
        }
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_NEAR(*value, *c.value, 1e-9) << c.text;
    }
}

}  // namespace
}  // namespace quillmar::driver
