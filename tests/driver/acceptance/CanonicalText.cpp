#include "tests/driver/acceptance/CanonicalText.h"

#include <cctype>
#include <cmath>
#include <cstdio>

bool IsFixedPointType(SQLSMALLINT sqlType) {
    return sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL;
}

std::string CanonicalNumber(double value, const ResultColumn& column) {
    if (value == 0) {
        value = 0;  // no "-0"
    }
    char text[64];
    if (column.sqlType == SQL_BIT) {
        return value != 0 ? "1" : "0";
    }
    if (IsFixedPointType(column.sqlType)) {
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(column.digits), value);
    } else if (column.sqlType == SQL_REAL) {
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(static_cast<float>(value)));
    } else if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    } else {
        std::snprintf(text, sizeof text, "%.13g", value);
    }
    return text;
}

std::string CanonicalTimestamp(int year, int month, int day, int hour, int minute, int second) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

std::string CanonicalBinary(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::string CanonicalString(const std::string& text, const ResultColumn& column) {
    if (column.sqlType != SQL_GUID) {
        return text;
    }
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return digits;
}
