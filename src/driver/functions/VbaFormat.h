#pragma once

#include <string>
#include <string_view>

namespace quillmar::driver {

// VBA's Format function as US English Access shows its results: the named formats (General
// Number, Currency, Fixed, Standard, Percent, Scientific, Yes/No, True/False, On/Off, General
// Date, Long/Medium/Short Date, Long/Medium/Short Time) and custom number (0 # . , % E+ E-),
// date (d dd ddd dddd ddddd dddddd w ww m mm mmm mmmm q y yy yyyy h hh n nn s ss ttttt c AM/PM
// am/pm A/P a/p / :) and text (@ & < > !) formats, with literal "quoted" and \escaped text and
// up to four ;-separated sections for numbers.
class VbaFormat {
  public:
    enum class Kind { Number, Date, Text };
    // What a format formats: a named format by its name, a custom one by its placeholders.
    static Kind KindOf(std::string_view format);
    static std::string Number(double value, std::string_view format);
    // w and ww count from firstDayOfWeek (1 Sunday - 7) in weeks by firstWeekOfYear (1-3), as
    // DatePart does.
    static std::string Date(double value, std::string_view format, int firstDayOfWeek = 1,
                            int firstWeekOfYear = 1);
    static std::string Text(std::string_view text, std::string_view format);
};

}  // namespace quillmar::driver
