#pragma once

#include <sql.h>

#include <cstring>
#include <string>

namespace quillmar::driver {

// A value that an attribute, information or column-attribute call hands out: a text, or a number
// of the width ODBC gives that item.
struct AttributeValue {
    enum class Kind { Text, Small, Integer, Length };
    Kind kind = Kind::Integer;
    std::string text;
    SQLLEN number = 0;

    static AttributeValue Text(std::string value) { return {Kind::Text, std::move(value), 0}; }
    static AttributeValue Small(SQLLEN value) { return {Kind::Small, {}, value}; }
    static AttributeValue Integer(SQLLEN value) { return {Kind::Integer, {}, value}; }
    static AttributeValue Length(SQLLEN value) { return {Kind::Length, {}, value}; }

    bool IsText() const { return kind == Kind::Text; }
    // Writes a number in its width; answers the bytes written.
    SQLSMALLINT StoreNumber(SQLPOINTER out) const {
        switch (kind) {
            case Kind::Small: {
                const auto small = static_cast<SQLUSMALLINT>(number);
                std::memcpy(out, &small, sizeof small);
                return sizeof small;
            }
            case Kind::Integer: {
                const auto integer = static_cast<SQLUINTEGER>(number);
                std::memcpy(out, &integer, sizeof integer);
                return sizeof integer;
            }
            default:
                std::memcpy(out, &number, sizeof number);
                return sizeof number;
        }
    }
};

}  // namespace quillmar::driver
