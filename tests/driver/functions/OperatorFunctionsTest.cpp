#include <gtest/gtest.h>

#include "SqlCase.h"

namespace quillmar::driver {
namespace {

using I = std::int64_t;
using T = std::string;

TEST(OperatorFunctions, ArithmeticAndConcatenation) {
    ExpectCases(
        SqlConnection(),
        {
            // & : Null is empty unless both are Null; numbers as their text.
            {"acc_concat(NULL, NULL)", SqlNull{}},
            {"acc_concat('a', NULL)", T("a")},
            {"acc_concat(NULL, 'b')", T("b")},
            {"acc_concat(1.5, 'x')", T("1.5x")},
            {"acc_concat(1, 2)", T("12")},
            {"acc_concat(0.1 + 0.2, '')", T("0.3")},
            {"acc_concat(-1, '')", T("-1")},
            // + : numbers add, texts join, a numeric text counts as its number, Null propagates.
            {"acc_add(1, 2)", I(3)},
            {"acc_add(1.5, 1)", 2.5},
            {"acc_add('a', 'b')", T("ab")},
            {"acc_add('1', '2')", T("12")},
            {"acc_add(1, '2')", I(3)},
            {"acc_add('1.5', 1)", 2.5},
            {"acc_add(NULL, 1)", SqlNull{}},
            {"acc_add('a', NULL)", SqlNull{}},
            {"acc_add(1, 'x')", SqlError{"Data type mismatch"}},
            {"acc_add(9223372036854775807, 1)", 9223372036854775808.0},
            // / : always floating point.
            {"acc_div(7, 2)", 3.5},
            {"acc_div(4, 2)", 2.0},
            {"acc_div('9', 3)", 3.0},
            {"acc_div(1, 0)", SqlError{"Division by zero"}},
            {"acc_div(NULL, 0)", SqlNull{}},
            // \ and Mod round both operands half to even first.
            {"acc_intdiv(7, 2.5)", I(3)},
            {"acc_intdiv(7, 2)", I(3)},
            {"acc_intdiv(-7, 2)", I(-3)},
            {"acc_intdiv(7.5, 2)", I(4)},
            {"acc_intdiv(6.5, 2)", I(3)},
            {"acc_intdiv(1, 0.4)", SqlError{"Division by zero"}},
            {"acc_intdiv(1, NULL)", SqlNull{}},
            {"acc_mod(-7, 3)", I(-1)},
            {"acc_mod(7, -3)", I(1)},
            {"acc_mod(10, 3)", I(1)},
            {"acc_mod(7.5, 2)", I(0)},
            {"acc_mod(6.5, 4)", I(2)},
            {"acc_mod(5, 0)", SqlError{"Division by zero"}},
            {"acc_mod('x', 2)", SqlError{"Data type mismatch in Mod"}},
            // ^
            {"acc_pow(2, 10)", 1024.0},
            {"acc_pow(4, 0.5)", 2.0},
            {"acc_pow(2, -1)", 0.5},
            {"acc_pow(-8, 1.0 / 3)", SqlError{"Invalid procedure call or argument"}},
            {"acc_pow(0, -1)", SqlError{"Division by zero"}},
            {"acc_pow(NULL, 2)", SqlNull{}},
        });
}

TEST(OperatorFunctions, LikeWithBothWildcardSets) {
    ExpectCases(SqlConnection(), {
                                     {"acc_like('abc', '[!x]b?')", I(1)},
                                     {"acc_like('xbc', '[!x]b?')", I(0)},
                                     {"acc_like('abc', 'a*')", I(1)},
                                     {"acc_like('ABC', 'a*')", I(1)},
                                     {"acc_like('abc', 'a%')", I(1)},
                                     {"acc_like('abc', 'a_c')", I(1)},
                                     {"acc_like('abc', 'a?c')", I(1)},
                                     {"acc_like('ac', 'a?c')", I(0)},
                                     {"acc_like('a1c', 'a#c')", I(1)},
                                     {"acc_like('abc', 'a#c')", I(0)},
                                     {"acc_like('b', '[a-c]')", I(1)},
                                     {"acc_like('B', '[a-c]')", I(1)},
                                     {"acc_like('d', '[a-c]')", I(0)},
                                     {"acc_like('d', '[!a-c]')", I(1)},
                                     {"acc_like('x', '[a-cx]')", I(1)},
                                     {"acc_like('a*c', 'a[*]c')", I(1)},
                                     {"acc_like('abc', 'a[*]c')", I(0)},
                                     {"acc_like('50%', '50[%]')", I(1)},
                                     {"acc_like('500', '50[%]')", I(0)},
                                     {"acc_like('abc', 'abc*')", I(1)},
                                     {"acc_like('abcd', 'abc')", I(0)},
                                     {"acc_like('', '*')", I(1)},
                                     {"acc_like('', '?')", I(0)},
                                     {"acc_like('mississippi', '*sip*')", I(1)},
                                     {"acc_like('mississippi', 'm*s*s*i')", I(1)},
                                     {"acc_like('mississippi', 'm*x*')", I(0)},
                                     {"acc_like('Ärger', 'ä*')", I(1)},
                                     {"acc_like('ÉTÉ', '?té')", I(1)},
                                     {"acc_like('Москва', 'м*А')", I(1)},
                                     {"acc_like(123, '1#3')", I(1)},
                                     {"acc_like(NULL, 'a')", SqlNull{}},
                                     {"acc_like('a', NULL)", SqlNull{}},
                                     {"acc_like('abc', '[a')", SqlError{"Invalid pattern"}},
                                 });
}

TEST(OperatorFunctions, LikeOverRowsWithPerRowPatterns) {
    // The pattern is cached per statement when constant and compiled per row otherwise.
    SqlConnection connection;
    connection.Execute(
        "CREATE TABLE t(v, p); INSERT INTO t VALUES ('apple', 'a*'), ('berry', 'a*'),"
        " ('cherry', 'c?erry'), ('date', '*x');");
    const std::vector<SqlValue> constant =
        connection.Column("SELECT acc_like(v, 'a*') FROM t ORDER BY rowid");
    const std::vector<SqlValue> perRow =
        connection.Column("SELECT acc_like(v, p) FROM t ORDER BY rowid");
    ASSERT_EQ(constant.size(), 4u);
    ASSERT_EQ(perRow.size(), 4u);
    const std::int64_t expectedConstant[] = {1, 0, 0, 0};
    const std::int64_t expectedPerRow[] = {1, 0, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(SameValue(constant[i], SqlValue(expectedConstant[i]))) << i;
        EXPECT_TRUE(SameValue(perRow[i], SqlValue(expectedPerRow[i]))) << i;
    }
}

TEST(OperatorFunctions, DateLiterals) {
    ExpectCases(SqlConnection(), {
                                     {"acc_dateliteral('1/1/1996')", 35065.0},
                                     {"acc_dateliteral('1996-01-01')", 35065.0},
                                     {"acc_dateliteral('1996-01-01 12:00')", 35065.5},
                                     {"acc_dateliteral('1/1/1996 6:00 PM')", 35065.75},
                                     {"acc_dateliteral('12/29/1899 06:00:00')", -1.25},
                                     {"acc_dateliteral('nope')", SqlError{"nope"}},
                                     {"acc_dateliteral('2/30/1996')", SqlError{"2/30/1996"}},
                                 });
}

}  // namespace
}  // namespace quillmar::driver
