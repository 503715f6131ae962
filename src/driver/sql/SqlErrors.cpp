#include "driver/sql/SqlErrors.h"

#include <string>

#include "driver/DriverError.h"

namespace quillmar::driver {

namespace {

// Up to about 30 characters of the statement from the offset, cut at a space and never inside a
// UTF-8 sequence, so that the message shows the text where the parse stopped.
std::string TextNear(std::string_view sql, std::size_t offset) {
    constexpr std::size_t kNearLength = 30;
    std::string_view rest = sql.substr(offset);
    if (rest.size() > kNearLength) {
        std::size_t cut = rest.rfind(' ', kNearLength);
        if (cut == std::string_view::npos || cut == 0) {
            cut = kNearLength;
            while (cut < rest.size() && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) {
                ++cut;
            }
        }
        rest = rest.substr(0, cut);
    }
    return std::string(rest);
}

}  // namespace

void ThrowSyntaxError(std::string_view sql, std::size_t offset) {
    if (offset >= sql.size()) {
        throw DriverError("42000", "Syntax error: the statement ends unexpectedly");
    }
    throw DriverError("42000", "Syntax error near '" + TextNear(sql, offset) + "'");
}

void ThrowSyntaxError(std::string_view message) {
    throw DriverError("42000", std::string(message));
}

void ThrowUnterminated(std::string_view sql, std::size_t offset, std::string_view what) {
    throw DriverError("42000", "Syntax error: the " + std::string(what) + " at '" +
                                   TextNear(sql, offset) + "' is not closed");
}

void ThrowNotAQuery(std::string_view statementKind, bool writes) {
    if (writes) {
        throw DriverError("42000", "The driver opens Access files read-only and does not run " +
                                       std::string(statementKind) + " statements");
    }
    throw DriverError("42000",
                      "The driver does not run " + std::string(statementKind) + " statements");
}

void ThrowUnknownTable(std::string_view name) {
    throw DriverError("42S02", "Cannot find the table or query '" + std::string(name) + "'");
}

void ThrowUnknownColumn(std::string_view name) {
    throw DriverError("42S22", "Unknown column '" + std::string(name) + "'");
}

void ThrowAmbiguousColumn(std::string_view name) {
    throw DriverError("42000", "The column '" + std::string(name) +
                                   "' could refer to more than one table in the FROM clause");
}

}  // namespace quillmar::driver
