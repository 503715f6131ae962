#pragma once

#include <cstdint>
#include <string>

#include "tests/driver/acceptance/ResultTable.h"

// The text a value is compared by, the same whichever side produced it: the result column the
// driver described decides the precision of a number, so that the driver's value and the
// expected one meet on the same terms.
//   numbers   by value: a fixed-point column (currency) to its scale, a single to 7 digits, a
//             whole number as an integer, any other number to 13 significant digits (what the
//             program shows); a bit is 1 or 0
//   dates     yyyy-mm-dd hh:mm:ss
//   binary    upper-case hex; a GUID column by its hex digits alone
std::string CanonicalNumber(double value, const ResultColumn& column);
std::string CanonicalTimestamp(int year, int month, int day, int hour, int minute, int second);
std::string CanonicalBinary(const std::string& bytes);
// The text of a text value in the column: a GUID column keeps only its hex digits, upper-cased.
std::string CanonicalString(const std::string& text, const ResultColumn& column);
bool IsFixedPointType(SQLSMALLINT sqlType);
