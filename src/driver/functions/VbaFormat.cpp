#include "driver/functions/VbaFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "driver/functions/DateIntervals.h"
#include "driver/functions/OleDate.h"
#include "driver/functions/Utf8Text.h"
#include "driver/functions/VbaConversions.h"

namespace quillmar::driver {

namespace {

constexpr std::array<const char*, 12> kMonthNames{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> kDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};

constexpr std::string_view kGeneralDate = "general date";
constexpr std::string_view kShortDate = "m/d/yyyy";
constexpr std::string_view kLongDate = "dddd, mmmm d, yyyy";
constexpr std::string_view kLongTime = "h:nn:ss AM/PM";

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The custom format a named number format stands for; nullopt for other names.
std::optional<std::string_view> NamedNumberFormat(const std::string& name) {
    if (name == "currency") {
        return "$#,##0.00;($#,##0.00)";
    }
    if (name == "fixed") {
        return "0.00";
    }
    if (name == "standard") {
        return "#,##0.00";
    }
    if (name == "percent") {
        return "0.00%";
    }
    if (name == "scientific") {
        return "0.00E+00";
    }
    return std::nullopt;
}

std::optional<std::string_view> NamedDateFormat(const std::string& name) {
    if (name == kGeneralDate) {
        return "c";
    }
    if (name == "long date") {
        return kLongDate;
    }
    if (name == "medium date") {
        return "dd-mmm-yy";
    }
    if (name == "short date") {
        return kShortDate;
    }
    if (name == "long time") {
        return kLongTime;
    }
    if (name == "medium time") {
        return "hh:nn AM/PM";
    }
    if (name == "short time") {
        return "hh:nn";
    }
    return std::nullopt;
}

bool IsBooleanFormat(const std::string& name) {
    return name == "yes/no" || name == "true/false" || name == "on/off";
}

// Splits a format into its ;-separated sections, quotes and escapes respected.
std::vector<std::string_view> Sections(std::string_view format) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && format[i] == '\\') {
            ++i;
        } else if (!quoted && format[i] == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

// Reads a literal at `i` ("quoted" text or a \escaped character) into `out`; false if none.
bool ReadLiteral(std::string_view format, std::size_t& i, std::string& out) {
    if (format[i] == '"') {
        const std::size_t end = format.find('"', i + 1);
        const std::size_t stop = end == std::string_view::npos ? format.size() : end;
        out.append(format.substr(i + 1, stop - i - 1));
        i = stop == format.size() ? stop : stop + 1;
        return true;
    }
    if (format[i] == '\\') {
        if (i + 1 < format.size()) {
            std::size_t pos = i + 1;
            Utf8Text::Next(format, pos);
            out.append(format.substr(i + 1, pos - i - 1));
            i = pos;
        } else {
            ++i;
        }
        return true;
    }
    return false;
}

// A non-negative value's decimal digits rounded half away from zero at `decimals` places, from
// its first 15 significant digits (as VBA rounds for display): the integer and fraction digits.
std::pair<std::string, std::string> RoundedDigits(double value, int decimals) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits.push_back(*p);
        }
    }
    const int exponent = std::atoi(p + 1);
    // Value = 0.digits * 10^(exponent + 1): the point sits after `point` digits.
    int point = exponent + 1;
    if (value == 0.0) {
        digits.assign(1, '0');
        point = 1;
    }
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    const auto keep = static_cast<std::size_t>(point + decimals);
    if (keep < digits.size()) {
        const bool roundUp = digits[keep] >= '5';
        digits.resize(keep);
        if (roundUp) {
            std::size_t i = keep;
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            } else {
                ++digits[i - 1];
            }
        }
    }
    if (digits.size() < static_cast<std::size_t>(point + decimals)) {
        digits.append(static_cast<std::size_t>(point + decimals) - digits.size(), '0');
    }
    std::string integer = digits.substr(0, static_cast<std::size_t>(point));
    std::string fraction = digits.substr(static_cast<std::size_t>(point));
    const std::size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
    return {integer, fraction};
}

std::string Grouped(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(digits[i]);
    }
    return out;
}

// One section of a custom number format.
class NumberSection {
  public:
    explicit NumberSection(std::string_view format) { Parse(format); }
    bool HasDigits() const { return !m_integer.empty() || !m_fraction.empty() || m_exponent; }
    std::string Format(double value) const;

  private:
    enum class ItemKind { Literal, Integer, Point, Fraction, Exponent };
    struct Item {
        ItemKind kind;
        std::string text;  // Literal: the text; Exponent: "E+", "e-", ...
        char placeholder = 0;
    };

    void Parse(std::string_view format);

    std::vector<Item> m_items;
    std::vector<char> m_integer;   // the integer part's placeholders, 0 or #
    std::vector<char> m_fraction;  // the fraction's placeholders
    std::vector<char> m_exponentDigits;
    bool m_exponent = false;
    bool m_grouping = false;
    int m_scale = 0;    // thousands divided away by commas before the point
    int m_percent = 0;  // % signs: the value times 100 each
};

void NumberSection::Parse(std::string_view format) {
    bool afterPoint = false;
    bool inExponent = false;
    int pendingCommas = 0;
    for (std::size_t i = 0; i < format.size();) {
        std::string literal;
        if (ReadLiteral(format, i, literal)) {
            m_items.push_back({ItemKind::Literal, literal});
            continue;
        }
        const char c = format[i];
        if (c == '0' || c == '#') {
            if (inExponent) {
                m_exponentDigits.push_back(c);
            } else if (afterPoint) {
                m_items.push_back({ItemKind::Fraction, {}, c});
                m_fraction.push_back(c);
            } else {
                if (pendingCommas > 0 && !m_integer.empty()) {
                    m_grouping = true;
                }
                pendingCommas = 0;
                m_items.push_back({ItemKind::Integer, {}, c});
                m_integer.push_back(c);
            }
            ++i;
        } else if (c == '.' && !afterPoint && !inExponent) {
            m_scale += pendingCommas;
            pendingCommas = 0;
            afterPoint = true;
            m_items.push_back({ItemKind::Point, "."});
            ++i;
        } else if (c == ',' && !afterPoint && !inExponent) {
            ++pendingCommas;
            ++i;
        } else if ((c == 'E' || c == 'e') && i + 1 < format.size() &&
                   (format[i + 1] == '+' || format[i + 1] == '-') && !inExponent) {
            m_items.push_back({ItemKind::Exponent, std::string(format.substr(i, 2))});
            m_exponent = true;
            inExponent = true;
            i += 2;
        } else {
            if (c == '%') {
                ++m_percent;
            }
            std::size_t next = i;
            Utf8Text::Next(format, next);
            m_items.push_back({ItemKind::Literal, std::string(format.substr(i, next - i))});
            i = next;
        }
    }
    if (!afterPoint) {
        m_scale += pendingCommas;
    }
}

std::string NumberSection::Format(double value) const {
    value *= std::pow(100.0, m_percent) / std::pow(1000.0, m_scale);
    const int decimals = static_cast<int>(m_fraction.size());
    int exponent = 0;
    if (m_exponent && value != 0.0) {
        const int integerDigits = std::max(1, static_cast<int>(m_integer.size()));
        exponent = static_cast<int>(std::floor(std::log10(value))) - (integerDigits - 1);
        auto rounded = RoundedDigits(value / std::pow(10.0, exponent), decimals);
        if (static_cast<int>(rounded.first.size()) > integerDigits) {
            ++exponent;
        }
        value /= std::pow(10.0, exponent);
    }
    auto [integer, fraction] = RoundedDigits(value, decimals);

    // The integer digits, padded with zeros to the placeholders from the first 0 on.
    std::size_t minimum = 0;
    for (std::size_t i = 0; i < m_integer.size(); ++i) {
        if (m_integer[i] == '0') {
            minimum = m_integer.size() - i;
            break;
        }
    }
    if (integer == "0" && minimum == 0) {
        integer.clear();
    }
    if (integer.size() < minimum) {
        integer.insert(0, minimum - integer.size(), '0');
    }
    // Trailing fraction digits of # placeholders are dropped when zero.
    std::size_t fractionShown = fraction.size();
    while (fractionShown > 0 && m_fraction[fractionShown - 1] == '#' &&
           fraction[fractionShown - 1] == '0') {
        --fractionShown;
    }

    std::string out;
    const long extra = static_cast<long>(integer.size()) - static_cast<long>(m_integer.size());
    std::size_t integerIndex = 0;
    std::size_t fractionIndex = 0;
    bool integerWritten = false;
    auto writeAllIntegerDigits = [&] {
        if (!integerWritten) {
            out += m_grouping ? Grouped(integer) : integer;
            integerWritten = true;
        }
    };
    for (const Item& item : m_items) {
        switch (item.kind) {
            case ItemKind::Literal:
                out += item.text;
                break;
            case ItemKind::Integer: {
                const std::size_t index = integerIndex++;
                if (m_grouping) {
                    writeAllIntegerDigits();
                    break;
                }
                if (index == 0 && extra > 0) {
                    out += integer.substr(0, static_cast<std::size_t>(extra) + 1);
                } else if (static_cast<long>(index) + extra >= 0) {
                    out.push_back(
                        integer[static_cast<std::size_t>(static_cast<long>(index) + extra)]);
                }
                integerWritten = true;
                break;
            }
            case ItemKind::Point:
                if (m_integer.empty()) {
                    writeAllIntegerDigits();
                }
                out += '.';
                break;
            case ItemKind::Fraction: {
                const std::size_t index = fractionIndex++;
                if (index < fractionShown) {
                    out.push_back(fraction[index]);
                }
                break;
            }
            case ItemKind::Exponent: {
                if (m_integer.empty()) {
                    writeAllIntegerDigits();
                }
                out.push_back(item.text[0]);
                if (exponent < 0) {
                    out.push_back('-');
                } else if (item.text[1] == '+') {
                    out.push_back('+');
                }
                std::string digits = std::to_string(std::abs(exponent));
                std::size_t zeros = 0;
                for (const char placeholder : m_exponentDigits) {
                    zeros += placeholder == '0' ? 1 : 0;
                }
                if (digits.size() < zeros) {
                    digits.insert(0, zeros - digits.size(), '0');
                }
                out += digits;
                break;
            }
        }
    }
    if (m_integer.empty() && !integerWritten && HasDigits()) {
        out.insert(0, integer);
    }
    return out;
}

// 12-hour clock markers: AM/PM, am/pm, A/P, a/p, AMPM; the texts for morning and afternoon.
struct Meridiem {
    std::size_t length;
    std::string morning;
    std::string afternoon;
};

std::optional<Meridiem> MeridiemAt(std::string_view format, std::size_t i) {
    const std::string rest = Lower(format.substr(i, 5));
    if (rest.starts_with("am/pm")) {
        const bool upper = format[i] == 'A';
        return Meridiem{5, upper ? "AM" : "am", upper ? "PM" : "pm"};
    }
    if (rest.starts_with("a/p")) {
        const bool upper = format[i] == 'A';
        return Meridiem{3, upper ? "A" : "a", upper ? "P" : "p"};
    }
    if (rest.starts_with("ampm")) {
        return Meridiem{4, "AM", "PM"};
    }
    return std::nullopt;
}

std::string TwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

struct WeekRule {
    int firstDayOfWeek = 1;
    int firstWeekOfYear = 1;
};

std::string FormatDateCustom(double value, std::string_view format, WeekRule rule = {});

std::string GeneralDate(double value) {
    const DateTimeParts parts = OleDate::ToParts(value);
    const bool hasTime = parts.hour != 0 || parts.minute != 0 || parts.second != 0;
    const bool hasDate = !(parts.year == 1899 && parts.month == 12 && parts.day == 30);
    if (!hasTime) {
        return FormatDateCustom(value, kShortDate);
    }
    if (!hasDate) {
        return FormatDateCustom(value, kLongTime);
    }
    return FormatDateCustom(value, kShortDate) + " " + FormatDateCustom(value, kLongTime);
}

std::string FormatDateCustom(double value, std::string_view format, WeekRule rule) {
    const DateTimeParts parts = OleDate::ToParts(value);
    const std::int64_t day = DateIntervals::DayNumber(value);
    bool twelveHour = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (MeridiemAt(format, i)) {
            twelveHour = true;
            break;
        }
    }
    const int hour12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
    const int hour = twelveHour ? hour12 : parts.hour;
    std::string out;
    bool afterHour = false;
    for (std::size_t i = 0; i < format.size();) {
        if (ReadLiteral(format, i, out)) {
            continue;
        }
        if (const auto meridiem = MeridiemAt(format, i)) {
            out += parts.hour < 12 ? meridiem->morning : meridiem->afternoon;
            i += meridiem->length;
            continue;
        }
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        std::size_t run = 1;
        while (i + run < format.size() &&
               std::tolower(static_cast<unsigned char>(format[i + run])) == c) {
            ++run;
        }
        switch (c) {
            case 'd':
                if (run == 1) {
                    out += std::to_string(parts.day);
                } else if (run == 2) {
                    out += TwoDigits(parts.day);
                } else if (run == 3 || run == 4) {
                    const std::string_view name =
                        kDayNames[static_cast<std::size_t>(DateIntervals::Weekday(day, 1) - 1)];
                    out += run == 3 ? name.substr(0, 3) : name;
                } else {
                    out += FormatDateCustom(value, run == 5 ? kShortDate : kLongDate);
                }
                afterHour = false;
                break;
            case 'w':
                out += std::to_string(DateIntervals::Part(
                    run == 1 ? DateIntervals::Interval::Weekday : DateIntervals::Interval::Week,
                    value, rule.firstDayOfWeek, rule.firstWeekOfYear));
                afterHour = false;
                break;
            case 'm':
                if (afterHour && run <= 2) {
                    out += run == 1 ? std::to_string(parts.minute) : TwoDigits(parts.minute);
                    afterHour = false;
                    break;
                }
                if (run == 1) {
                    out += std::to_string(parts.month);
                } else if (run == 2) {
                    out += TwoDigits(parts.month);
                } else {
                    const std::string_view name =
                        kMonthNames[static_cast<std::size_t>(parts.month - 1)];
                    out += run == 3 ? name.substr(0, 3) : name;
                }
                break;
            case 'q':
                out += std::to_string((parts.month - 1) / 3 + 1);
                afterHour = false;
                break;
            case 'y':
                if (run == 1) {
                    out += std::to_string(
                        DateIntervals::Part(DateIntervals::Interval::DayOfYear, value, 1, 1));
                } else if (run <= 3) {
                    out += TwoDigits(parts.year % 100);
                } else {
                    out += std::to_string(parts.year);
                }
                afterHour = false;
                break;
            case 'h':
                out += run == 1 ? std::to_string(hour) : TwoDigits(hour);
                afterHour = true;
                break;
            case 'n':
                out += run == 1 ? std::to_string(parts.minute) : TwoDigits(parts.minute);
                afterHour = false;
                break;
            case 's':
                out += run == 1 ? std::to_string(parts.second) : TwoDigits(parts.second);
                afterHour = false;
                break;
            case 't':
                if (run >= 5) {
                    out += FormatDateCustom(value, kLongTime);
                } else {
                    out += format.substr(i, run);
                }
                break;
            case 'c':
                out += GeneralDate(value);
                break;
            default:
                out += format.substr(i, run);
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace

VbaFormat::Kind VbaFormat::KindOf(std::string_view format) {
    const std::string name = Lower(format);
    if (NamedDateFormat(name)) {
        return Kind::Date;
    }
    if (NamedNumberFormat(name) || IsBooleanFormat(name) || name == "general number") {
        return Kind::Number;
    }
    bool dateLetters = false;
    bool textPlaceholders = false;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            continue;
        }
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '0' || c == '#') {
            return Kind::Number;
        }
        if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') {
            textPlaceholders = true;
        }
        if (std::string_view("dDmMyYhHnNsSwWqQcCtT").find(c) != std::string_view::npos ||
            MeridiemAt(format, i)) {
            dateLetters = true;
        }
    }
    if (textPlaceholders) {
        return Kind::Text;
    }
    return dateLetters ? Kind::Date : Kind::Number;
}

std::string VbaFormat::Number(double value, std::string_view format) {
    const std::string name = Lower(format);
    if (name == "general number" || format.empty()) {
        return VbaConversions::NumberToText(value);
    }
    if (name == "yes/no") {
        return value != 0.0 ? "Yes" : "No";
    }
    if (name == "true/false") {
        return value != 0.0 ? "True" : "False";
    }
    if (name == "on/off") {
        return value != 0.0 ? "On" : "Off";
    }
    const std::vector<std::string_view> sections =
        Sections(NamedNumberFormat(name).value_or(format));
    if (value < 0.0 && sections.size() > 1 && !sections[1].empty()) {
        return NumberSection(sections[1]).Format(-value);
    }
    if (value == 0.0 && sections.size() > 2 && !sections[2].empty()) {
        return NumberSection(sections[2]).Format(0.0);
    }
    const NumberSection section(sections[0]);
    const std::string text = section.Format(std::fabs(value));
    return value < 0.0 ? "-" + text : text;
}

std::string VbaFormat::Date(double value, std::string_view format, int firstDayOfWeek,
                            int firstWeekOfYear) {
    const std::string name = Lower(format);
    const std::optional<std::string_view> named = NamedDateFormat(name);
    if (named && name == kGeneralDate) {
        return GeneralDate(value);
    }
    return FormatDateCustom(value, named.value_or(Sections(format)[0]),
                            {firstDayOfWeek, firstWeekOfYear});
}

std::string VbaFormat::Text(std::string_view text, std::string_view format) {
    const std::vector<std::string_view> sections = Sections(format);
    const std::string_view section =
        text.empty() && sections.size() > 1 ? sections[1] : sections[0];
    std::size_t placeholders = 0;
    bool leftToRight = false;
    int caseChange = 0;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"') {
            const std::size_t end = section.find('"', i + 1);
            i = end == std::string_view::npos ? section.size() : end;
        } else if (c == '\\') {
            ++i;
        } else if (c == '@' || c == '&') {
            ++placeholders;
        } else if (c == '!') {
            leftToRight = true;
        } else if (c == '<') {
            caseChange = -1;
        } else if (c == '>') {
            caseChange = 1;
        }
    }
    std::string changed(text);
    if (caseChange < 0) {
        changed = Utf8Text::ToLower(text);
    } else if (caseChange > 0) {
        changed = Utf8Text::ToUpper(text);
    }
    const std::u32string chars = Utf8Text::Decode(changed);
    const long count = static_cast<long>(chars.size());
    const long slots = static_cast<long>(placeholders);
    std::string out;
    long slot = 0;
    for (std::size_t i = 0; i < section.size();) {
        if (ReadLiteral(section, i, out)) {
            continue;
        }
        const char c = section[i];
        if (c == '@' || c == '&') {
            if (leftToRight) {
                if (slot < count) {
                    Utf8Text::Append(out, chars[static_cast<std::size_t>(slot)]);
                } else if (c == '@') {
                    out.push_back(' ');
                }
                if (slot == slots - 1) {
                    for (long rest = slots; rest < count; ++rest) {
                        Utf8Text::Append(out, chars[static_cast<std::size_t>(rest)]);
                    }
                }
            } else {
                const long index = count - slots + slot;
                if (slot == 0 && index > 0) {
                    out += Utf8Text::Encode(
                        std::u32string_view(chars).substr(0, static_cast<std::size_t>(index)));
                }
                if (index >= 0) {
                    Utf8Text::Append(out, chars[static_cast<std::size_t>(index)]);
                } else if (c == '@') {
                    out.push_back(' ');
                }
            }
            ++slot;
            ++i;
        } else if (c == '!' || c == '<' || c == '>') {
            ++i;
        } else {
            std::size_t next = i;
            Utf8Text::Next(section, next);
            out.append(section.substr(i, next - i));
            i = next;
        }
    }
    if (placeholders == 0) {
        out += changed;
    }
    return out;
}

}  // namespace quillmar::driver
