#include "driver/functions/VbaConversions.h"

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quillmar::driver {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads &H / &O digits at `pos` (past the '&'); nullopt when there are none. VBA reads them
// as a 32-bit pattern, so &HFFFFFFFF is -1.
std::optional<double> ReadRadix(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
    int base = 8;
    if (kind == 'H') {
        base = 16;
        ++pos;
    } else if (kind == 'O') {
        ++pos;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        int digit = -1;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            digit = std::toupper(c) - 'A' + 10;
        }
        if (digit < 0 || digit >= base) {
            break;
        }
        value = (value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit)) &
                0xFFFFFFFFu;
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

std::optional<double> VbaConversions::ParseNumber(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text[0] == '&') {
        std::size_t pos = 1;
        const auto value = ReadRadix(text, pos);
        if (!value || pos != text.size()) {
            return std::nullopt;
        }
        return value;
    }
    std::string plain;
    std::size_t pos = 0;
    if (text[pos] == '+' || text[pos] == '-') {
        plain.push_back(text[pos++]);
    }
    bool digits = false;
    for (; pos < text.size() && (IsDigit(text[pos]) || text[pos] == ','); ++pos) {
        if (text[pos] != ',') {
            plain.push_back(text[pos]);
            digits = true;
        }
    }
    if (pos < text.size() && text[pos] == '.') {
        plain.push_back(text[pos++]);
        for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
            plain.push_back(text[pos]);
            digits = true;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    if (pos < text.size() && std::strchr("EeDd", text[pos]) != nullptr) {
        plain.push_back('e');
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            plain.push_back(text[pos++]);
        }
        bool exponentDigits = false;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
            plain.push_back(text[pos]);
            exponentDigits = true;
        }
        if (!exponentDigits) {
            return std::nullopt;
        }
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    const double value = std::strtod(plain.c_str(), nullptr);
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double VbaConversions::Val(std::string_view text) {
    std::string compact;
    for (const char c : text) {
        if (!IsSpace(c)) {
            compact.push_back(c);
        }
    }
    std::size_t pos = 0;
    if (!compact.empty() && compact[0] == '&') {
        pos = 1;
        return ReadRadix(compact, pos).value_or(0.0);
    }
    std::string plain;
    if (pos < compact.size() && (compact[pos] == '+' || compact[pos] == '-')) {
        plain.push_back(compact[pos++]);
    }
    bool digits = false;
    for (; pos < compact.size() && IsDigit(compact[pos]); ++pos) {
        plain.push_back(compact[pos]);
        digits = true;
    }
    if (pos < compact.size() && compact[pos] == '.') {
        plain.push_back(compact[pos++]);
        for (; pos < compact.size() && IsDigit(compact[pos]); ++pos) {
            plain.push_back(compact[pos]);
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    if (pos + 1 < compact.size() && std::strchr("EeDd", compact[pos]) != nullptr) {
        std::size_t exponentPos = pos + 1;
        std::string exponent = "e";
        if (compact[exponentPos] == '+' || compact[exponentPos] == '-') {
            exponent.push_back(compact[exponentPos++]);
        }
        if (exponentPos < compact.size() && IsDigit(compact[exponentPos])) {
            for (; exponentPos < compact.size() && IsDigit(compact[exponentPos]); ++exponentPos) {
                exponent.push_back(compact[exponentPos]);
            }
            plain += exponent;
        }
    }
    const double value = std::strtod(plain.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

std::string VbaConversions::NumberToText(double value) {
    if (value == 0.0 || !std::isfinite(value)) {
        return "0";
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

double VbaConversions::RoundHalfEven(double value, int digits) {
    if (!std::isfinite(value)) {
        return value;
    }
    if (digits <= 0) {
        return std::nearbyint(value);
    }
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) {
        return value;
    }
    return std::nearbyint(scaled) / scale;
}

std::optional<std::int64_t> VbaConversions::ToInteger(double value, std::int64_t min,
                                                      std::int64_t max) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::nearbyint(value);
    // 2^63 itself does not fit an int64_t, although it equals static_cast<double>(INT64_MAX).
    if (rounded < static_cast<double>(min) || rounded > static_cast<double>(max) ||
        rounded >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

}  // namespace quillmar::driver
