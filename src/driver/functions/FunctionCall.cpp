#include "driver/functions/FunctionCall.h"

#include <limits>

#include "driver/functions/FunctionError.h"
#include "driver/functions/OleDate.h"
#include "driver/functions/VbaConversions.h"

namespace quillmar::driver {

namespace {

void Invoke(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto* definition =
        static_cast<const FunctionCall::Definition*>(sqlite3_user_data(context));
    FunctionCall call(context, argc, argv, definition->name);
    try {
        definition->body(call);
    } catch (const FunctionError& error) {
        sqlite3_result_error(context, error.what(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

}  // namespace

void FunctionCall::Register(sqlite3* db, const Definition& definition) {
    const int flags = SQLITE_UTF8 | (definition.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, definition.sqlName, definition.argCount, flags,
                               const_cast<Definition*>(&definition), Invoke, nullptr, nullptr,
                               nullptr);
}

bool FunctionCall::IsNull(int index) const {
    return index >= m_argc || sqlite3_value_type(m_argv[index]) == SQLITE_NULL;
}

bool FunctionCall::AnyNull() const {
    for (int i = 0; i < m_argc; ++i) {
        if (sqlite3_value_type(m_argv[i]) == SQLITE_NULL) {
            return true;
        }
    }
    return false;
}

double FunctionCall::Number(int index) const {
    sqlite3_value* value = m_argv[index];
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return sqlite3_value_double(value);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const auto number = VbaConversions::ParseNumber(
                std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))));
            if (number) {
                return *number;
            }
            break;
        }
        default:
            break;
    }
    throw FunctionError::TypeMismatch(m_name);
}

std::int64_t FunctionCall::Integer(int index) const {
    const auto value =
        VbaConversions::ToInteger(Number(index), std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
    if (!value) {
        throw FunctionError::Overflow(m_name);
    }
    return *value;
}

double FunctionCall::Date(int index) const {
    sqlite3_value* value = m_argv[index];
    if (sqlite3_value_type(value) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const std::string_view view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        if (const auto date = OleDate::Parse(view)) {
            return *date;
        }
    }
    const double number = Number(index);
    if (number < -657434.0 || number >= 2958466.0) {
        throw FunctionError::Overflow(m_name);
    }
    return number;
}

std::string FunctionCall::Text(int index) const {
    sqlite3_value* value = m_argv[index];
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return VbaConversions::IntegerToText(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return VbaConversions::NumberToText(sqlite3_value_double(value));
        case SQLITE_NULL:
            return {};
        default: {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
            const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
            return bytes != nullptr ? std::string(bytes, size) : std::string();
        }
    }
}

std::optional<std::int64_t> FunctionCall::OptionalInteger(int index) const {
    if (IsNull(index)) {
        return std::nullopt;
    }
    return Integer(index);
}

void FunctionCall::Result(double value) {
    sqlite3_result_double(m_context, value);
}

void FunctionCall::Result(std::int64_t value) {
    sqlite3_result_int64(m_context, value);
}

void FunctionCall::Result(std::string_view text) {
    // A null pointer would make the result Null rather than an empty text.
    sqlite3_result_text64(m_context, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

void FunctionCall::ResultValue(sqlite3_value* value) {
    sqlite3_result_value(m_context, value);
}

void FunctionCall::ResultNull() {
    sqlite3_result_null(m_context);
}

}  // namespace quillmar::driver
