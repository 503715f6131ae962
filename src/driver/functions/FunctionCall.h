#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::driver {

// One call of a scalar SQL function: its arguments read with VBA's implicit conversions and its
// result. A conversion that VBA refuses throws FunctionError naming `name`.
class FunctionCall {
  public:
    FunctionCall(sqlite3_context* context, int argc, sqlite3_value** argv, std::string_view name)
        : m_context(context), m_argc(argc), m_argv(argv), m_name(name) {}

    using Body = void (*)(FunctionCall&);
    // Registers `body` as a scalar function; `name` is the VBA name that errors mention.
    struct Definition {
        const char* sqlName;
        const char* name;
        int argCount;  // -1 for any
        Body body;
        bool deterministic = true;
    };
    static void Register(sqlite3* db, const Definition& definition);

    std::string_view Name() const { return m_name; }
    sqlite3_context* Context() const { return m_context; }
    int ArgCount() const { return m_argc; }
    bool Has(int index) const { return index < m_argc; }
    bool IsNull(int index) const;
    bool AnyNull() const;
    sqlite3_value* Value(int index) const { return m_argv[index]; }

    // The number an argument holds: numbers as they are, numeric texts as their number.
    double Number(int index) const;
    // The number of a Long argument: rounded half to even, range-checked.
    std::int64_t Integer(int index) const;
    // A date argument: numbers as the OLE date, texts through OleDate::Parse (or as a number).
    double Date(int index) const;
    // A text argument: texts as they are, numbers as VBA converts them to text.
    std::string Text(int index) const;
    // An optional argument: its value if given and not Null.
    std::optional<std::int64_t> OptionalInteger(int index) const;

    void Result(double value);
    void Result(std::int64_t value);
    void Result(int value) { Result(static_cast<std::int64_t>(value)); }
    void Result(bool value) = delete;
    void ResultBoolean(bool value) { Result(static_cast<std::int64_t>(value ? -1 : 0)); }
    void Result(std::string_view text);
    void ResultValue(sqlite3_value* value);
    void ResultNull();

  private:
    sqlite3_context* m_context;
    int m_argc;
    sqlite3_value** m_argv;
    std::string_view m_name;
};

}  // namespace quillmar::driver
