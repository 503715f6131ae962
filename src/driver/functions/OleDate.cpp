#include "driver/functions/OleDate.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmar::driver {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, DateTimeParts& parts) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    parts.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    parts.year = static_cast<int>(yearOfEra + era * 400 + (parts.month <= 2 ? 1 : 0));
}

const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
// 0100-01-01 and 9999-12-31 23:59:59 as OLE dates: the range every value is clamped to.
constexpr double kMinValue = -657434.0;
constexpr double kMaxValue = 2958465.99998843;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The pieces of a date text: numbers (with their digit count), words and separators.
struct Token {
    enum class Kind { Number, Word, Colon } kind = Kind::Number;
    int value = 0;
    int digits = 0;
    std::string word;  // lower case
};

bool Tokenize(std::string_view text, std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            Token token;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                if (token.digits >= 5) {
                    return false;
                }
                token.value = token.value * 10 + (text[i] - '0');
                ++token.digits;
                ++i;
            }
            tokens.push_back(token);
        } else if (std::isalpha(c)) {
            Token token;
            token.kind = Token::Kind::Word;
            while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
                token.word.push_back(
                    static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
                ++i;
            }
            tokens.push_back(token);
        } else if (c == ':') {
            Token colon;
            colon.kind = Token::Kind::Colon;
            tokens.push_back(colon);
            ++i;
        } else if (c == '/' || c == '-' || c == ',' || c == '.' || c == ' ' || c == '\t') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// 1-12 for an English month name or its three-letter abbreviation, else 0.
int MonthFromName(const std::string& word) {
    static constexpr std::array<const char*, 12> kNames{
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::string_view name = kNames[i];
        if (word.size() >= 3 && name.starts_with(word)) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int ExpandYear(const Token& token) {
    if (token.digits <= 2) {
        return token.value < 30 ? 2000 + token.value : 1900 + token.value;
    }
    return token.value;
}

int CurrentYear() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day{today}.year());
}

// Takes the time of day (h:nn[:ss] [AM|PM] or h AM|PM) out of the tokens; false when malformed.
bool ExtractTime(std::vector<Token>& tokens, DateTimeParts& parts, bool& hasTime) {
    std::size_t start = tokens.size();
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const bool colonNext = tokens[i + 1].kind == Token::Kind::Colon;
        const bool meridiemNext = tokens[i + 1].kind == Token::Kind::Word &&
                                  (tokens[i + 1].word == "am" || tokens[i + 1].word == "pm" ||
                                   tokens[i + 1].word == "a" || tokens[i + 1].word == "p");
        if (tokens[i].kind == Token::Kind::Number && (colonNext || meridiemNext)) {
            start = i;
            break;
        }
    }
    hasTime = start < tokens.size();
    if (!hasTime) {
        return true;
    }
    std::vector<int> fields;
    std::size_t i = start;
    fields.push_back(tokens[i++].value);
    while (i + 1 < tokens.size() && tokens[i].kind == Token::Kind::Colon &&
           tokens[i + 1].kind == Token::Kind::Number && fields.size() < 3) {
        fields.push_back(tokens[i + 1].value);
        i += 2;
    }
    std::string meridiem;
    if (i < tokens.size() && tokens[i].kind == Token::Kind::Word) {
        meridiem = tokens[i].word;
        if (meridiem != "am" && meridiem != "pm" && meridiem != "a" && meridiem != "p") {
            return false;
        }
        ++i;
    }
    int hour = fields[0];
    const int minute = fields.size() > 1 ? fields[1] : 0;
    const int second = fields.size() > 2 ? fields[2] : 0;
    if (!meridiem.empty()) {
        if (hour < 1 || hour > 12) {
            return false;
        }
        hour %= 12;
        if (meridiem[0] == 'p') {
            hour += 12;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(start),
                 tokens.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool IsYearLike(const Token& token) {
    return token.digits >= 3 || token.value > 31;
}

// Reads the date part: numbers and at most one month name, in the orders Access accepts.
bool ReadDate(const std::vector<Token>& tokens, DateTimeParts& parts) {
    std::vector<Token> numbers;
    int namedMonth = 0;
    for (const Token& token : tokens) {
        if (token.kind == Token::Kind::Colon) {
            return false;
        }
        if (token.kind == Token::Kind::Word) {
            if (namedMonth != 0) {
                return false;
            }
            namedMonth = MonthFromName(token.word);
            if (namedMonth == 0) {
                return false;
            }
        } else {
            numbers.push_back(token);
        }
    }
    if (namedMonth != 0) {
        parts.month = namedMonth;
        if (numbers.size() == 2) {
            const bool yearFirst = IsYearLike(numbers[0]) && !IsYearLike(numbers[1]);
            parts.day = numbers[yearFirst ? 1 : 0].value;
            parts.year = ExpandYear(numbers[yearFirst ? 0 : 1]);
        } else if (numbers.size() == 1) {
            if (IsYearLike(numbers[0])) {
                parts.year = ExpandYear(numbers[0]);
                parts.day = 1;
            } else {
                parts.year = CurrentYear();
                parts.day = numbers[0].value;
            }
        } else {
            return false;
        }
        return true;
    }
    if (numbers.size() == 3) {
        if (numbers[0].digits >= 3) {
            parts.year = ExpandYear(numbers[0]);
            parts.month = numbers[1].value;
            parts.day = numbers[2].value;
            return true;
        }
        parts.month = numbers[0].value;
        parts.day = numbers[1].value;
        parts.year = ExpandYear(numbers[2]);
    } else if (numbers.size() == 2) {
        parts.month = numbers[0].value;
        parts.day = numbers[1].value;
        parts.year = CurrentYear();
    } else {
        return false;
    }
    // Access reads a first number that cannot be a month as the day.
    if (parts.month > 12 && parts.day <= 12) {
        std::swap(parts.month, parts.day);
    }
    return true;
}

}  // namespace

std::optional<double> OleDate::FromParts(const DateTimeParts& parts) {
    if (parts.year < 100 || parts.year > 9999 || parts.month < 1 || parts.month > 12 ||
        parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month) || parts.hour < 0 ||
        parts.hour > 23 || parts.minute < 0 || parts.minute > 59 || parts.second < 0 ||
        parts.second > 59) {
        return std::nullopt;
    }
    const auto days =
        static_cast<double>(DaysFromCivil(parts.year, parts.month, parts.day) - kEpochDays);
    const double time = (parts.hour * 3600 + parts.minute * 60 + parts.second) / 86400.0;
    return days < 0 ? days - time : days + time;
}

DateTimeParts OleDate::ToParts(double value) {
    if (std::isnan(value)) {
        value = 0;
    }
    value = std::fmin(std::fmax(value, kMinValue), kMaxValue);
    const double whole = std::trunc(value);
    auto days = static_cast<std::int64_t>(whole);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    DateTimeParts parts;
    CivilFromDays(days + kEpochDays, parts);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    return parts;
}

std::optional<double> OleDate::Parse(std::string_view text) {
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens) || tokens.empty()) {
        return std::nullopt;
    }
    DateTimeParts parts;
    bool hasTime = false;
    if (!ExtractTime(tokens, parts, hasTime)) {
        return std::nullopt;
    }
    if (tokens.empty()) {
        if (!hasTime) {
            return std::nullopt;
        }
        return (parts.hour * 3600 + parts.minute * 60 + parts.second) / 86400.0;
    }
    if (!ReadDate(tokens, parts)) {
        return std::nullopt;
    }
    return FromParts(parts);
}

}  // namespace quillmar::driver
