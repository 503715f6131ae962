#pragma once

#include <cstddef>
#include <string_view>

namespace quillmar::driver {

// The errors of translation, each a DriverError with its SQLSTATE and a message naming the cause.
[[noreturn]] void ThrowSyntaxError(std::string_view sql, std::size_t offset);
[[noreturn]] void ThrowSyntaxError(std::string_view message);
// A quote, bracket, date or comment opened at the offset and never closed.
[[noreturn]] void ThrowUnterminated(std::string_view sql, std::size_t offset,
                                    std::string_view what);
[[noreturn]] void ThrowNotAQuery(std::string_view statementKind, bool writes);
[[noreturn]] void ThrowUnknownTable(std::string_view name);
[[noreturn]] void ThrowUnknownColumn(std::string_view name);
[[noreturn]] void ThrowAmbiguousColumn(std::string_view name);

}  // namespace quillmar::driver
