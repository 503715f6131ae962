#include "driver/functions/DateIntervals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "driver/functions/OleDate.h"

namespace quillmar::driver {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// The day numbers of 0100-01-01 and 9999-12-31.
constexpr std::int64_t kFirstDay = -657434;
constexpr std::int64_t kLastDay = 2958465;

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

std::int64_t LinearSecond(double date) {
    return DateIntervals::DayNumber(date) * kSecondsPerDay + DateIntervals::SecondOfDay(date);
}

std::optional<double> FromLinearSecond(std::int64_t second) {
    const std::int64_t day = FloorDiv(second, kSecondsPerDay);
    if (day < kFirstDay || day > kLastDay) {
        return std::nullopt;
    }
    return DateIntervals::FromDayAndSecond(day, second - day * kSecondsPerDay);
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t DayOf(int year, int month, int day) {
    return static_cast<std::int64_t>(std::floor(*OleDate::FromParts({year, month, day})));
}

// The day number of the first day of the week holding `day`.
std::int64_t WeekStart(std::int64_t day, int firstDayOfWeek) {
    return day - (DateIntervals::Weekday(day, firstDayOfWeek) - 1);
}

std::int64_t WeekOfYear(double date, int firstDayOfWeek, int firstWeekOfYear) {
    const std::int64_t day = DateIntervals::DayNumber(date);
    const int year = OleDate::ToParts(date).year;
    // The first day of week 1 of a year.
    auto weekOneStart = [&](int y) {
        const std::int64_t january1 = DayOf(y, 1, 1);
        const int lead = firstWeekOfYear == 2 ? 3 : (firstWeekOfYear == 3 ? 6 : 0);
        return WeekStart(january1 + lead, firstDayOfWeek);
    };
    std::int64_t start = weekOneStart(year);
    if (day < start && year > 100) {
        start = weekOneStart(year - 1);
    } else if (firstWeekOfYear != 1 && year < 9999 && day >= weekOneStart(year + 1)) {
        return 1;
    }
    return (day - start) / 7 + 1;
}

}  // namespace

std::optional<DateIntervals::Interval> DateIntervals::Parse(std::string_view code) {
    std::string lower;
    for (const char c : code) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (lower == "yyyy") {
        return Interval::Year;
    }
    if (lower == "q") {
        return Interval::Quarter;
    }
    if (lower == "m") {
        return Interval::Month;
    }
    if (lower == "y") {
        return Interval::DayOfYear;
    }
    if (lower == "d") {
        return Interval::Day;
    }
    if (lower == "w") {
        return Interval::Weekday;
    }
    if (lower == "ww") {
        return Interval::Week;
    }
    if (lower == "h") {
        return Interval::Hour;
    }
    if (lower == "n") {
        return Interval::Minute;
    }
    if (lower == "s") {
        return Interval::Second;
    }
    return std::nullopt;
}

std::int64_t DateIntervals::DayNumber(double date) {
    const DateTimeParts parts = OleDate::ToParts(date);
    return DayOf(parts.year, parts.month, parts.day);
}

std::int64_t DateIntervals::SecondOfDay(double date) {
    const DateTimeParts parts = OleDate::ToParts(date);
    return parts.hour * 3600 + parts.minute * 60 + parts.second;
}

double DateIntervals::FromDayAndSecond(std::int64_t day, std::int64_t second) {
    const double time = static_cast<double>(second) / kSecondsPerDay;
    const auto days = static_cast<double>(day);
    return day < 0 ? days - time : days + time;
}

int DateIntervals::Weekday(std::int64_t day, int firstDayOfWeek) {
    // Day 0 (1899-12-30) was a Saturday, weekday 7 counted from Sunday.
    const auto sundayBased = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
    return (sundayBased - firstDayOfWeek + 7) % 7 + 1;
}

std::optional<double> DateIntervals::Add(Interval interval, std::int64_t count, double date) {
    std::int64_t months = 0;
    std::int64_t seconds = 0;
    switch (interval) {
        case Interval::Year:
            months = count * 12;
            break;
        case Interval::Quarter:
            months = count * 3;
            break;
        case Interval::Month:
            months = count;
            break;
        case Interval::DayOfYear:
        case Interval::Day:
        case Interval::Weekday:
            seconds = count * kSecondsPerDay;
            break;
        case Interval::Week:
            seconds = count * 7 * kSecondsPerDay;
            break;
        case Interval::Hour:
            seconds = count * 3600;
            break;
        case Interval::Minute:
            seconds = count * 60;
            break;
        case Interval::Second:
            seconds = count;
            break;
    }
    if (std::llabs(count) > 4000000000LL) {
        return std::nullopt;
    }
    if (months == 0) {
        return FromLinearSecond(LinearSecond(date) + seconds);
    }
    DateTimeParts parts = OleDate::ToParts(date);
    const std::int64_t monthIndex = parts.year * 12LL + (parts.month - 1) + months;
    const std::int64_t year = FloorDiv(monthIndex, 12);
    if (year < 100 || year > 9999) {
        return std::nullopt;
    }
    parts.year = static_cast<int>(year);
    parts.month = static_cast<int>(monthIndex - year * 12) + 1;
    parts.day = std::min(parts.day, DaysInMonth(parts.year, parts.month));
    return OleDate::FromParts(parts);
}

std::int64_t DateIntervals::Diff(Interval interval, double from, double to, int firstDayOfWeek) {
    const DateTimeParts a = OleDate::ToParts(from);
    const DateTimeParts b = OleDate::ToParts(to);
    switch (interval) {
        case Interval::Year:
            return b.year - a.year;
        case Interval::Quarter:
            return (b.year * 4LL + (b.month - 1) / 3) - (a.year * 4LL + (a.month - 1) / 3);
        case Interval::Month:
            return (b.year * 12LL + b.month) - (a.year * 12LL + a.month);
        case Interval::DayOfYear:
        case Interval::Day:
            return DayNumber(to) - DayNumber(from);
        case Interval::Weekday:
            return (DayNumber(to) - DayNumber(from)) / 7;
        case Interval::Week:
            return (WeekStart(DayNumber(to), firstDayOfWeek) -
                    WeekStart(DayNumber(from), firstDayOfWeek)) /
                   7;
        case Interval::Hour:
            return FloorDiv(LinearSecond(to), 3600) - FloorDiv(LinearSecond(from), 3600);
        case Interval::Minute:
            return FloorDiv(LinearSecond(to), 60) - FloorDiv(LinearSecond(from), 60);
        case Interval::Second:
            return LinearSecond(to) - LinearSecond(from);
    }
    return 0;
}

std::int64_t DateIntervals::Part(Interval interval, double date, int firstDayOfWeek,
                                 int firstWeekOfYear) {
    const DateTimeParts parts = OleDate::ToParts(date);
    switch (interval) {
        case Interval::Year:
            return parts.year;
        case Interval::Quarter:
            return (parts.month - 1) / 3 + 1;
        case Interval::Month:
            return parts.month;
        case Interval::DayOfYear:
            return DayNumber(date) - DayOf(parts.year, 1, 1) + 1;
        case Interval::Day:
            return parts.day;
        case Interval::Weekday:
            return Weekday(DayNumber(date), firstDayOfWeek);
        case Interval::Week:
            return WeekOfYear(date, firstDayOfWeek, firstWeekOfYear);
        case Interval::Hour:
            return parts.hour;
        case Interval::Minute:
            return parts.minute;
        case Interval::Second:
            return parts.second;
    }
    return 0;
}

}  // namespace quillmar::driver
