#include "driver/sql/AccessFunctionCatalog.h"

#include <algorithm>
#include <array>
#include "driver/sql/AccessNames.h"

namespace quillmar::driver {

namespace {

using R = FunctionResultRule;
using T = AccessType;

constexpr std::array<AccessFunctionInfo, 71> kFunctions = {{
    {"IIf", "acc_iif", 3, 3, R::Branches, T::Unknown, false},
    {"Nz", "acc_nz", 1, 2, R::FirstArgument, T::Unknown, false},
    {"IsNull", "acc_isnull", 1, 1, R::Fixed, T::Boolean, false},
    {"Switch", "acc_switch", 2, 64, R::Branches, T::Unknown, false},
    {"Choose", "acc_choose", 2, 64, R::Branches, T::Unknown, false},
    {"Len", "acc_len", 1, 1, R::Fixed, T::Long, false},
    {"Left", "acc_left", 2, 2, R::Fixed, T::Text, false},
    {"Right", "acc_right", 2, 2, R::Fixed, T::Text, false},
    {"Mid", "acc_mid", 2, 3, R::Fixed, T::Text, false},
    {"InStr", "acc_instr", 2, 4, R::Fixed, T::Long, false},
    {"InStrRev", "acc_instrrev", 2, 4, R::Fixed, T::Long, false},
    {"UCase", "acc_ucase", 1, 1, R::Fixed, T::Text, false},
    {"LCase", "acc_lcase", 1, 1, R::Fixed, T::Text, false},
    {"Trim", "acc_trim", 1, 1, R::Fixed, T::Text, false},
    {"LTrim", "acc_ltrim", 1, 1, R::Fixed, T::Text, false},
    {"RTrim", "acc_rtrim", 1, 1, R::Fixed, T::Text, false},
    {"Replace", "acc_replace", 3, 6, R::Fixed, T::Text, false},
    {"Space", "acc_space", 1, 1, R::Fixed, T::Text, false},
    {"String", "acc_string", 2, 2, R::Fixed, T::Text, false},
    {"StrComp", "acc_strcomp", 2, 3, R::Fixed, T::Integer, false},
    {"Asc", "acc_asc", 1, 1, R::Fixed, T::Integer, false},
    {"Chr", "acc_chr", 1, 1, R::Fixed, T::Text, false},
    {"Format", "acc_format", 1, 4, R::Fixed, T::Text, false},
    {"Val", "acc_val", 1, 1, R::Fixed, T::Double, false},
    {"Str", "acc_str", 1, 1, R::Fixed, T::Text, false},
    {"CStr", "acc_cstr", 1, 1, R::Fixed, T::Text, false},
    {"CInt", "acc_cint", 1, 1, R::Fixed, T::Integer, false},
    {"CLng", "acc_clng", 1, 1, R::Fixed, T::Long, false},
    {"CSng", "acc_csng", 1, 1, R::Fixed, T::Single, false},
    {"CDbl", "acc_cdbl", 1, 1, R::Fixed, T::Double, false},
    {"CCur", "acc_ccur", 1, 1, R::Fixed, T::Currency, false},
    {"CDec", "acc_cdec", 1, 1, R::Fixed, T::Numeric, false},
    {"CBool", "acc_cbool", 1, 1, R::Fixed, T::Boolean, false},
    {"CDate", "acc_cdate", 1, 1, R::Fixed, T::DateTime, false},
    {"Abs", "acc_abs", 1, 1, R::Numeric, T::Unknown, false},
    {"Int", "acc_int", 1, 1, R::Numeric, T::Unknown, false},
    {"Fix", "acc_fix", 1, 1, R::Numeric, T::Unknown, false},
    {"Round", "acc_round", 1, 2, R::Numeric, T::Unknown, false},
    {"Sgn", "acc_sgn", 1, 1, R::Fixed, T::Integer, false},
    {"Sqr", "acc_sqr", 1, 1, R::Fixed, T::Double, false},
    {"Exp", "acc_exp", 1, 1, R::Fixed, T::Double, false},
    {"Log", "acc_log", 1, 1, R::Fixed, T::Double, false},
    {"Date", "acc_date", 0, 0, R::Fixed, T::DateTime, false},
    {"Time", "acc_time", 0, 0, R::Fixed, T::DateTime, false},
    {"Now", "acc_now", 0, 0, R::Fixed, T::DateTime, false},
    {"Year", "acc_year", 1, 1, R::Fixed, T::Integer, false},
    {"Month", "acc_month", 1, 1, R::Fixed, T::Integer, false},
    {"Day", "acc_day", 1, 1, R::Fixed, T::Integer, false},
    {"Hour", "acc_hour", 1, 1, R::Fixed, T::Integer, false},
    {"Minute", "acc_minute", 1, 1, R::Fixed, T::Integer, false},
    {"Second", "acc_second", 1, 1, R::Fixed, T::Integer, false},
    {"Weekday", "acc_weekday", 1, 2, R::Fixed, T::Integer, false},
    {"MonthName", "acc_monthname", 1, 2, R::Fixed, T::Text, false},
    {"DateSerial", "acc_dateserial", 3, 3, R::Fixed, T::DateTime, false},
    {"TimeSerial", "acc_timeserial", 3, 3, R::Fixed, T::DateTime, false},
    {"DateValue", "acc_datevalue", 1, 1, R::Fixed, T::DateTime, false},
    {"TimeValue", "acc_timevalue", 1, 1, R::Fixed, T::DateTime, false},
    {"DateAdd", "acc_dateadd", 3, 3, R::Fixed, T::DateTime, false},
    {"DateDiff", "acc_datediff", 3, 5, R::Fixed, T::Long, false},
    {"DatePart", "acc_datepart", 2, 4, R::Fixed, T::Integer, false},
    {"Count", "count", 1, 1, R::Fixed, T::Long, true},
    {"Sum", "sum", 1, 1, R::Sum, T::Unknown, true},
    {"Avg", "avg", 1, 1, R::Average, T::Unknown, true},
    {"Min", "min", 1, 1, R::FirstArgument, T::Unknown, true},
    {"Max", "max", 1, 1, R::FirstArgument, T::Unknown, true},
    {"First", "acc_first", 1, 1, R::FirstArgument, T::Unknown, true},
    {"Last", "acc_last", 1, 1, R::FirstArgument, T::Unknown, true},
    {"StDev", "acc_stdev", 1, 1, R::Fixed, T::Double, true},
    {"StDevP", "acc_stdevp", 1, 1, R::Fixed, T::Double, true},
    {"Var", "acc_var", 1, 1, R::Fixed, T::Double, true},
    {"VarP", "acc_varp", 1, 1, R::Fixed, T::Double, true},
}};

}  // namespace

const AccessFunctionInfo* FindAccessFunction(std::string_view name) {
    const auto found = std::find_if(
        kFunctions.begin(), kFunctions.end(),
        [&](const AccessFunctionInfo& info) { return EqualsAsciiNoCase(info.name, name); });
    return found == kFunctions.end() ? nullptr : &*found;
}

}  // namespace quillmar::driver
