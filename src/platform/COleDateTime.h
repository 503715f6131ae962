#pragma once

#include <ctime>

#include "platform/WinTypes.h"

using LCID = DWORD;
inline constexpr LCID LANG_USER_DEFAULT = 0x400;

// A date and time as a count of days since 30 December 1899 at midnight, the fraction being the
// time of day. Days before that start count backwards while their fraction still counts forwards
// (-1.25 is 29 December 1899 at 06:00). Texts follow the C library's LC_TIME category.
class COleDateTime {
  public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // Years 100 to 9999.
    static constexpr double kMinDate = -657434.0;
    static constexpr double kMaxDate = 2958465.99999999;

    COleDateTime() = default;
    explicit COleDateTime(double date);
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    COleDateTime& operator=(double date);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // Each part, or -1 when the value is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // Reads a date, a time, or both, in the forms that LC_TIME writes ("%c", "%x %X", "%x",
    // "%X"), or in ISO 8601 form. A time alone lands on 30 December 1899. False (and the value
    // unchanged) when the text is none of these or lies outside the valid range. A year may be
    // given in four digits or in two wherever the locale writes either. Two digits take the
    // century of `referenceYear` (the year of the value being edited) when that is not 0, and
    // otherwise Access's window: 30 to 99 are 1930 to 1999, 00 to 29 are 2000 to 2029.
    bool ParseDateTime(const char* text, DWORD flags = 0, LCID locale = LANG_USER_DEFAULT,
                       int referenceYear = 0);

    // The default text: the date ("%x"), the time ("%X") or both, leaving out a part that is
    // zero. Empty for a value that is not valid.
    CString Format(DWORD flags = 0, LCID locale = LANG_USER_DEFAULT) const;

    // The broken-down form for strftime; false for a value that is not valid.
    bool GetAsTm(std::tm& out) const;
    // What GetAsTm gives for the value made of these parts, without making it: a column of
    // dates is formatted row after row.
    static bool PartsAsTm(int year, int month, int day, int hour, int minute, int second,
                          std::tm& out);

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

  private:
    struct Parts {
        int year, month, day, hour, minute, second, weekday, yearDay;
    };
    bool Split(Parts& parts) const;
    static std::tm AsTm(const Parts& parts);
};
