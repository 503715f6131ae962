#include "platform/COleDateTime.h"

#include <langinfo.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Days between 1 January 1970 and the given date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

// 30 December 1899 counted from 1 January 1970.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

bool InRange(double date) {
    return date >= COleDateTime::kMinDate && date <= COleDateTime::kMaxDate;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool PartsAreValid(int year, int month, int day, int hour, int minute, int second) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

// The weekday (0 Sunday) of a day counted from 1 January 1970, a Thursday.
int Weekday(long long civilDays) {
    return static_cast<int>(((civilDays % 7) + 11) % 7);
}

bool OnlySpaceLeft(const char* rest) {
    while (*rest != '\0' && std::isspace(static_cast<unsigned char>(*rest))) {
        ++rest;
    }
    return *rest == '\0';
}

// A strptime pattern with the locale's composite directives written out, so that its year
// directives can be seen: %c, %x and %X as LC_TIME gives them, %D as %m/%d/%y.
std::string ExpandedPattern(const char* pattern) {
    std::string expanded(pattern);
    // Twice: a locale's format may itself use %D.
    for (int round = 0; round < 2; ++round) {
        std::string next;
        for (std::size_t at = 0; at < expanded.size(); ++at) {
            if (expanded[at] != '%' || at + 1 == expanded.size()) {
                next += expanded[at];
                continue;
            }
            const char directive = expanded[++at];
            const char* local = directive == 'c'   ? nl_langinfo(D_T_FMT)
                                : directive == 'x' ? nl_langinfo(D_FMT)
                                : directive == 'X' ? nl_langinfo(T_FMT)
                                : directive == 'D' ? "%m/%d/%y"
                                                   : nullptr;
            if (local != nullptr && *local != '\0') {
                next += local;
            } else {
                next += '%';
                next += directive;
            }
        }
        expanded = std::move(next);
    }
    return expanded;
}

// The pattern with every year directive, %y or %Y, made `directive`.
std::string WithYearDirective(std::string pattern, char directive) {
    for (std::size_t at = 0; at + 1 < pattern.size(); ++at) {
        if (pattern[at] == '%') {
            ++at;
            if (pattern[at] == 'y' || pattern[at] == 'Y') {
                pattern[at] = directive;
            }
        }
    }
    return pattern;
}

// A year of two digits in the century of the reference year, or else in Access's window.
int WithCentury(int twoDigits, int referenceYear) {
    if (referenceYear != 0) {
        return referenceYear / 100 * 100 + twoDigits;
    }
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

}  // namespace

COleDateTime::COleDateTime(double date) {
    *this = date;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (!PartsAreValid(year, month, day, hour, minute, second)) {
        m_status = invalid;
        return;
    }
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    m_dt = days < 0 ? days - time : days + time;
    m_status = valid;
}

COleDateTime& COleDateTime::operator=(double date) {
    m_dt = date;
    m_status = InRange(date) ? valid : invalid;
    return *this;
}

bool COleDateTime::Split(Parts& parts) const {
    if (m_status != valid || !InRange(m_dt)) {
        return false;
    }
    double wholeDays = std::trunc(m_dt);
    long long seconds = std::llround(std::fabs(m_dt - wholeDays) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        wholeDays += m_dt < 0 ? -1 : 1;
    }
    const long long civilDays = static_cast<long long>(wholeDays) + kEpochOffset;
    CivilFromDays(civilDays, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    parts.weekday = Weekday(civilDays);
    parts.yearDay = static_cast<int>(civilDays - DaysFromCivil(parts.year, 1, 1));
    return true;
}

int COleDateTime::GetYear() const {
    Parts parts{};
    return Split(parts) ? parts.year : -1;
}
int COleDateTime::GetMonth() const {
    Parts parts{};
    return Split(parts) ? parts.month : -1;
}
int COleDateTime::GetDay() const {
    Parts parts{};
    return Split(parts) ? parts.day : -1;
}
int COleDateTime::GetHour() const {
    Parts parts{};
    return Split(parts) ? parts.hour : -1;
}
int COleDateTime::GetMinute() const {
    Parts parts{};
    return Split(parts) ? parts.minute : -1;
}
int COleDateTime::GetSecond() const {
    Parts parts{};
    return Split(parts) ? parts.second : -1;
}

bool COleDateTime::GetAsTm(std::tm& out) const {
    Parts parts{};
    if (!Split(parts)) {
        return false;
    }
    out = AsTm(parts);
    return true;
}

bool COleDateTime::PartsAsTm(int year, int month, int day, int hour, int minute, int second,
                             std::tm& out) {
    if (!PartsAreValid(year, month, day, hour, minute, second)) {
        return false;
    }
    const long long civilDays =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    out = AsTm({year, month, day, hour, minute, second, Weekday(civilDays),
                static_cast<int>(civilDays - DaysFromCivil(year, 1, 1))});
    return true;
}

std::tm COleDateTime::AsTm(const Parts& parts) {
    std::tm out{};
    out.tm_year = parts.year - 1900;
    out.tm_mon = parts.month - 1;
    out.tm_mday = parts.day;
    out.tm_hour = parts.hour;
    out.tm_min = parts.minute;
    out.tm_sec = parts.second;
    out.tm_wday = parts.weekday;
    out.tm_yday = parts.yearDay;
    out.tm_isdst = -1;
    return out;
}

bool COleDateTime::ParseDateTime(const char* text, DWORD, LCID, int referenceYear) {
    if (text == nullptr) {
        return false;
    }
    // The locale's own forms first, then ISO 8601. A form matches only when it takes the whole
    // text.
    struct Form {
        const char* pattern;
        bool hasDate;
    };
    static const Form kForms[] = {{"%c", true},
                                  {"%x %X", true},
                                  {"%x %H:%M", true},
                                  {"%x", true},
                                  {"%X", false},
                                  {"%H:%M", false},
                                  {"%Y-%m-%d %H:%M:%S", true},
                                  {"%Y-%m-%dT%H:%M:%S", true},
                                  {"%Y-%m-%d %H:%M", true},
                                  {"%Y-%m-%d", true}};
    for (const Form& form : kForms) {
        const std::string pattern = ExpandedPattern(form.pattern);
        const std::string fourDigits = WithYearDirective(pattern, 'Y');
        // strptime's own two-digit years (69 to 99 in the 1900s) would make 1950's "50" 2050:
        // a form is read with its years in four digits, then in two that are placed here.
        for (const bool twoDigits : {false, true}) {
            if (twoDigits && fourDigits.find("%Y") == std::string::npos) {
                break;
            }
            const std::string variant = twoDigits ? WithYearDirective(pattern, 'y') : fourDigits;
            std::tm parts{};
            const char* rest = strptime(text, variant.c_str(), &parts);
            if (rest == nullptr || !OnlySpaceLeft(rest)) {
                continue;
            }
            const int year = twoDigits ? WithCentury((parts.tm_year + 1900) % 100, referenceYear)
                                       : parts.tm_year + 1900;
            const COleDateTime value =
                form.hasDate
                    ? COleDateTime(year, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                   parts.tm_min, parts.tm_sec)
                    : COleDateTime(1899, 12, 30, parts.tm_hour, parts.tm_min, parts.tm_sec);
            if (value.m_status == valid) {
                *this = value;
                return true;
            }
        }
    }
    return false;
}

CString COleDateTime::Format(DWORD, LCID) const {
    std::tm parts{};
    if (!GetAsTm(parts)) {
        return CString();
    }
    const bool noTime = parts.tm_hour == 0 && parts.tm_min == 0 && parts.tm_sec == 0;
    const bool noDate = std::trunc(m_dt) == 0.0;
    const char* form = noTime ? "%x" : noDate ? "%X" : "%x %X";
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, form, &parts);
    return CString(buffer, length);
}
