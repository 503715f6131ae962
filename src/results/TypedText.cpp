#include "results/TypedText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/COleDateTime.h"

namespace {

const char* const kNotANumber = "'%1' is not a valid number!";
const char* const kOutOfRange = "'%1' is out of range for this field!";
const char* const kNotADate = "'%1' is not a valid date!";

CString WithText(const char* pattern, const CString& text) {
    CString message(pattern);
    message.replace(message.find("%1"), 2, text);
    return message;
}

std::string_view Trimmed(const CString& text) {
    std::string_view view(text);
    const std::size_t first = view.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = view.find_last_not_of(" \t");
    view = view.substr(first, last - first + 1);
    // from_chars takes no plus sign.
    if (view.size() > 1 && view.front() == '+' && view[1] != '-') {
        view.remove_prefix(1);
    }
    return view;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool IsWholeNumber(std::string_view text) {
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

bool ReadYesNo(const CString& text, bool& yes) {
    const std::string_view trimmed = Trimmed(text);
    for (std::string_view word : {"yes", "true", "on"}) {
        if (EqualsIgnoringCase(trimmed, word)) {
            yes = true;
            return true;
        }
    }
    for (std::string_view word : {"no", "false", "off"}) {
        if (EqualsIgnoringCase(trimmed, word)) {
            yes = false;
            return true;
        }
    }
    long long number = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, number);
    if (trimmed.empty() || error == std::errc::invalid_argument || stop != end) {
        return false;
    }
    // Beyond 64 bits a number is still not 0.
    yes = error == std::errc::result_out_of_range || number != 0;
    return true;
}

bool TypedTextFits(FieldKind kind, const CString& text, CString& errorText) {
    if (kind == FieldKind::Bool) {
        bool yes = false;
        if (text.empty() || ReadYesNo(text, yes)) {
            return true;
        }
        errorText = WithText(kNotYesNoText, text);
        return false;
    }
    if (IsDateKind(kind)) {
        const std::string_view trimmed = Trimmed(text);
        COleDateTime date;
        if (trimmed.empty() || date.ParseDateTime(text.c_str()) || IsWholeNumber(trimmed)) {
            return true;
        }
        errorText = WithText(kNotADate, text);
        return false;
    }
    // Texts and binaries take any text.
    if (TraitsOf(kind).look != FieldLook::Number) {
        return true;
    }
    long long lowest = 0;
    long long highest = 0;
    bool real = false;
    switch (kind) {
        case FieldKind::Byte:
            highest = std::numeric_limits<std::uint8_t>::max();
            break;
        case FieldKind::Int:
            lowest = std::numeric_limits<std::int16_t>::min();
            highest = std::numeric_limits<std::int16_t>::max();
            break;
        case FieldKind::Long:
            lowest = std::numeric_limits<std::int32_t>::min();
            highest = std::numeric_limits<std::int32_t>::max();
            break;
        case FieldKind::Single:
        case FieldKind::Double:
            real = true;
            break;
        case FieldKind::None:
        case FieldKind::Bool:
        case FieldKind::Date:
        case FieldKind::Binary:
        case FieldKind::Text:
        case FieldKind::LongBinary:
        case FieldKind::Timestamp:
        case FieldKind::OleDate:
            return true;
    }
    const std::string_view number = Trimmed(text);
    if (number.empty()) {
        return true;
    }
    const char* end = number.data() + number.size();
    if (real) {
        double value = 0;
        const auto [stop, error] = std::from_chars(number.data(), end, value);
        if (error == std::errc::invalid_argument || stop != end || std::isnan(value)) {
            errorText = WithText(kNotANumber, text);
            return false;
        }
        const double limit = kind == FieldKind::Single ? std::numeric_limits<float>::max()
                                                       : std::numeric_limits<double>::max();
        if (error == std::errc::result_out_of_range || !std::isfinite(value) ||
            std::fabs(value) > limit) {
            errorText = WithText(kOutOfRange, text);
            return false;
        }
        return true;
    }
    long long value = 0;
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (error == std::errc::invalid_argument || stop != end) {
        errorText = WithText(kNotANumber, text);
        return false;
    }
    if (error == std::errc::result_out_of_range || value < lowest || value > highest) {
        errorText = WithText(kOutOfRange, text);
        return false;
    }
    return true;
}
