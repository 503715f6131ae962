#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SqlCase.h"
#include "driver/functions/AccessTextCollation.h"
#include "driver/functions/Utf8Text.h"

namespace quillmar::driver {
namespace {

using I = std::int64_t;
using T = std::string;

TEST(AccessTextCollation, IgnoresCaseOverUnicode) {
    ExpectCases(SqlConnection(),
                {
                    {"'Ä' = 'ä' COLLATE ACCESSTEXT", I(1)},
                    {"'Ä' = 'ä'", I(0)},
                    {"'abc' = 'ABC' COLLATE ACCESSTEXT", I(1)},
                    {"'abc' < 'ABD' COLLATE ACCESSTEXT", I(1)},
                    {"'a' < 'B' COLLATE ACCESSTEXT", I(1)},
                    {"'ab' < 'abc' COLLATE ACCESSTEXT", I(1)},
                    {"'Straße' = 'STRAßE' COLLATE ACCESSTEXT", I(1)},
                    {"'ÆØÅ' = 'æøå' COLLATE ACCESSTEXT", I(1)},
                    {"'ŁÓDŹ' = 'łódź' COLLATE ACCESSTEXT", I(1)},
                    {"'ΣΟΦΊΑ' = 'σοφία' COLLATE ACCESSTEXT", I(1)},
                    {"'ς' = 'Σ' COLLATE ACCESSTEXT", I(1)},
                    {"'МОСКВА' = 'москва' COLLATE ACCESSTEXT", I(1)},
                    {"'Ё' = 'ё' COLLATE ACCESSTEXT", I(1)},
                    {"'é' = 'e' COLLATE ACCESSTEXT", I(0)},
                    {"'a' = 'a ' COLLATE ACCESSTEXT", I(0)},
                    {"(SELECT count(DISTINCT v COLLATE ACCESSTEXT) FROM (SELECT 'Ä' AS v UNION ALL"
                     " SELECT 'ä' UNION ALL SELECT 'b'))",
                     I(2)},
                });
}

TEST(AccessTextCollation, OrdersWithoutRegardToCase) {
    SqlConnection connection;
    connection.Execute(
        "CREATE TABLE t(v TEXT COLLATE ACCESSTEXT);"
        "INSERT INTO t VALUES ('banana'), ('Apple'), ('cherry'), ('apricot'), ('Banana2');");
    const std::vector<SqlValue> values = connection.Column("SELECT v FROM t ORDER BY v");
    const std::vector<SqlValue> expected{T("Apple"), T("apricot"), T("banana"), T("Banana2"),
                                         T("cherry")};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_TRUE(SameValue(values[i], expected[i])) << i << ": " << Describe(values[i]);
    }
}

// Access's General sort order: a letter with an accent sorts with its base letter, the accent
// deciding only between texts whose letters are alike; equality still tells accents apart.
TEST(AccessTextCollation, SortsAccentedLettersWithTheirBaseLetter) {
    ExpectCases(SqlConnection(),
                {
                    {"'é' < 'f' COLLATE ACCESSTEXT", I(1)},
                    {"'e' < 'é' COLLATE ACCESSTEXT", I(1)},
                    {"'é' < 'ea' COLLATE ACCESSTEXT", I(1)},
                    {"'ä' < 'b' COLLATE ACCESSTEXT", I(1)},
                    {"'Äpfel' < 'Apfelsine' COLLATE ACCESSTEXT", I(1)},
                    {"'Apfel' < 'Äpfel' COLLATE ACCESSTEXT", I(1)},
                    {"'résumé' < 'resumes' COLLATE ACCESSTEXT", I(1)},
                    {"'resume' < 'résumé' COLLATE ACCESSTEXT", I(1)},
                    // the first accent that differs decides, not the last
                    {"'résume' > 'resumé' COLLATE ACCESSTEXT", I(1)},
                    {"'Zug' < 'Zürich' COLLATE ACCESSTEXT", I(1)},
                    {"'Zürich' < 'Zz' COLLATE ACCESSTEXT", I(1)},
                    {"'ÉLAN' = 'élan' COLLATE ACCESSTEXT", I(1)},
                    {"'élan' = 'elan' COLLATE ACCESSTEXT", I(0)},
                    // ß is ss with a difference of its own; æ and œ are ae and oe
                    {"'Straße' > 'Strasse' COLLATE ACCESSTEXT", I(1)},
                    {"'Straße' < 'Strasze' COLLATE ACCESSTEXT", I(1)},
                    {"'ß' = 'ss' COLLATE ACCESSTEXT", I(0)},
                    {"'Æsop' > 'Aesop' COLLATE ACCESSTEXT", I(1)},
                    {"'Æsop' < 'Af' COLLATE ACCESSTEXT", I(1)},
                    {"'Œuvre' < 'Of' COLLATE ACCESSTEXT", I(1)},
                    {"'e' < 'é' COLLATE ACCESSTEXT AND 'é' < 'è' COLLATE ACCESSTEXT AND 'è' < 'ê' "
                     "COLLATE ACCESSTEXT AND 'ê' < 'ë' COLLATE ACCESSTEXT",
                     I(1)},
                    // a combining accent counts with its letter, and is not the same text
                    {"'e' || char(769) || 'lan' < 'Ende' COLLATE ACCESSTEXT", I(1)},
                    {"'e' || char(769) || 'lan' > 'Elan' COLLATE ACCESSTEXT", I(1)},
                    {"'e' || char(769) || 'lan' = 'élan' COLLATE ACCESSTEXT", I(0)},
                    {"'Łódź' < 'Lz' COLLATE ACCESSTEXT", I(1)},
                    {"'Ščedrin' < 'Sd' COLLATE ACCESSTEXT", I(1)},
                    {"'άλφα' < 'β' COLLATE ACCESSTEXT", I(1)},
                    {"'ёж' < 'ж' COLLATE ACCESSTEXT", I(1)},
                    {"'Ёж' > 'еж' COLLATE ACCESSTEXT", I(1)},
                    // characters without a base letter keep their code point's place
                    {"'z' < 'þ' COLLATE ACCESSTEXT", I(1)},
                    {"'9' < 'a' COLLATE ACCESSTEXT", I(1)},
                });
}

TEST(AccessTextCollation, OrdersAColumnAsAccessSortsIt) {
    SqlConnection connection;
    connection.Execute(
        "CREATE TABLE t(v TEXT COLLATE ACCESSTEXT);"
        "INSERT INTO t VALUES ('Zürich'), ('Öl'), ('Bär'), ('Ende'), ('élan'), ('Strasse'), "
        "('Apfel'), ('Zug'), ('Oz'), ('Straße'), ('Bar'), ('Äpfel'), ('Baz'), ('Ol'), ('Elan');");
    const std::vector<SqlValue> values = connection.Column("SELECT v FROM t ORDER BY v");
    const std::vector<SqlValue> expected{T("Apfel"),  T("Äpfel"), T("Bar"),   T("Bär"),
                                         T("Baz"),    T("Elan"),  T("élan"),  T("Ende"),
                                         T("Ol"),     T("Öl"),    T("Oz"),    T("Strasse"),
                                         T("Straße"), T("Zug"),   T("Zürich")};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_TRUE(SameValue(values[i], expected[i])) << i << ": " << Describe(values[i]);
    }
}

std::u32string Folded(const std::string& text) {
    std::u32string folded = Utf8Text::Decode(text);
    for (char32_t& c : folded) {
        c = Utf8Text::Fold(c);
    }
    return folded;
}

TEST(AccessTextCollation, IsATotalOrderConsistentWithEquality) {
    const std::vector<std::string> texts{
        "",   "a",         "A",  "ab",   "aB",       "b",         "ä",  "Ä", "z",
        "é",  "É",         "σ",  "Σ",    "ς",        "ж",         "Ж",  "1", " ",
        "a ", "ß",         "ss", "\xff", "日本",     "e\xcc\x81", "ea", "e", "è",
        "æ",  "Æ",         "ae", "af",   "st",       "ά",         "α",  "ё", "е",
        "ǎ",  "a\xcc\x8c", "ð",  "đ",    "\xcc\x81", "é\xcc\x81", "sß", "ßs"};
    for (const std::string& a : texts) {
        EXPECT_EQ(AccessTextCollation::Compare(a, a), 0) << a;
        for (const std::string& b : texts) {
            const int ab = AccessTextCollation::Compare(a, b);
            EXPECT_EQ(ab, -AccessTextCollation::Compare(b, a)) << a << " " << b;
            // equal exactly when only case tells them apart
            EXPECT_EQ(ab == 0, Folded(a) == Folded(b)) << a << " " << b;
            for (const std::string& c : texts) {
                if (ab <= 0 && AccessTextCollation::Compare(b, c) <= 0) {
                    EXPECT_LE(AccessTextCollation::Compare(a, c), 0) << a << " " << b << " " << c;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::driver
