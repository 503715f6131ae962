#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::driver {

// VBA's conversions between numbers and texts, and its rounding.
class VbaConversions {
  public:
    // A text as VBA converts it to a number: surrounding spaces, a sign, digits with thousands
    // separators, a decimal point, an exponent (E or D), &H / &O radix forms. nullopt otherwise.
    static std::optional<double> ParseNumber(std::string_view text);
    // Val: the number at the start of the text, spaces ignored anywhere, 0 when there is none.
    static double Val(std::string_view text);
    // A number as CStr writes it: up to 15 significant digits, scientific below 1E-4 and from
    // 1E+15 on ("1.5", "0.333333333333333", "1E-05", "1.23456789012346E+15").
    static std::string NumberToText(double value);
    static std::string IntegerToText(std::int64_t value) { return std::to_string(value); }
    // Rounds half to even at `digits` decimals, as VBA's Round and CInt do.
    static double RoundHalfEven(double value, int digits = 0);
    // Rounds half to even to an integer in [min, max]; nullopt on overflow (or NaN).
    static std::optional<std::int64_t> ToInteger(double value, std::int64_t min, std::int64_t max);
};

}  // namespace quillmar::driver
