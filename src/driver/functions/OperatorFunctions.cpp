#include "driver/functions/OperatorFunctions.h"

#include <cmath>
#include <limits>
#include <memory>

#include "driver/functions/AccessLikePattern.h"
#include "driver/functions/FunctionCall.h"
#include "driver/functions/FunctionError.h"
#include "driver/functions/OleDate.h"
#include "driver/functions/VbaConversions.h"

namespace quillmar::driver {

namespace {

bool IsNumeric(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

void Concat(FunctionCall& call) {
    if (call.IsNull(0) && call.IsNull(1)) {
        call.ResultNull();
        return;
    }
    call.Result(call.Text(0) + call.Text(1));
}

void Add(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    sqlite3_value* left = call.Value(0);
    sqlite3_value* right = call.Value(1);
    const int leftType = sqlite3_value_type(left);
    const int rightType = sqlite3_value_type(right);
    if (leftType == SQLITE_TEXT && rightType == SQLITE_TEXT) {
        call.Result(call.Text(0) + call.Text(1));
        return;
    }
    if (leftType == SQLITE_BLOB || rightType == SQLITE_BLOB) {
        throw FunctionError::TypeMismatch(call.Name());
    }
    if (leftType == SQLITE_INTEGER && rightType == SQLITE_INTEGER) {
        std::int64_t sum = 0;
        if (!__builtin_add_overflow(sqlite3_value_int64(left), sqlite3_value_int64(right), &sum)) {
            call.Result(sum);
            return;
        }
    }
    const double sum = call.Number(0) + call.Number(1);
    // A numeric text added to an integer stays an integer when its value is one.
    if (!IsNumeric(left) || !IsNumeric(right)) {
        const int otherType = IsNumeric(left) ? leftType : rightType;
        if (otherType == SQLITE_INTEGER && std::trunc(sum) == sum && std::fabs(sum) < 9.0e15) {
            call.Result(static_cast<std::int64_t>(sum));
            return;
        }
    }
    call.Result(sum);
}

void Divide(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const double divisor = call.Number(1);
    const double dividend = call.Number(0);
    if (divisor == 0.0) {
        throw FunctionError::DivisionByZero();
    }
    call.Result(dividend / divisor);
}

// The operands of \ and Mod: rounded half to even to whole numbers.
std::pair<std::int64_t, std::int64_t> IntegerOperands(FunctionCall& call) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const auto left = VbaConversions::ToInteger(call.Number(0), kMin, kMax);
    const auto right = VbaConversions::ToInteger(call.Number(1), kMin, kMax);
    if (!left || !right) {
        throw FunctionError::Overflow(call.Name());
    }
    if (*right == 0) {
        throw FunctionError::DivisionByZero();
    }
    if (*left == kMin && *right == -1) {
        throw FunctionError::Overflow(call.Name());
    }
    return {*left, *right};
}

void IntegerDivide(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const auto [left, right] = IntegerOperands(call);
    call.Result(left / right);
}

void Modulo(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const auto [left, right] = IntegerOperands(call);
    call.Result(left % right);
}

void Power(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const double base = call.Number(0);
    const double exponent = call.Number(1);
    const double result = std::pow(base, exponent);
    if (std::isnan(result)) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    if (std::isinf(result)) {
        if (base == 0.0) {
            throw FunctionError::DivisionByZero();
        }
        throw FunctionError::Overflow(call.Name());
    }
    call.Result(result);
}

void DeletePattern(void* pattern) {
    delete static_cast<AccessLikePattern*>(pattern);
}

void Like(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    // The pattern is compiled once per statement when it is a constant; SQLite may free the
    // cached one at any time, so it is handed over only after its last use here.
    sqlite3_context* context = call.Context();
    if (const auto* cached = static_cast<AccessLikePattern*>(sqlite3_get_auxdata(context, 1))) {
        call.Result(cached->Matches(call.Text(0)) ? 1 : 0);
        return;
    }
    auto compiled = AccessLikePattern::Compile(call.Text(1));
    if (!compiled) {
        throw FunctionError("Invalid pattern string in Like");
    }
    auto owned = std::make_unique<AccessLikePattern>(std::move(*compiled));
    call.Result(owned->Matches(call.Text(0)) ? 1 : 0);
    sqlite3_set_auxdata(context, 1, owned.release(), DeletePattern);
}

void DateLiteral(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::string text = call.Text(0);
    const auto value = OleDate::Parse(text);
    if (!value) {
        throw FunctionError("Syntax error in date #" + text + "#");
    }
    call.Result(*value);
}

const FunctionCall::Definition kDefinitions[] = {
    {"acc_concat", "&", 2, Concat}, {"acc_add", "+", 2, Add},
    {"acc_div", "/", 2, Divide},    {"acc_intdiv", "\\", 2, IntegerDivide},
    {"acc_mod", "Mod", 2, Modulo},  {"acc_pow", "^", 2, Power},
    {"acc_like", "Like", 2, Like},  {"acc_dateliteral", "date literal", 1, DateLiteral},
};

}  // namespace

void OperatorFunctions::Register(sqlite3* db) {
    for (const auto& definition : kDefinitions) {
        FunctionCall::Register(db, definition);
    }
}

}  // namespace quillmar::driver
