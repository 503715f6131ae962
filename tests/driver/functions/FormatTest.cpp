#include <gtest/gtest.h>

#include "SqlCase.h"

namespace quillmar::driver {
namespace {

using T = std::string;

TEST(Format, NamedAndCustomNumberFormats) {
    ExpectCases(SqlConnection(), {
                                     {"acc_format(1.5)", T("1.5")},
                                     {"acc_format(5)", T("5")},
                                     {"acc_format(0.1 + 0.2)", T("0.3")},
                                     {"acc_format('abc')", T("abc")},
                                     {"acc_format(NULL, '0.00')", SqlNull{}},
                                     {"acc_format(1234.5, 'General Number')", T("1234.5")},
                                     {"acc_format(1234.5, 'Currency')", T("$1,234.50")},
                                     {"acc_format(-1234.5, 'currency')", T("($1,234.50)")},
                                     {"acc_format(3.14159, 'Fixed')", T("3.14")},
                                     {"acc_format(-0.5, 'Fixed')", T("-0.50")},
                                     {"acc_format(1234.5, 'Standard')", T("1,234.50")},
                                     {"acc_format(0.5, 'Percent')", T("50.00%")},
                                     {"acc_format(1234.5, 'Scientific')", T("1.23E+03")},
                                     {"acc_format(0, 'Yes/No')", T("No")},
                                     {"acc_format(-1, 'Yes/No')", T("Yes")},
                                     {"acc_format(-1, 'True/False')", T("True")},
                                     {"acc_format(0, 'On/Off')", T("Off")},
                                     {"acc_format(1234.5, '#,##0.00')", T("1,234.50")},
                                     {"acc_format(-1234.5, '#,##0.00')", T("-1,234.50")},
                                     {"acc_format(1234567, '#,##0')", T("1,234,567")},
                                     {"acc_format(1234567, '0,')", T("1235")},
                                     {"acc_format(1234.5, '$#,##0.00')", T("$1,234.50")},
                                     {"acc_format(5, '#.##')", T("5.")},
                                     {"acc_format(0.5, '#.##')", T(".5")},
                                     {"acc_format(0.5, '0.00')", T("0.50")},
                                     {"acc_format(1.5, '.00')", T("1.50")},
                                     {"acc_format(2.5, '0')", T("3")},
                                     {"acc_format(0.125, '0.00')", T("0.13")},
                                     {"acc_format('12.345', '0.00')", T("12.35")},
                                     {"acc_format(9.999, '0.00')", T("10.00")},
                                     {"acc_format(42, '0000')", T("0042")},
                                     {"acc_format(5551234, '000-0000')", T("555-1234")},
                                     {"acc_format(0.256, '0.0%')", T("25.6%")},
                                     {"acc_format(0.00012, '0.0E-00')", T("1.2E-04")},
                                     {"acc_format(12345, '0.00e+0')", T("1.23e+4")},
                                     {"acc_format(99999, '0.0E+00')", T("1.0E+05")},
                                     {"acc_format(-5, '0;(0)')", T("(5)")},
                                     {"acc_format(5, '0;(0)')", T("5")},
                                     {"acc_format(0, '0;(0);\"zero\"')", T("zero")},
                                     {"acc_format(7, '\"No. \"0')", T("No. 7")},
                                     {"acc_format('abc', '0.00')", T("abc")},
                                 });
}

TEST(Format, NamedAndCustomDateFormats) {
    // 36526.75 is Saturday 1 January 2000, 6 PM.
    ExpectCases(
        SqlConnection(),
        {
            {"acc_format(36526.75, 'General Date')", T("1/1/2000 6:00:00 PM")},
            {"acc_format(36526, 'General Date')", T("1/1/2000")},
            {"acc_format(0.75, 'General Date')", T("6:00:00 PM")},
            {"acc_format(36526.75, 'Long Date')", T("Saturday, January 1, 2000")},
            {"acc_format(36526.75, 'Medium Date')", T("01-Jan-00")},
            {"acc_format(36526.75, 'Short Date')", T("1/1/2000")},
            {"acc_format(36526.75, 'Long Time')", T("6:00:00 PM")},
            {"acc_format(36526.75, 'Medium Time')", T("06:00 PM")},
            {"acc_format(36526.75, 'Short Time')", T("18:00")},
            {"acc_format(36526.75, 'yyyy-mm-dd hh:nn:ss')", T("2000-01-01 18:00:00")},
            {"acc_format(36526.75, 'dddd d mmmm yyyy')", T("Saturday 1 January 2000")},
            {"acc_format(36526.75, 'ddd dd mmm yy')", T("Sat 01 Jan 00")},
            {"acc_format(36526.75, 'h:mm AM/PM')", T("6:00 PM")},
            {"acc_format(36526 + 545.0 / 1440, 'hh:mm am/pm')", T("09:05 am")},
            {"acc_format(36526.75, 'h a/p')", T("6 p")},
            {"acc_format(0, 'h:nn AM/PM')", T("12:00 AM")},
            {"acc_format(36526.5, 'c')", T("1/1/2000 12:00:00 PM")},
            {"acc_format(36526.75, 'ddddd')", T("1/1/2000")},
            {"acc_format(36526.75, 'dddddd')", T("Saturday, January 1, 2000")},
            {"acc_format(36526.75, 'ttttt')", T("6:00:00 PM")},
            {"acc_format(36526.75, 'q')", T("1")},
            {"acc_format(36600, 'y')", T("75")},
            {"acc_format(36526.75, 'w')", T("7")},
            {"acc_format(36527, 'ww')", T("2")},
            {"acc_format(36526.75, 'w', 2)", T("6")},
            {"acc_format(36526, 'ww', 1, 3)", T("52")},
            {"acc_format(36526, 'w', 9)", SqlError{"Invalid procedure call or argument in Format"}},
            {"acc_format(36526.75, '\"Day\" d')", T("Day 1")},
            {"acc_format(36526.75, 'm\\/d')", T("1/1")},
            {"acc_format('1/2/2000', 'mmm d, yyyy')", T("Jan 2, 2000")},
            {"acc_format(-1.25, 'yyyy-mm-dd hh:nn')", T("1899-12-29 06:00")},
            {"acc_format('nodate', 'yyyy')", T("nodate")},
        });
}

TEST(Format, TextFormats) {
    ExpectCases(SqlConnection(), {
                                     {"acc_format('abc', '@@@@@')", T("  abc")},
                                     {"acc_format('abc', '!@@@@@')", T("abc  ")},
                                     {"acc_format('abc', '&&&&&')", T("abc")},
                                     {"acc_format('abcdef', '@@@')", T("abcdef")},
                                     {"acc_format('abc', '>')", T("ABC")},
                                     {"acc_format('ÄBC', '<')", T("äbc")},
                                     {"acc_format('5551234', '@@@-@@@@')", T("555-1234")},
                                     {"acc_format(123, '@@@@@')", T("  123")},
                                 });
}

}  // namespace
}  // namespace quillmar::driver
