#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SqlCase.h"
#include "driver/functions/AccessTextCollation.h"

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

TEST(AccessTextCollation, IsATotalOrderConsistentWithEquality) {
    const std::vector<std::string> texts{"",  "a", "A",  "ab", "aB", "b",    "ä",   "Ä",
                                         "z", "é", "É",  "σ",  "Σ",  "ς",    "ж",   "Ж",
                                         "1", " ", "a ", "ß",  "ss", "\xff", "日本"};
    for (const std::string& a : texts) {
        EXPECT_EQ(AccessTextCollation::Compare(a, a), 0) << a;
        for (const std::string& b : texts) {
            const int ab = AccessTextCollation::Compare(a, b);
            EXPECT_EQ(ab, -AccessTextCollation::Compare(b, a)) << a << " " << b;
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
