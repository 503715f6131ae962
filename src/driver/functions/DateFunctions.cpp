#include "driver/functions/DateFunctions.h"

#include <array>
#include <cmath>
#include <ctime>

#include "driver/functions/DateIntervals.h"
#include "driver/functions/FunctionCall.h"
#include "driver/functions/FunctionError.h"
#include "driver/functions/OleDate.h"

namespace quillmar::driver {

namespace {

constexpr std::array<const char*, 12> kMonthNames{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

// The local date and time now, as an OLE date.
double LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const DateTimeParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                              local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
    return OleDate::FromParts(parts).value_or(0.0);
}

void Date(FunctionCall& call) {
    call.Result(std::floor(LocalNow()));
}

void Time(FunctionCall& call) {
    const double now = LocalNow();
    call.Result(now - std::floor(now));
}

void Now(FunctionCall& call) {
    call.Result(LocalNow());
}

template <int DateTimeParts::*Field>
void PartOf(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(OleDate::ToParts(call.Date(0)).*Field);
}

// The firstdayofweek argument: 0 (the system's, Sunday) or 1-7; Sunday when absent.
int FirstDayOfWeek(const FunctionCall& call, int index) {
    const std::int64_t day = call.OptionalInteger(index).value_or(1);
    if (day < 0 || day > 7) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    return day == 0 ? 1 : static_cast<int>(day);
}

int FirstWeekOfYear(const FunctionCall& call, int index) {
    const std::int64_t week = call.OptionalInteger(index).value_or(1);
    if (week < 0 || week > 3) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    return week == 0 ? 1 : static_cast<int>(week);
}

void Weekday(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double date = call.Date(0);
    call.Result(DateIntervals::Weekday(DateIntervals::DayNumber(date), FirstDayOfWeek(call, 1)));
}

void MonthName(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::int64_t month = call.Integer(0);
    if (month < 1 || month > 12) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    const bool abbreviate = call.Has(1) && !call.IsNull(1) && call.Number(1) != 0.0;
    const std::string_view name = kMonthNames[static_cast<std::size_t>(month - 1)];
    call.Result(abbreviate ? name.substr(0, 3) : name);
}

void DateSerial(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    std::int64_t year = call.Integer(0);
    const std::int64_t month = call.Integer(1);
    const std::int64_t day = call.Integer(2);
    // Two-digit years as VBA reads them.
    if (year >= 0 && year <= 29) {
        year += 2000;
    } else if (year >= 30 && year <= 99) {
        year += 1900;
    }
    // Months past 12 roll into the next years, days past the month's end (or before its first)
    // into the next (or previous) months.
    const std::int64_t monthIndex = year * 12 + (month - 1);
    const std::int64_t normalYear = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    const auto firstOfMonth = OleDate::FromParts(
        {static_cast<int>(normalYear), static_cast<int>(monthIndex - normalYear * 12) + 1, 1});
    if (normalYear < 100 || normalYear > 9999 || !firstOfMonth) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    const std::int64_t dayNumber = static_cast<std::int64_t>(*firstOfMonth) + (day - 1);
    if (dayNumber < -657434 || dayNumber > 2958465) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    call.Result(static_cast<double>(dayNumber));
}

void TimeSerial(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const std::int64_t total = call.Integer(0) * 3600 + call.Integer(1) * 60 + call.Integer(2);
    const std::int64_t day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    call.Result(DateIntervals::FromDayAndSecond(day, total - day * 86400));
}

void DateValue(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(static_cast<double>(DateIntervals::DayNumber(call.Date(0))));
}

void TimeValue(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(static_cast<double>(DateIntervals::SecondOfDay(call.Date(0))) / 86400.0);
}

DateIntervals::Interval IntervalOf(const FunctionCall& call) {
    const auto interval = DateIntervals::Parse(call.Text(0));
    if (!interval) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    return *interval;
}

void DateAdd(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const auto interval = IntervalOf(call);
    // A number of intervals that is not whole is rounded, as CLng rounds it.
    const std::int64_t count = call.Integer(1);
    const double date = call.Date(2);
    const auto result = DateIntervals::Add(interval, count, date);
    if (!result) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    call.Result(*result);
}

void DateDiff(FunctionCall& call) {
    if (call.IsNull(0) || call.IsNull(1) || call.IsNull(2)) {
        call.ResultNull();
        return;
    }
    const auto interval = IntervalOf(call);
    const int firstDay = FirstDayOfWeek(call, 3);
    FirstWeekOfYear(call, 4);
    call.Result(DateIntervals::Diff(interval, call.Date(1), call.Date(2), firstDay));
}

void DatePart(FunctionCall& call) {
    if (call.IsNull(0) || call.IsNull(1)) {
        call.ResultNull();
        return;
    }
    const auto interval = IntervalOf(call);
    call.Result(DateIntervals::Part(interval, call.Date(1), FirstDayOfWeek(call, 2),
                                    FirstWeekOfYear(call, 3)));
}

const FunctionCall::Definition kDefinitions[] = {
    {"acc_date", "Date", 0, Date, false},
    {"acc_time", "Time", 0, Time, false},
    {"acc_now", "Now", 0, Now, false},
    {"acc_year", "Year", 1, PartOf<&DateTimeParts::year>},
    {"acc_month", "Month", 1, PartOf<&DateTimeParts::month>},
    {"acc_day", "Day", 1, PartOf<&DateTimeParts::day>},
    {"acc_hour", "Hour", 1, PartOf<&DateTimeParts::hour>},
    {"acc_minute", "Minute", 1, PartOf<&DateTimeParts::minute>},
    {"acc_second", "Second", 1, PartOf<&DateTimeParts::second>},
    {"acc_weekday", "Weekday", 1, Weekday},
    {"acc_weekday", "Weekday", 2, Weekday},
    {"acc_monthname", "MonthName", 1, MonthName},
    {"acc_monthname", "MonthName", 2, MonthName},
    {"acc_dateserial", "DateSerial", 3, DateSerial},
    {"acc_timeserial", "TimeSerial", 3, TimeSerial},
    {"acc_datevalue", "DateValue", 1, DateValue},
    {"acc_timevalue", "TimeValue", 1, TimeValue},
    {"acc_dateadd", "DateAdd", 3, DateAdd},
    {"acc_datediff", "DateDiff", 3, DateDiff},
    {"acc_datediff", "DateDiff", 4, DateDiff},
    {"acc_datediff", "DateDiff", 5, DateDiff},
    {"acc_datepart", "DatePart", 2, DatePart},
    {"acc_datepart", "DatePart", 3, DatePart},
    {"acc_datepart", "DatePart", 4, DatePart},
};

}  // namespace

void DateFunctions::Register(sqlite3* db) {
    for (const auto& definition : kDefinitions) {
        FunctionCall::Register(db, definition);
    }
}

}  // namespace quillmar::driver
