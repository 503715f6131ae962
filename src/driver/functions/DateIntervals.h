#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmar::driver {

// DateAdd, DateDiff and DatePart over OLE dates, with VBA's interval codes yyyy q m y d w ww h n s
// (case-insensitive). firstDayOfWeek is 1 (Sunday) to 7 (Saturday); firstWeekOfYear is 1 (the
// week of January 1), 2 (the first week of four days) or 3 (the first full week).
class DateIntervals {
  public:
    enum class Interval {
        Year,
        Quarter,
        Month,
        DayOfYear,
        Day,
        Weekday,
        Week,
        Hour,
        Minute,
        Second
    };
    static std::optional<Interval> Parse(std::string_view code);

    // nullopt when the result falls outside years 100-9999.
    static std::optional<double> Add(Interval interval, std::int64_t count, double date);
    // The number of interval boundaries crossed from `from` to `to` (negative when to < from).
    static std::int64_t Diff(Interval interval, double from, double to, int firstDayOfWeek);
    static std::int64_t Part(Interval interval, double date, int firstDayOfWeek,
                             int firstWeekOfYear);

    // A date as a day number (days since 1899-12-30, negative before) and the seconds of its
    // time of day, rounded to the second, and back.
    static std::int64_t DayNumber(double date);
    static std::int64_t SecondOfDay(double date);
    static double FromDayAndSecond(std::int64_t day, std::int64_t second);
    // 1 (firstDayOfWeek) to 7.
    static int Weekday(std::int64_t day, int firstDayOfWeek);
};

}  // namespace quillmar::driver
