#pragma once

#include <optional>
#include <string_view>

namespace quillmar::driver {

// A broken-down date and time of day, in the proleptic Gregorian calendar.
struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Access's date values: an OLE automation date, days since 1899-12-30 00:00:00 with the time of
// day as the fraction. Before that day the integer part counts back while the fraction still
// counts forward (-1.25 is 1899-12-29 06:00), as Access stores it.
class OleDate {
  public:
    // The value of a date and time; nullopt when a part is out of range (month 13, day 32,
    // year before 100 or after 9999).
    static std::optional<double> FromParts(const DateTimeParts& parts);
    // The parts of a value, rounded to the nearest second.
    static DateTimeParts ToParts(double value);
    // A text as Access reads a date literal or CDate/DateValue's argument: m/d/yyyy, yyyy-mm-dd,
    // d-mmm-yyyy, with or without a time (h:nn[:ss] [AM|PM]), or a time alone; a two-digit year
    // is 1930-2029. nullopt when the text is no date.
    static std::optional<double> Parse(std::string_view text);
};

}  // namespace quillmar::driver
