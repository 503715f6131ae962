#include "driver/odbc/ValueConversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "driver/DriverError.h"
#include "driver/functions/OleDate.h"
#include "driver/odbc/SqlTypeMapping.h"
#include "driver/odbc/WideText.h"

namespace quillmar::driver {

namespace {

__extension__ typedef unsigned __int128 Wide128;

// A value as a number: exact when it is an integer.
struct Number {
    bool isInteger = true;
    std::int64_t integer = 0;
    double real = 0;
    double AsDouble() const { return isInteger ? static_cast<double>(integer) : real; }
};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<Number> ParseNumber(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    Number number;
    const char* end = text.data() + text.size();
    auto integer = std::from_chars(text.data(), end, number.integer);
    if (integer.ec == std::errc() && integer.ptr == end) {
        return number;
    }
    number.isInteger = false;
    auto real = std::from_chars(text.data(), end, number.real);
    if (real.ec == std::errc() && real.ptr == end) {
        return number;
    }
    return std::nullopt;
}

bool IsNumericKind(AccessType type) {
    switch (type) {
        case AccessType::Boolean:
        case AccessType::Byte:
        case AccessType::Integer:
        case AccessType::Long:
        case AccessType::Currency:
        case AccessType::Single:
        case AccessType::Double:
        case AccessType::Numeric:
            return true;
        default:
            return false;
    }
}

Number NumberOf(const CellValue& value, const ColumnType& type) {
    Number number;
    switch (value.storage) {
        case CellValue::Storage::Integer:
            number.integer = value.integer;
            break;
        case CellValue::Storage::Real:
            number.isInteger = false;
            number.real = value.real;
            break;
        case CellValue::Storage::Text: {
            const auto parsed = ParseNumber(value.bytes);
            if (!parsed) {
                throw DriverError("22018", "Invalid character value for the conversion: '" +
                                               std::string(value.bytes.substr(0, 40)) + "'");
            }
            number = *parsed;
            break;
        }
        case CellValue::Storage::Blob:
            throw DriverError("07006",
                              "Restricted data type attribute violation: a binary value "
                              "has no numeric form");
        case CellValue::Storage::Null:
            break;
    }
    // Yes/No is -1 inside expressions and 1 to ODBC's BIT.
    if (type.type == AccessType::Boolean) {
        const bool yes = number.isInteger ? number.integer != 0 : number.real != 0;
        number = Number{true, yes ? 1 : 0, 0};
    }
    return number;
}

// Room for the text of any number: a Double near its largest with 28 decimals, and a sign.
using NumberText = std::array<char, 400>;

std::string_view Written(const NumberText& buffer, const std::to_chars_result& result) {
    return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string_view IntegerText(std::int64_t value, NumberText& buffer) {
    return Written(buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value));
}

// printf's "%.*f" digits of a value with at most four decimals, from the value scaled to an
// integer: exact while the value is below 1e9 (the scaled product is then off by less than 0.002)
// and the product lies within 0.25 of that integer, far from a rounding tie. nullopt otherwise.
std::optional<std::string_view> FixedFromScaled(double value, int decimals, NumberText& buffer) {
    static constexpr std::int64_t kScales[] = {1, 10, 100, 1000, 10000};
    if (decimals < 0 || decimals > 4 || !(std::fabs(value) < 1e9)) {
        return std::nullopt;
    }
    const std::int64_t scale = kScales[decimals];
    const double product = value * static_cast<double>(scale);
    const double nearest = std::nearbyint(product);
    if (std::fabs(product - nearest) > 0.25) {
        return std::nullopt;
    }
    const auto scaled = static_cast<std::int64_t>(nearest);
    const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
    char* out = buffer.data();
    if (scaled < 0) {
        *out++ = '-';
    }
    out = std::to_chars(out, buffer.data() + buffer.size(), magnitude / scale).ptr;
    if (decimals > 0) {
        *out++ = '.';
        std::int64_t fraction = magnitude % scale;
        for (int i = decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += decimals;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}

// As printf's "%.*f" writes it (to_chars with a precision rounds as printf does), except that a
// negative value that rounds to zero shows as zero.
std::string_view FormatFixed(double value, int decimals, NumberText& buffer) {
    if (const auto scaled = FixedFromScaled(value, decimals, buffer)) {
        return *scaled;
    }
    std::string_view text =
        Written(buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals));
    if (!text.empty() && text.front() == '-' &&
        text.find_first_not_of("-0.") == std::string_view::npos) {
        text.remove_prefix(1);
    }
    return text;
}

std::string FormatFixed(double value, int decimals) {
    NumberText buffer;
    return std::string(FormatFixed(value, decimals, buffer));
}

std::string_view ShortestDouble(double value, NumberText& buffer) {
    return Written(buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value));
}

std::string ShortestDouble(double value) {
    NumberText buffer;
    return std::string(ShortestDouble(value, buffer));
}

// As printf's "%.*g" writes it. A whole number of fewer digits than asked for is written as the
// integer it is (zero keeps its sign), which is what "%g" gives it, without the general formatter.
std::string_view SignificantDigits(double value, int digits, NumberText& buffer) {
    if (value == 0) {
        return std::signbit(value) ? "-0" : "0";
    }
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (digits >= 0 && digits < static_cast<int>(std::size(kPowers)) &&
        std::fabs(value) < kPowers[digits] && value == std::trunc(value)) {
        return IntegerText(static_cast<std::int64_t>(value), buffer);
    }
    return Written(buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::general, digits));
}

// Writes `value` with `width` digits at least, zeros in front; answers the end.
char* PutDigits(char* out, int value, int width) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    for (int i = length; i < width; ++i) {
        *out++ = '0';
    }
    return std::copy(digits, result.ptr, out);
}

// "yyyy-mm-dd hh:mm:ss".
std::string_view DateText(double oleDate, NumberText& buffer) {
    const DateTimeParts parts = OleDate::ToParts(oleDate);
    if (parts.year < 0) {
        const int written =
            std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d %02d:%02d:%02d", parts.year,
                          parts.month, parts.day, parts.hour, parts.minute, parts.second);
        return std::string_view(buffer.data(), static_cast<std::size_t>(std::max(written, 0)));
    }
    char* out = PutDigits(buffer.data(), parts.year, 4);
    const int rest[] = {parts.month, parts.day, parts.hour, parts.minute, parts.second};
    const char separators[] = {'-', '-', ' ', ':', ':'};
    for (std::size_t i = 0; i < std::size(rest); ++i) {
        *out++ = separators[i];
        out = PutDigits(out, rest[i], 2);
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}

std::string HexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

// The text of a value that is no blob, as ValueConversion::Text gives it: the held text itself, or
// the number written into `buffer`.
// A GUID without the braces it is held in: ODBC's 36 characters.
std::string_view Unbraced(std::string_view text) {
    return text.size() == 38 && text.front() == '{' && text.back() == '}' ? text.substr(1, 36)
                                                                          : text;
}

std::string_view TextOf(const CellValue& value, const ColumnType& type, NumberText& buffer) {
    switch (value.storage) {
        case CellValue::Storage::Null:
        case CellValue::Storage::Blob:
            return std::string_view();
        case CellValue::Storage::Text:
            return type.type == AccessType::Guid ? Unbraced(value.bytes)
                                                 : std::string_view(value.bytes);
        case CellValue::Storage::Integer:
        case CellValue::Storage::Real:
            break;
    }
    const double real =
        value.storage == CellValue::Storage::Real ? value.real : static_cast<double>(value.integer);
    switch (type.type) {
        case AccessType::Boolean:
            return real != 0 ? "1" : "0";
        case AccessType::Currency:
            return FormatFixed(real, 4, buffer);
        case AccessType::Numeric:
            return value.storage == CellValue::Storage::Integer && type.scale == 0
                       ? IntegerText(value.integer, buffer)
                       : FormatFixed(real, std::clamp(type.scale, 0, 28), buffer);
        case AccessType::Single:
            return SignificantDigits(static_cast<double>(static_cast<float>(real)), 8, buffer);
        case AccessType::DateTime:
            return DateText(real, buffer);
        default:
            return value.storage == CellValue::Storage::Integer ? IntegerText(value.integer, buffer)
                                                                : ShortestDouble(real, buffer);
    }
}

std::optional<double> OleDateOf(const CellValue& value) {
    switch (value.storage) {
        case CellValue::Storage::Integer:
            return static_cast<double>(value.integer);
        case CellValue::Storage::Real:
            return value.real;
        case CellValue::Storage::Text:
            return OleDate::Parse(Trimmed(value.bytes));
        default:
            return std::nullopt;
    }
}

void SetLength(const ConversionTarget& target, SQLLEN length) {
    if (target.length != nullptr) {
        *target.length = length;
    }
    if (target.indicator != nullptr && target.indicator != target.length) {
        *target.indicator = 0;
    }
}

SQLRETURN FractionDropped(Diagnostics& diagnostics) {
    return diagnostics.Add("01S07", "Fractional truncation");
}

[[noreturn]] void OutOfRange(const std::string& what) {
    throw DriverError("22003", "Numeric value out of range: " + what);
}

template <typename T>
SQLRETURN WriteInteger(const Number& number, const ConversionTarget& target,
                       Diagnostics& diagnostics) {
    T result{};
    bool dropped = false;
    if (number.isInteger) {
        if (!std::in_range<T>(number.integer)) {
            OutOfRange(std::to_string(number.integer));
        }
        result = static_cast<T>(number.integer);
    } else {
        const double whole = std::trunc(number.real);
        // Both bounds are exact doubles: the minimum is 0 or -2^n, the bound above is 2^n.
        const double lowest = static_cast<double>(std::numeric_limits<T>::min());
        const double beyond = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        if (!std::isfinite(whole) || whole < lowest || whole >= beyond) {
            OutOfRange(ShortestDouble(number.real));
        }
        result = static_cast<T>(whole);
        dropped = whole != number.real;
    }
    std::memcpy(target.buffer, &result, sizeof result);
    SetLength(target, sizeof result);
    return dropped ? FractionDropped(diagnostics) : SQL_SUCCESS;
}

template <typename T>
SQLRETURN WriteFloating(const Number& number, const ConversionTarget& target) {
    const double value = number.AsDouble();
    if (std::isfinite(value) &&
        std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max())) {
        OutOfRange(ShortestDouble(value));
    }
    const T result = static_cast<T>(value);
    std::memcpy(target.buffer, &result, sizeof result);
    SetLength(target, sizeof result);
    return SQL_SUCCESS;
}

SQLRETURN WriteBit(const Number& number, const ConversionTarget& target, Diagnostics& diagnostics) {
    const double value = number.AsDouble();
    if (!(value >= 0 && value < 2)) {
        OutOfRange(number.isInteger ? std::to_string(number.integer) : ShortestDouble(value));
    }
    const auto bit = static_cast<unsigned char>(value >= 1 ? 1 : 0);
    std::memcpy(target.buffer, &bit, 1);
    SetLength(target, 1);
    return value != 0 && value != 1 ? FractionDropped(diagnostics) : SQL_SUCCESS;
}

// The decimal digits of a number's text, scaled to `scale` decimals, into the 128-bit magnitude
// of SQL_NUMERIC_STRUCT.
SQLRETURN WriteNumeric(const std::string& text, const ColumnType& type,
                       const ConversionTarget& target, Diagnostics& diagnostics) {
    std::string_view digits = Trimmed(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.find_first_of("eE") != std::string_view::npos) {
        // A double in exponent form: written out in full first.
        const auto parsed = ParseNumber(text);
        if (!parsed) {
            throw DriverError("22018", "Invalid character value for the conversion");
        }
        return WriteNumeric(FormatFixed(parsed->AsDouble(), 20), type, target, diagnostics);
    }
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const int scale = target.numericScale;
    Wide128 magnitude = 0;
    const Wide128 limit = ~Wide128{0} / 10;
    auto push = [&](char digit) {
        if (digit < '0' || digit > '9') {
            throw DriverError("22018",
                              "Invalid character value for the conversion: '" + text + "'");
        }
        if (magnitude > limit) {
            OutOfRange(text);
        }
        magnitude = magnitude * 10 + static_cast<unsigned>(digit - '0');
    };
    for (const char digit : whole) {
        push(digit);
    }
    bool dropped = false;
    for (int i = 0; i < scale; ++i) {
        push(static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)]
                                                           : '0');
    }
    for (std::size_t i = static_cast<std::size_t>(std::max(scale, 0)); i < fraction.size(); ++i) {
        dropped = dropped || fraction[i] != '0';
    }
    SQL_NUMERIC_STRUCT numeric{};
    numeric.precision = static_cast<SQLCHAR>(
        std::clamp<int>(static_cast<int>(SqlTypeMapping::Describe(type).columnSize), 1, 38));
    numeric.scale = static_cast<SQLSCHAR>(scale);
    numeric.sign = negative && magnitude != 0 ? 0 : 1;
    for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i) {
        numeric.val[i] = static_cast<SQLCHAR>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    std::memcpy(target.buffer, &numeric, sizeof numeric);
    SetLength(target, sizeof numeric);
    return dropped ? FractionDropped(diagnostics) : SQL_SUCCESS;
}

SQLRETURN WriteDateTime(const CellValue& value, const ConversionTarget& target,
                        Diagnostics& diagnostics) {
    if (value.storage == CellValue::Storage::Blob) {
        throw DriverError("07006",
                          "Restricted data type attribute violation: a binary value has "
                          "no date form");
    }
    const auto date = OleDateOf(value);
    if (!date) {
        throw DriverError("22018", "Invalid character value for the conversion: '" +
                                       std::string(value.bytes.substr(0, 40)) + "' is no date");
    }
    const DateTimeParts parts = OleDate::ToParts(*date);
    switch (target.cType) {
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE: {
            SQL_DATE_STRUCT result{static_cast<SQLSMALLINT>(parts.year),
                                   static_cast<SQLUSMALLINT>(parts.month),
                                   static_cast<SQLUSMALLINT>(parts.day)};
            std::memcpy(target.buffer, &result, sizeof result);
            SetLength(target, sizeof result);
            const bool hasTime = parts.hour != 0 || parts.minute != 0 || parts.second != 0;
            return hasTime ? FractionDropped(diagnostics) : SQL_SUCCESS;
        }
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME: {
            SQL_TIME_STRUCT result{static_cast<SQLUSMALLINT>(parts.hour),
                                   static_cast<SQLUSMALLINT>(parts.minute),
                                   static_cast<SQLUSMALLINT>(parts.second)};
            std::memcpy(target.buffer, &result, sizeof result);
            SetLength(target, sizeof result);
            return SQL_SUCCESS;
        }
        default: {
            SQL_TIMESTAMP_STRUCT result{static_cast<SQLSMALLINT>(parts.year),
                                        static_cast<SQLUSMALLINT>(parts.month),
                                        static_cast<SQLUSMALLINT>(parts.day),
                                        static_cast<SQLUSMALLINT>(parts.hour),
                                        static_cast<SQLUSMALLINT>(parts.minute),
                                        static_cast<SQLUSMALLINT>(parts.second),
                                        0};
            std::memcpy(target.buffer, &result, sizeof result);
            SetLength(target, sizeof result);
            return SQL_SUCCESS;
        }
    }
}

SQLRETURN WriteGuid(const CellValue& value, const ConversionTarget& target) {
    const std::string_view text = Unbraced(Trimmed(value.bytes));
    std::string hex;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                hex.clear();
                break;
            }
        } else {
            hex.push_back(text[i]);
        }
    }
    std::uint8_t bytes[16] = {};
    bool valid = value.storage == CellValue::Storage::Text && hex.size() == 32;
    for (std::size_t i = 0; valid && i < 16; ++i) {
        valid = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, bytes[i], 16).ec ==
                std::errc();
    }
    if (!valid) {
        throw DriverError("22018", "Invalid character value for the conversion: no GUID");
    }
    SQLGUID guid{};
    guid.Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
                 bytes[3];
    guid.Data2 = static_cast<unsigned short>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<unsigned short>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    std::memcpy(target.buffer, &guid, sizeof guid);
    SetLength(target, sizeof guid);
    return SQL_SUCCESS;
}

// Character and binary targets: the bytes from where earlier pieces ended, cut to the buffer.
// What does not fit is cut (01004) when `mayCut()` allows it, else refused (22003).
template <typename MayCut>
SQLRETURN WritePieces(std::string_view all, std::size_t terminator, MayCut&& mayCut,
                      const ConversionTarget& target, PieceState* pieces,
                      Diagnostics& diagnostics) {
    std::size_t start = 0;
    if (pieces != nullptr) {
        if (pieces->started && pieces->offset >= all.size()) {
            return SQL_NO_DATA;
        }
        start = pieces->offset;
    }
    const std::size_t remaining = all.size() - start;
    const bool writable = target.buffer != nullptr && target.capacity > 0 &&
                          static_cast<std::size_t>(target.capacity) >= terminator;
    const std::size_t room = writable ? static_cast<std::size_t>(target.capacity) - terminator : 0;
    std::size_t fits = std::min(remaining, room);
    if (terminator == 2) {
        fits &= ~std::size_t{1};
    }
    if (fits < remaining && !mayCut()) {
        OutOfRange("the value needs " + std::to_string(remaining) + " bytes");
    }
    if (writable) {
        auto* out = static_cast<char*>(target.buffer);
        std::memcpy(out, all.data() + start, fits);
        for (std::size_t i = 0; i < terminator; ++i) {
            out[fits + i] = '\0';
        }
    }
    SetLength(target, static_cast<SQLLEN>(remaining));
    if (pieces != nullptr) {
        pieces->started = true;
        pieces->offset = start + fits;
    }
    if (fits < remaining) {
        diagnostics.Add("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// The UTF-16 of a UTF-8 text as bytes: an ASCII text that fits `narrow` is widened into it, any
// other converted into `wide`.
template <std::size_t N>
std::string_view Utf16Bytes(std::string_view utf8, std::array<char16_t, N>& narrow,
                            std::u16string& wide) {
    const bool ascii = utf8.size() <= N && std::all_of(utf8.begin(), utf8.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x80;
                       });
    const char16_t* units = narrow.data();
    std::size_t count = utf8.size();
    if (ascii) {
        std::copy(utf8.begin(), utf8.end(), narrow.begin());
    } else {
        wide = WideText::FromUtf8(utf8);
        units = wide.data();
        count = wide.size();
    }
    return std::string_view(reinterpret_cast<const char*>(units), count * sizeof(SQLWCHAR));
}

// Whether a number's text that does not fit may be cut (its fraction) rather than refused.
bool OnlyFractionCut(std::string_view text, SQLLEN capacity, std::size_t unit) {
    const std::size_t point = text.find('.');
    const std::size_t wholeDigits = point == std::string_view::npos ? text.size() : point;
    return capacity > 0 && (wholeDigits + 1) * unit <= static_cast<std::size_t>(capacity);
}

// A value's text to SQL_C_CHAR (UTF-8) or SQL_C_WCHAR (UTF-16). A number's text that does not
// fit is refused, unless only its fraction is cut or it comes in pieces already.
SQLRETURN WriteText(std::string_view text, bool isNumber, const ConversionTarget& target,
                    PieceState* pieces, Diagnostics& diagnostics) {
    const std::size_t unit = target.cType == SQL_C_WCHAR ? 2 : 1;
    const bool started = pieces != nullptr && pieces->started;
    const auto mayCut = [&] {
        return !isNumber || started || target.buffer == nullptr ||
               OnlyFractionCut(text, target.capacity, unit);
    };
    if (target.cType == SQL_C_WCHAR) {
        std::array<char16_t, 256> narrow;
        std::u16string wide;
        return WritePieces(Utf16Bytes(text, narrow, wide), 2, mayCut, target, pieces, diagnostics);
    }
    return WritePieces(text, 1, mayCut, target, pieces, diagnostics);
}

}  // namespace

std::string ValueConversion::Text(const CellValue& value, const ColumnType& type) {
    if (value.storage == CellValue::Storage::Blob) {
        return HexText(value.bytes);
    }
    NumberText buffer;
    return std::string(TextOf(value, type, buffer));
}

std::size_t ValueConversion::FixedSize(SQLSMALLINT cType) {
    switch (cType) {
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
        case SQL_C_TINYINT:
        case SQL_C_BIT:
            return 1;
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
        case SQL_C_SHORT:
            return 2;
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_LONG:
        case SQL_C_FLOAT:
            return 4;
        case SQL_C_SBIGINT:
        case SQL_C_UBIGINT:
        case SQL_C_DOUBLE:
            return 8;
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE:
            return sizeof(SQL_DATE_STRUCT);
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME:
            return sizeof(SQL_TIME_STRUCT);
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
            return sizeof(SQL_TIMESTAMP_STRUCT);
        case SQL_C_NUMERIC:
            return sizeof(SQL_NUMERIC_STRUCT);
        case SQL_C_GUID:
            return sizeof(SQLGUID);
        default:
            return 0;
    }
}

SQLSMALLINT ValueConversion::DefaultCType(const ColumnType& type) {
    return SqlTypeMapping::Describe(type).defaultCType;
}

SQLRETURN ValueConversion::Convert(const CellValue& value, const ColumnType& type,
                                   const ConversionTarget& requested, PieceState* pieces,
                                   Diagnostics& diagnostics) {
    ConversionTarget target = requested;
    if (target.cType == SQL_C_DEFAULT) {
        target.cType = DefaultCType(type);
    }
    const bool isCharacter = target.cType == SQL_C_CHAR || target.cType == SQL_C_WCHAR;
    const bool isPieceable = isCharacter || target.cType == SQL_C_BINARY;
    if (pieces != nullptr && !isPieceable) {
        // A fixed-size value comes whole, once.
        if (pieces->started) {
            return SQL_NO_DATA;
        }
        pieces->started = true;
    }
    if (value.storage == CellValue::Storage::Null) {
        if (target.indicator == nullptr) {
            throw DriverError("22002", "Indicator variable required but not supplied");
        }
        *target.indicator = SQL_NULL_DATA;
        if (pieces != nullptr) {
            pieces->started = true;
            pieces->offset = 0;
        }
        return SQL_SUCCESS;
    }
    if (target.buffer == nullptr && !isPieceable) {
        throw DriverError("HY009", "Invalid use of null pointer: no buffer for the value");
    }
    switch (target.cType) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR: {
            if (value.storage == CellValue::Storage::Blob) {
                return WriteText(HexText(value.bytes), false, target, pieces, diagnostics);
            }
            // Numbers are written into a buffer on the stack, held texts as they are.
            NumberText buffer;
            const std::string_view text = TextOf(value, type, buffer);
            if (target.cType == SQL_C_CHAR && target.buffer != nullptr &&
                (pieces == nullptr || !pieces->started) &&
                text.size() < static_cast<std::size_t>(std::max<SQLLEN>(target.capacity, 0))) {
                // The whole text fits at once: what WriteText would do, without its cases.
                auto* out = static_cast<char*>(target.buffer);
                std::memcpy(out, text.data(), text.size());
                out[text.size()] = '\0';
                SetLength(target, static_cast<SQLLEN>(text.size()));
                if (pieces != nullptr) {
                    pieces->started = true;
                    pieces->offset = text.size();
                }
                return SQL_SUCCESS;
            }
            const bool isNumber =
                IsNumericKind(type.type) && value.storage != CellValue::Storage::Text;
            return WriteText(text, isNumber, target, pieces, diagnostics);
        }
        case SQL_C_BINARY: {
            const auto always = [] { return true; };
            if (value.storage == CellValue::Storage::Blob ||
                value.storage == CellValue::Storage::Text) {
                return WritePieces(value.bytes, 0, always, target, pieces, diagnostics);
            }
            return WritePieces(Text(value, type), 0, always, target, pieces, diagnostics);
        }
        case SQL_C_STINYINT:
        case SQL_C_TINYINT:
            return WriteInteger<signed char>(NumberOf(value, type), target, diagnostics);
        case SQL_C_UTINYINT:
            return WriteInteger<unsigned char>(NumberOf(value, type), target, diagnostics);
        case SQL_C_SSHORT:
        case SQL_C_SHORT:
            return WriteInteger<SQLSMALLINT>(NumberOf(value, type), target, diagnostics);
        case SQL_C_USHORT:
            return WriteInteger<SQLUSMALLINT>(NumberOf(value, type), target, diagnostics);
        case SQL_C_SLONG:
        case SQL_C_LONG:
            return WriteInteger<SQLINTEGER>(NumberOf(value, type), target, diagnostics);
        case SQL_C_ULONG:
            return WriteInteger<SQLUINTEGER>(NumberOf(value, type), target, diagnostics);
        case SQL_C_SBIGINT:
            return WriteInteger<SQLBIGINT>(NumberOf(value, type), target, diagnostics);
        case SQL_C_UBIGINT:
            return WriteInteger<SQLUBIGINT>(NumberOf(value, type), target, diagnostics);
        case SQL_C_BIT:
            return WriteBit(NumberOf(value, type), target, diagnostics);
        case SQL_C_FLOAT:
            return WriteFloating<float>(NumberOf(value, type), target);
        case SQL_C_DOUBLE:
            return WriteFloating<double>(NumberOf(value, type), target);
        case SQL_C_NUMERIC: {
            if (value.storage == CellValue::Storage::Blob) {
                throw DriverError("07006",
                                  "Restricted data type attribute violation: a binary "
                                  "value has no numeric form");
            }
            const std::string text =
                value.storage == CellValue::Storage::Text
                    ? std::string(value.bytes)
                    : Text(value, type.type == AccessType::DateTime ? ColumnType{AccessType::Double}
                                                                    : type);
            return WriteNumeric(text, type, target, diagnostics);
        }
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE:
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME:
            return WriteDateTime(value, target, diagnostics);
        case SQL_C_GUID:
            return WriteGuid(value, target);
        default:
            throw DriverError("07006", "Restricted data type attribute violation: C type " +
                                           std::to_string(target.cType) + " is not supported");
    }
}

}  // namespace quillmar::driver
