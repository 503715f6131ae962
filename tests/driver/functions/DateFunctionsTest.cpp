#include <gtest/gtest.h>

#include "SqlCase.h"

namespace quillmar::driver {
namespace {

using I = std::int64_t;
using T = std::string;

// Dates as serial numbers: 2000-01-01 (a Saturday) is 36526.

TEST(DateFunctions, PartsOfADate) {
    ExpectCases(
        SqlConnection(),
        {
            {"acc_year(36526.5)", I(2000)},
            {"acc_month(acc_dateliteral('2/29/2000'))", I(2)},
            {"acc_day('3/15/2001')", I(15)},
            {"acc_hour(0.75)", I(18)},
            {"acc_minute(36526 + 754.0 / 1440)", I(34)},
            {"acc_second('1/1/2000 10:20:30')", I(30)},
            {"acc_year(-1.25)", I(1899)},
            {"acc_day(-1.25)", I(29)},
            {"acc_hour(-1.25)", I(6)},
            {"acc_year(NULL)", SqlNull{}},
            {"acc_year('abc')", SqlError{"Data type mismatch in Year"}},
            {"acc_year(1e10)", SqlError{"Overflow in Year"}},
            {"acc_weekday(36526)", I(7)},
            {"acc_weekday(36527)", I(1)},
            {"acc_weekday(36526, 2)", I(6)},
            {"acc_weekday(36526, 0)", I(7)},
            {"acc_weekday(-1)", I(6)},
            {"acc_weekday(36526, 8)", SqlError{"Invalid procedure call or argument in Weekday"}},
            {"acc_monthname(1)", T("January")},
            {"acc_monthname(2, -1)", T("Feb")},
            {"acc_monthname(9, 0)", T("September")},
            {"acc_monthname(13)", SqlError{"Invalid procedure call or argument in MonthName"}},
        });
}

TEST(DateFunctions, TodayAndNow) {
    ExpectCases(
        SqlConnection(),
        {
            {"acc_date() = acc_int(acc_date())", I(1)},
            {"acc_time() >= 0 AND acc_time() < 1", I(1)},
            {"abs(acc_now() - (julianday('now', 'localtime') - 2415018.5)) < 1.0 / 1440", I(1)},
            {"typeof(acc_date())", T("real")},
        });
}

TEST(DateFunctions, SerialsNormaliseOverflowingParts) {
    ExpectCases(SqlConnection(),
                {
                    {"acc_dateserial(2000, 1, 1)", 36526.0},
                    {"acc_dateserial(2000, 13, 1)", 36892.0},
                    {"acc_dateserial(2000, 3, 0)", 36585.0},
                    {"acc_dateserial(2000, 1, -1)", 36524.0},
                    {"acc_dateserial(2000, 0, 1)", 36495.0},
                    {"acc_dateserial(2000, -11, 1)", 36161.0},
                    {"acc_dateserial(2000, 1, 32)", 36557.0},
                    {"acc_dateserial(99, 1, 1)", 36161.0},
                    {"acc_dateserial(5, 1, 1)", 38353.0},
                    {"acc_dateserial(10000, 1, 1)", SqlError{"Invalid procedure call or argument"}},
                    {"acc_dateserial(NULL, 1, 1)", SqlNull{}},
                    {"acc_timeserial(12, 30, 0)", 0.5208333333333334},
                    {"acc_timeserial(25, 0, 0)", 1.0416666666666667},
                    {"acc_timeserial(0, 90, 0)", 0.0625},
                    {"acc_timeserial(6, -15, 0)", 0.2395833333333333},
                    {"acc_timeserial(-1, 0, 0)", -1.9583333333333333},
                    {"acc_datevalue('1/2/2000 15:30')", 36527.0},
                    {"acc_datevalue(36527.75)", 36527.0},
                    {"acc_datevalue('x')", SqlError{"Data type mismatch in DateValue"}},
                    {"acc_timevalue('1/2/2000 18:00')", 0.75},
                    {"acc_timevalue('6:00 AM')", 0.25},
                });
}

TEST(DateFunctions, DateAdd) {
    ExpectCases(SqlConnection(), {
                                     {"acc_dateadd('m', 1, '1/31/2000')", 36585.0},
                                     {"acc_dateadd('m', 1, '1/31/2001')", 36950.0},
                                     {"acc_dateadd('yyyy', 1, '2/29/2000')", 36950.0},
                                     {"acc_dateadd('q', 1, '11/30/2000')", 36950.0},
                                     {"acc_dateadd('m', -1, '3/31/2000')", 36585.0},
                                     {"acc_dateadd('m', 1.5, '1/31/2000')", 36616.0},
                                     {"acc_dateadd('m', 1, 36526.75)", 36557.75},
                                     {"acc_dateadd('d', -1, 36526)", 36525.0},
                                     {"acc_dateadd('y', 1, 36526)", 36527.0},
                                     {"acc_dateadd('w', 1, 36526)", 36527.0},
                                     {"acc_dateadd('ww', 2, 36526)", 36540.0},
                                     {"acc_dateadd('h', 36, 36526)", 36527.5},
                                     {"acc_dateadd('n', 90, 36526)", 36526.0625},
                                     {"acc_dateadd('s', 1, '1/1/2000 23:59:59')", 36527.0},
                                     {"acc_dateadd('H', 1, -1.25)", -1.2916666666666667},
                                     {"acc_dateadd('h', 18, -1.25)", 0.0},
                                     {"acc_dateadd('d', -1, 0.25)", -1.25},
                                     {"acc_dateadd('x', 1, 36526)",
                                      SqlError{"Invalid procedure call or argument in DateAdd"}},
                                     {"acc_dateadd('yyyy', 10000, 36526)",
                                      SqlError{"Invalid procedure call or argument"}},
                                     {"acc_dateadd('d', 1, NULL)", SqlNull{}},
                                 });
}

TEST(DateFunctions, DateDiffCountsBoundariesCrossed) {
    ExpectCases(SqlConnection(),
                {
                    {"acc_datediff('yyyy', '12/31/2000', '1/1/2001')", I(1)},
                    {"acc_datediff('yyyy', '1/1/2000', '12/31/2000')", I(0)},
                    {"acc_datediff('yyyy', '1/1/2001', '12/31/2000')", I(-1)},
                    {"acc_datediff('q', '3/31/2000', '4/1/2000')", I(1)},
                    {"acc_datediff('m', '1/31/2000', '2/1/2000')", I(1)},
                    {"acc_datediff('m', '1/1/2000', '12/31/2001')", I(23)},
                    {"acc_datediff('d', '1/1/2000 23:00', '1/2/2000 01:00')", I(1)},
                    {"acc_datediff('y', '1/1/2000', '3/1/2000')", I(60)},
                    {"acc_datediff('d', '1/2/2000', '1/1/2000')", I(-1)},
                    {"acc_datediff('w', '1/1/2000', '1/14/2000')", I(1)},
                    {"acc_datediff('w', '1/1/2000', '1/15/2000')", I(2)},
                    {"acc_datediff('ww', '1/1/2000', '1/2/2000')", I(1)},
                    {"acc_datediff('ww', '1/2/2000', '1/8/2000')", I(0)},
                    {"acc_datediff('ww', '1/2/2000', '1/3/2000', 2)", I(1)},
                    {"acc_datediff('ww', '1/8/2000', '1/1/2000')", I(-1)},
                    {"acc_datediff('h', '1/1/2000 10:59', '1/1/2000 11:00')", I(1)},
                    {"acc_datediff('h', '1/1/2000 10:00', '1/1/2000 10:59')", I(0)},
                    {"acc_datediff('n', '1/1/2000 10:00:59', '1/1/2000 10:01:00')", I(1)},
                    {"acc_datediff('s', 36526, 36527)", I(86400)},
                    {"acc_datediff('d', -1.25, 0.25)", I(1)},
                    {"acc_datediff('zz', 1, 2)",
                     SqlError{"Invalid procedure call or argument in DateDiff"}},
                    {"acc_datediff('d', NULL, 2)", SqlNull{}},
                });
}

TEST(DateFunctions, DatePart) {
    ExpectCases(SqlConnection(), {
                                     {"acc_datepart('yyyy', 36526)", I(2000)},
                                     {"acc_datepart('q', '5/15/2000')", I(2)},
                                     {"acc_datepart('m', '5/15/2000')", I(5)},
                                     {"acc_datepart('y', '3/1/2000')", I(61)},
                                     {"acc_datepart('d', '5/15/2000')", I(15)},
                                     {"acc_datepart('w', 36526)", I(7)},
                                     {"acc_datepart('w', 36526, 2)", I(6)},
                                     {"acc_datepart('ww', '1/1/2000')", I(1)},
                                     {"acc_datepart('ww', '1/2/2000')", I(2)},
                                     {"acc_datepart('ww', '12/31/2000')", I(54)},
                                     {"acc_datepart('ww', '1/1/2010', 2, 2)", I(53)},
                                     {"acc_datepart('ww', '1/4/2010', 2, 2)", I(1)},
                                     {"acc_datepart('ww', '1/1/2000', 1, 3)", I(52)},
                                     {"acc_datepart('ww', '1/6/2000', 1, 3)", I(1)},
                                     {"acc_datepart('ww', '1/9/2000', 1, 3)", I(2)},
                                     {"acc_datepart('h', 0.75)", I(18)},
                                     {"acc_datepart('n', '1/1/2000 10:20:30')", I(20)},
                                     {"acc_datepart('s', '1/1/2000 10:20:30')", I(30)},
                                     {"acc_datepart('ww', 36526, 1, 4)",
                                      SqlError{"Invalid procedure call or argument"}},
                                     {"acc_datepart('yyyy', NULL)", SqlNull{}},
                                 });
}

}  // namespace
}  // namespace quillmar::driver
