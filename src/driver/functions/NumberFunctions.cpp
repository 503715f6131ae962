#include "driver/functions/NumberFunctions.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "driver/functions/FunctionCall.h"
#include "driver/functions/FunctionError.h"
#include "driver/functions/OleDate.h"
#include "driver/functions/VbaConversions.h"

namespace quillmar::driver {

namespace {

bool IsInteger(const FunctionCall& call, int index) {
    return sqlite3_value_type(call.Value(index)) == SQLITE_INTEGER;
}

// Applies `operation` to a number, keeping an integer argument an integer.
template <typename Operation>
void Unary(FunctionCall& call, Operation operation) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    if (IsInteger(call, 0)) {
        const std::int64_t value = sqlite3_value_int64(call.Value(0));
        const double result = operation(static_cast<double>(value));
        if (std::fabs(result) < 9.0e18) {
            call.Result(static_cast<std::int64_t>(result));
            return;
        }
    }
    call.Result(operation(call.Number(0)));
}

void Abs(FunctionCall& call) {
    Unary(call, [](double x) { return std::fabs(x); });
}

void Int(FunctionCall& call) {
    Unary(call, [](double x) { return std::floor(x); });
}

void Fix(FunctionCall& call) {
    Unary(call, [](double x) { return std::trunc(x); });
}

void Round(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::int64_t digits = call.OptionalInteger(1).value_or(0);
    if (digits < 0) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    if (IsInteger(call, 0)) {
        call.ResultValue(call.Value(0));
        return;
    }
    call.Result(VbaConversions::RoundHalfEven(call.Number(0), static_cast<int>(digits)));
}

void Sgn(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double value = call.Number(0);
    call.Result(value > 0 ? 1 : (value < 0 ? -1 : 0));
}

void Sqr(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double value = call.Number(0);
    if (value < 0) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    call.Result(std::sqrt(value));
}

void Exp(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double result = std::exp(call.Number(0));
    if (std::isinf(result)) {
        throw FunctionError::Overflow(call.Name());
    }
    call.Result(result);
}

void Log(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double value = call.Number(0);
    if (value <= 0) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    call.Result(std::log(value));
}

void Val(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    if (sqlite3_value_type(call.Value(0)) != SQLITE_TEXT) {
        call.Result(call.Number(0));
        return;
    }
    call.Result(VbaConversions::Val(call.Text(0)));
}

// The text of a number argument (texts must hold one): integers exactly, others as CStr.
std::string NumberText(const FunctionCall& call) {
    if (IsInteger(call, 0)) {
        return VbaConversions::IntegerToText(sqlite3_value_int64(call.Value(0)));
    }
    return VbaConversions::NumberToText(call.Number(0));
}

void Str(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    std::string text = NumberText(call);
    if (text[0] != '-') {
        text.insert(text.begin(), ' ');
    }
    call.Result(text);
}

void CStr(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(call.Text(0));
}

// A Boolean text ("True", "False") as its number; otherwise the argument's number.
double NumberOrBoolean(const FunctionCall& call) {
    if (sqlite3_value_type(call.Value(0)) == SQLITE_TEXT) {
        const std::string text = call.Text(0);
        if (sqlite3_stricmp(text.c_str(), "true") == 0) {
            return -1.0;
        }
        if (sqlite3_stricmp(text.c_str(), "false") == 0) {
            return 0.0;
        }
    }
    return call.Number(0);
}

template <std::int64_t Min, std::int64_t Max>
void ToWhole(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const auto value = VbaConversions::ToInteger(NumberOrBoolean(call), Min, Max);
    if (!value) {
        throw FunctionError::Overflow(call.Name());
    }
    call.Result(*value);
}

void CSng(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double value = NumberOrBoolean(call);
    if (std::fabs(value) > FLT_MAX) {
        throw FunctionError::Overflow(call.Name());
    }
    call.Result(static_cast<double>(static_cast<float>(value)));
}

void CDbl(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(NumberOrBoolean(call));
}

void CCur(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const double value = NumberOrBoolean(call);
    if (std::fabs(value) >= 922337203685477.5808) {
        throw FunctionError::Overflow(call.Name());
    }
    call.Result(VbaConversions::RoundHalfEven(value, 4));
}

void CDec(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    if (IsInteger(call, 0)) {
        call.ResultValue(call.Value(0));
        return;
    }
    call.Result(NumberOrBoolean(call));
}

void CBool(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.ResultBoolean(NumberOrBoolean(call) != 0.0);
}

void CDate(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(call.Date(0));
}

constexpr std::int64_t kIntMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kLongMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int32_t>::max();

const FunctionCall::Definition kDefinitions[] = {
    {"acc_abs", "Abs", 1, Abs},
    {"acc_int", "Int", 1, Int},
    {"acc_fix", "Fix", 1, Fix},
    {"acc_round", "Round", 1, Round},
    {"acc_round", "Round", 2, Round},
    {"acc_sgn", "Sgn", 1, Sgn},
    {"acc_sqr", "Sqr", 1, Sqr},
    {"acc_exp", "Exp", 1, Exp},
    {"acc_log", "Log", 1, Log},
    {"acc_val", "Val", 1, Val},
    {"acc_str", "Str", 1, Str},
    {"acc_cstr", "CStr", 1, CStr},
    {"acc_cint", "CInt", 1, ToWhole<kIntMin, kIntMax>},
    {"acc_clng", "CLng", 1, ToWhole<kLongMin, kLongMax>},
    {"acc_csng", "CSng", 1, CSng},
    {"acc_cdbl", "CDbl", 1, CDbl},
    {"acc_ccur", "CCur", 1, CCur},
    {"acc_cdec", "CDec", 1, CDec},
    {"acc_cbool", "CBool", 1, CBool},
    {"acc_cdate", "CDate", 1, CDate},
};

}  // namespace

void NumberFunctions::Register(sqlite3* db) {
    for (const auto& definition : kDefinitions) {
        FunctionCall::Register(db, definition);
    }
}

}  // namespace quillmar::driver
