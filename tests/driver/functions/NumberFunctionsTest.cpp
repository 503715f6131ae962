#include <gtest/gtest.h>

#include "SqlCase.h"

namespace quillmar::driver {
namespace {

using I = std::int64_t;
using T = std::string;

TEST(NumberFunctions, RoundingAndArithmetic) {
    ExpectCases(SqlConnection(),
                {
                    // Round: half to even.
                    {"acc_round(2.5)", 2.0},
                    {"acc_round(3.5)", 4.0},
                    {"acc_round(-2.5)", -2.0},
                    {"acc_round(2.51)", 3.0},
                    {"acc_round(1.25, 1)", 1.2},
                    {"acc_round(1.2345, 2)", 1.23},
                    {"acc_round(12)", I(12)},
                    {"acc_round('2.5')", 2.0},
                    {"acc_round(1.5, -1)", SqlError{"Invalid procedure call or argument in Round"}},
                    {"acc_round(NULL)", SqlNull{}},
                    // Int floors, Fix truncates; integers stay integers.
                    {"acc_int(-2.5)", -3.0},
                    {"acc_int(2.5)", 2.0},
                    {"acc_fix(-2.5)", -2.0},
                    {"acc_fix(2.9)", 2.0},
                    {"acc_int(7)", I(7)},
                    {"acc_int('x')", SqlError{"Data type mismatch in Int"}},
                    {"acc_abs(-3)", I(3)},
                    {"acc_abs(-2.5)", 2.5},
                    {"acc_abs('-2')", 2.0},
                    {"acc_abs(NULL)", SqlNull{}},
                    {"acc_sgn(-5.5)", I(-1)},
                    {"acc_sgn(0)", I(0)},
                    {"acc_sgn('3')", I(1)},
                    {"acc_sqr(16)", 4.0},
                    {"acc_sqr(-1)", SqlError{"Invalid procedure call or argument in Sqr"}},
                    {"acc_exp(0)", 1.0},
                    {"acc_exp(1000)", SqlError{"Overflow in Exp"}},
                    {"acc_log(1)", 0.0},
                    {"acc_log(0)", SqlError{"Invalid procedure call or argument in Log"}},
                });
}

TEST(NumberFunctions, ValAndStr) {
    ExpectCases(SqlConnection(), {
                                     {"acc_val('  12 34abc')", 1234.0},
                                     {"acc_val('&H1F')", 31.0},
                                     {"acc_val('&o17')", 15.0},
                                     {"acc_val('&HFFFF')", 65535.0},
                                     {"acc_val('1.5e2x')", 150.0},
                                     {"acc_val('1.5ex')", 1.5},
                                     {"acc_val('-3.5')", -3.5},
                                     {"acc_val('1,234')", 1.0},
                                     {"acc_val(' . 5')", 0.5},
                                     {"acc_val('abc')", 0.0},
                                     {"acc_val('')", 0.0},
                                     {"acc_val(NULL)", SqlNull{}},
                                     {"acc_str(5)", T(" 5")},
                                     {"acc_str(-5)", T("-5")},
                                     {"acc_str(1.5)", T(" 1.5")},
                                     {"acc_str(0)", T(" 0")},
                                     {"acc_str('12')", T(" 12")},
                                     {"acc_str('x')", SqlError{"Data type mismatch in Str"}},
                                     {"acc_str(NULL)", SqlNull{}},
                                 });
}

TEST(NumberFunctions, ConversionsRoundHalfToEvenAndCheckRange) {
    ExpectCases(SqlConnection(), {
                                     {"acc_cint(2.5)", I(2)},
                                     {"acc_cint(3.5)", I(4)},
                                     {"acc_cint(-2.5)", I(-2)},
                                     {"acc_cint(-3.5)", I(-4)},
                                     {"acc_cint(32767.4)", I(32767)},
                                     {"acc_cint(32767.5)", SqlError{"Overflow in CInt"}},
                                     {"acc_cint(-32768)", I(-32768)},
                                     {"acc_cint(-32769)", SqlError{"Overflow in CInt"}},
                                     {"acc_cint('12')", I(12)},
                                     {"acc_cint(' 1,234 ')", I(1234)},
                                     {"acc_cint('True')", I(-1)},
                                     {"acc_cint('x')", SqlError{"Data type mismatch in CInt"}},
                                     {"acc_cint(NULL)", SqlNull{}},
                                     {"acc_clng(2147483647.4)", I(2147483647)},
                                     {"acc_clng(2147483647.5)", SqlError{"Overflow in CLng"}},
                                     {"acc_clng(-2147483648.4)", I(-2147483648)},
                                     {"acc_clng(0.5)", I(0)},
                                     {"acc_clng(1.5)", I(2)},
                                     {"acc_csng(0.1)", static_cast<double>(0.1f)},
                                     {"acc_csng(1e39)", SqlError{"Overflow in CSng"}},
                                     {"acc_cdbl('1.5')", 1.5},
                                     {"acc_cdbl('1,234.5')", 1234.5},
                                     {"acc_cdbl('-1.5E+3')", -1500.0},
                                     {"acc_cdbl(7)", 7.0},
                                     {"acc_cdbl('x')", SqlError{"Data type mismatch in CDbl"}},
                                     {"acc_ccur(1.23456)", 1.2346},
                                     {"acc_ccur('2.5')", 2.5},
                                     {"acc_ccur(1e15)", SqlError{"Overflow in CCur"}},
                                     {"acc_cdec('12.25')", 12.25},
                                     {"acc_cdec(3)", I(3)},
                                     {"acc_cbool(5)", I(-1)},
                                     {"acc_cbool(0)", I(0)},
                                     {"acc_cbool('True')", I(-1)},
                                     {"acc_cbool('false')", I(0)},
                                     {"acc_cbool('0')", I(0)},
                                     {"acc_cbool('x')", SqlError{"Data type mismatch in CBool"}},
                                     {"acc_cdate('1/2/2000')", 36527.0},
                                     {"acc_cdate('2000-01-02 18:00')", 36527.75},
                                     {"acc_cdate(36527)", 36527.0},
                                     {"acc_cdate('36527.5')", 36527.5},
                                     {"acc_cdate('x')", SqlError{"Data type mismatch in CDate"}},
                                     {"acc_cstr(1.5)", T("1.5")},
                                     {"acc_cstr(12)", T("12")},
                                     {"acc_cstr(-0.25)", T("-0.25")},
                                     {"acc_cstr(1e20)", T("1E+20")},
                                     {"acc_cstr(0.0001)", T("0.0001")},
                                     {"acc_cstr(0.00001)", T("1E-05")},
                                     {"acc_cstr(1.0 / 3)", T("0.333333333333333")},
                                     {"acc_cstr(0.1 + 0.2)", T("0.3")},
                                     {"acc_cstr(123456789012345.0)", T("123456789012345")},
                                     {"acc_cstr(1234567890123456.0)", T("1.23456789012346E+15")},
                                     {"acc_cstr('abc')", T("abc")},
                                     {"acc_cstr(NULL)", SqlNull{}},
                                 });
}

}  // namespace
}  // namespace quillmar::driver
