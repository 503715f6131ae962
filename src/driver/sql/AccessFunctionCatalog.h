#pragma once

#include <string_view>

#include "driver/AccessColumnType.h"

namespace quillmar::driver {

// How the kind of a function's result follows from its arguments.
enum class FunctionResultRule {
    Fixed,          // always `fixedType`
    FirstArgument,  // the kind of argument 1 (Nz, Min, Max, First, Last)
    Numeric,        // argument 1's kind when numeric, else Double (Abs, Int, Fix, Round)
    Branches,       // the kind the value arguments share (IIf: 2 and 3; Choose: 2...;
                    // Switch: 2, 4, ...), Unknown when they differ
    Sum,            // Sum: Currency of Currency, Long of whole numbers, Double else
    Average,        // Avg: Currency of Currency, Double else
};

struct AccessFunctionInfo {
    std::string_view name;     // as Access spells it
    std::string_view sqlName;  // what the generated SQL calls
    int minArguments;
    int maxArguments;
    FunctionResultRule rule;
    AccessType fixedType;
    bool aggregate;
};

// The VBA functions and aggregates that Access queries may call, found by name without regard to
// case; nullptr for a name Access does not know.
const AccessFunctionInfo* FindAccessFunction(std::string_view name);

}  // namespace quillmar::driver
