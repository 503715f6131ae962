#include "driver/odbc/ParameterConversion.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/DriverError.h"
#include "driver/functions/OleDate.h"
#include "driver/odbc/WideText.h"

namespace quillmar::driver {

namespace {

template <typename T>
T Read(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

void BindDate(sqlite3_stmt* statement, int number, const DateTimeParts& parts) {
    const auto date = OleDate::FromParts(parts);
    if (!date) {
        throw DriverError("22008", "Datetime field overflow: parameter " + std::to_string(number) +
                                       " is no date Access can hold");
    }
    sqlite3_bind_double(statement, number, *date);
}

// SQL_NUMERIC_STRUCT's 128-bit magnitude with its scale and sign.
double NumericValue(const SQL_NUMERIC_STRUCT& numeric) {
    double magnitude = 0;
    for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) {
        magnitude = magnitude * 256 + numeric.val[i];
    }
    const double value = magnitude / std::pow(10.0, numeric.scale);
    return numeric.sign == 1 ? value : -value;
}

bool IsNumericSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return true;
        default:
            return false;
    }
}

// A text given for a number (pyodbc sends a Decimal so) binds as the number, so that it compares
// as one wherever it stands; 22018 when it is none.
void BindNumberText(sqlite3_stmt* statement, int number, std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    std::int64_t integer = 0;
    if (const auto r = std::from_chars(text.data(), end, integer);
        !text.empty() && r.ec == std::errc() && r.ptr == end) {
        sqlite3_bind_int64(statement, number, integer);
        return;
    }
    double real = 0;
    if (const auto r = std::from_chars(text.data(), end, real);
        !text.empty() && r.ec == std::errc() && r.ptr == end) {
        sqlite3_bind_double(statement, number, real);
        return;
    }
    throw DriverError("22018", "Invalid character value for the conversion: parameter " +
                                   std::to_string(number) + " is no number");
}

void BindText(sqlite3_stmt* statement, int number, std::string_view text, SQLSMALLINT sqlType) {
    if (IsNumericSqlType(sqlType)) {
        BindNumberText(statement, number, text);
        return;
    }
    sqlite3_bind_text64(statement, number, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

SQLSMALLINT ParameterConversion::DefaultCType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return SQL_C_WCHAR;
        case SQL_BIT:
            return SQL_C_BIT;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return SQL_C_SBIGINT;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return SQL_C_DOUBLE;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return SQL_C_TYPE_DATE;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return SQL_C_TYPE_TIME;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return SQL_C_TYPE_TIMESTAMP;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return SQL_C_BINARY;
        default:
            // Character types, and DECIMAL and NUMERIC as their digits.
            return SQL_C_CHAR;
    }
}

void ParameterConversion::Bind(sqlite3_stmt* statement, int number, const DescriptorRecord& record,
                               SQLSMALLINT sqlType, const SQLLEN* bindOffset) {
    const SQLLEN offset = bindOffset != nullptr ? *bindOffset : 0;
    auto shifted = [&](auto* pointer) -> decltype(pointer) {
        if (pointer == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<decltype(pointer)>(reinterpret_cast<char*>(pointer) + offset);
    };
    const SQLLEN* indicator = shifted(record.indicator);
    const SQLLEN* octetLength = shifted(record.octetLength);
    if (indicator != nullptr && *indicator == SQL_NULL_DATA) {
        sqlite3_bind_null(statement, number);
        return;
    }
    const SQLLEN length = octetLength != nullptr ? *octetLength : SQL_NTS;
    if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
        throw DriverError("HYC00",
                          "Optional feature not implemented: parameter values sent at execution");
    }
    const void* data = shifted(record.data);
    const SQLSMALLINT cType = record.cType == SQL_C_DEFAULT ? DefaultCType(sqlType) : record.cType;
    if (data == nullptr) {
        throw DriverError("HY009", "Invalid use of null pointer: parameter " +
                                       std::to_string(number) + " has no value");
    }
    if (length < 0 && length != SQL_NTS) {
        throw DriverError("HY090",
                          "Invalid string or buffer length of parameter " + std::to_string(number));
    }
    switch (cType) {
        case SQL_C_CHAR: {
            const auto* text = static_cast<const char*>(data);
            const std::size_t size =
                length == SQL_NTS ? std::strlen(text) : static_cast<std::size_t>(length);
            BindText(statement, number, std::string_view(text, size), sqlType);
            return;
        }
        case SQL_C_WCHAR: {
            const std::string text = WideText::ToUtf8(
                static_cast<const SQLWCHAR*>(data),
                length == SQL_NTS ? SQL_NTS : static_cast<SQLINTEGER>(length / sizeof(SQLWCHAR)));
            BindText(statement, number, text, sqlType);
            return;
        }
        case SQL_C_BINARY:
            if (length == SQL_NTS) {
                throw DriverError("HY090", "Invalid string or buffer length: binary parameter " +
                                               std::to_string(number) + " has no length");
            }
            sqlite3_bind_blob64(statement, number, data, static_cast<sqlite3_uint64>(length),
                                SQLITE_TRANSIENT);
            return;
        case SQL_C_BIT:
            // Yes is -1 in Access.
            sqlite3_bind_int64(statement, number, Read<unsigned char>(data) != 0 ? -1 : 0);
            return;
        case SQL_C_STINYINT:
        case SQL_C_TINYINT:
            sqlite3_bind_int64(statement, number, Read<signed char>(data));
            return;
        case SQL_C_UTINYINT:
            sqlite3_bind_int64(statement, number, Read<unsigned char>(data));
            return;
        case SQL_C_SSHORT:
        case SQL_C_SHORT:
            sqlite3_bind_int64(statement, number, Read<SQLSMALLINT>(data));
            return;
        case SQL_C_USHORT:
            sqlite3_bind_int64(statement, number, Read<SQLUSMALLINT>(data));
            return;
        case SQL_C_SLONG:
        case SQL_C_LONG:
            sqlite3_bind_int64(statement, number, Read<SQLINTEGER>(data));
            return;
        case SQL_C_ULONG:
            sqlite3_bind_int64(statement, number, Read<SQLUINTEGER>(data));
            return;
        case SQL_C_SBIGINT:
            sqlite3_bind_int64(statement, number, Read<SQLBIGINT>(data));
            return;
        case SQL_C_UBIGINT: {
            const auto value = Read<SQLUBIGINT>(data);
            if (value > static_cast<SQLUBIGINT>(INT64_MAX)) {
                sqlite3_bind_double(statement, number, static_cast<double>(value));
            } else {
                sqlite3_bind_int64(statement, number, static_cast<sqlite3_int64>(value));
            }
            return;
        }
        case SQL_C_FLOAT:
            sqlite3_bind_double(statement, number, Read<float>(data));
            return;
        case SQL_C_DOUBLE:
            sqlite3_bind_double(statement, number, Read<double>(data));
            return;
        case SQL_C_NUMERIC:
            sqlite3_bind_double(statement, number, NumericValue(Read<SQL_NUMERIC_STRUCT>(data)));
            return;
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE: {
            const auto date = Read<SQL_DATE_STRUCT>(data);
            BindDate(statement, number, DateTimeParts{date.year, date.month, date.day, 0, 0, 0});
            return;
        }
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME: {
            const auto time = Read<SQL_TIME_STRUCT>(data);
            BindDate(statement, number,
                     DateTimeParts{1899, 12, 30, time.hour, time.minute, time.second});
            return;
        }
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP: {
            // Access keeps whole seconds.
            const auto stamp = Read<SQL_TIMESTAMP_STRUCT>(data);
            BindDate(statement, number,
                     DateTimeParts{stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                   stamp.second});
            return;
        }
        default:
            throw DriverError("07006", "Restricted data type attribute violation: parameter " +
                                           std::to_string(number) + " has C type " +
                                           std::to_string(cType) + ", which is not supported");
    }
}

}  // namespace quillmar::driver
