#pragma once

#include <stdexcept>
#include <string>

namespace quillmar::driver {

// A VBA run-time error inside one of the SQL functions; the function's wrapper turns it into
// sqlite3_result_error with this message.
class FunctionError : public std::runtime_error {
  public:
    explicit FunctionError(const std::string& message) : std::runtime_error(message) {}

    static FunctionError TypeMismatch(std::string_view function) {
        return FunctionError("Data type mismatch in " + std::string(function));
    }
    static FunctionError InvalidArgument(std::string_view function) {
        return FunctionError("Invalid procedure call or argument in " + std::string(function));
    }
    static FunctionError Overflow(std::string_view function) {
        return FunctionError("Overflow in " + std::string(function));
    }
    static FunctionError DivisionByZero() { return FunctionError("Division by zero"); }
};

}  // namespace quillmar::driver
