#include "driver/functions/ChoiceFunctions.h"

#include "driver/functions/FunctionCall.h"
#include "driver/functions/FunctionError.h"
#include "driver/functions/VbaConversions.h"

namespace quillmar::driver {

namespace {

// A condition as VBA tests it: Null is false, any other number true unless zero.
bool IsTrue(const FunctionCall& call, int index) {
    if (call.IsNull(index)) {
        return false;
    }
    if (sqlite3_value_type(call.Value(index)) == SQLITE_TEXT) {
        const std::string text = call.Text(index);
        if (VbaConversions::ParseNumber(text)) {
            return call.Number(index) != 0.0;
        }
        if (text.size() == 4 && sqlite3_strnicmp(text.c_str(), "true", 4) == 0) {
            return true;
        }
        if (text.size() == 5 && sqlite3_strnicmp(text.c_str(), "false", 5) == 0) {
            return false;
        }
        throw FunctionError::TypeMismatch(call.Name());
    }
    return call.Number(index) != 0.0;
}

void IIf(FunctionCall& call) {
    call.ResultValue(call.Value(IsTrue(call, 0) ? 1 : 2));
}

void Nz(FunctionCall& call) {
    if (!call.IsNull(0)) {
        call.ResultValue(call.Value(0));
    } else if (call.Has(1)) {
        call.ResultValue(call.Value(1));
    } else {
        call.Result(std::string_view());
    }
}

void IsNull(FunctionCall& call) {
    call.ResultBoolean(call.IsNull(0));
}

void Switch(FunctionCall& call) {
    if (call.ArgCount() % 2 != 0 || call.ArgCount() == 0) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    for (int i = 0; i < call.ArgCount(); i += 2) {
        if (IsTrue(call, i)) {
            call.ResultValue(call.Value(i + 1));
            return;
        }
    }
    call.ResultNull();
}

void Choose(FunctionCall& call) {
    if (call.ArgCount() < 2) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::int64_t index = call.Integer(0);
    if (index < 1 || index >= call.ArgCount()) {
        call.ResultNull();
        return;
    }
    call.ResultValue(call.Value(static_cast<int>(index)));
}

const FunctionCall::Definition kDefinitions[] = {
    {"acc_iif", "IIf", 3, IIf},
    {"acc_nz", "Nz", 1, Nz},
    {"acc_nz", "Nz", 2, Nz},
    {"acc_isnull", "IsNull", 1, IsNull},
    {"acc_switch", "Switch", -1, Switch},
    {"acc_choose", "Choose", -1, Choose},
};

}  // namespace

void ChoiceFunctions::Register(sqlite3* db) {
    for (const auto& definition : kDefinitions) {
        FunctionCall::Register(db, definition);
    }
}

}  // namespace quillmar::driver
