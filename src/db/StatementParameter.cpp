#include "db/StatementParameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "db/CByteArray.h"
#include "db/CLongBinary.h"
#include "db/OdbcTimestamp.h"
#include "platform/COleDateTime.h"

std::string CanonicalTimestampText(const TIMESTAMP_STRUCT& stamp, SQLSMALLINT columnType) {
    char text[48] = {};
    const int year = stamp.year;
    const int month = stamp.month;
    const int day = stamp.day;
    const int hour = stamp.hour;
    const int minute = stamp.minute;
    const int second = stamp.second;
    int length = 0;
    if (columnType == SQL_TYPE_DATE || columnType == SQL_DATE) {
        length = std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    } else if (columnType == SQL_TYPE_TIME || columnType == SQL_TIME) {
        length = std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    } else {
        length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                               hour, minute, second);
        const unsigned long nanoseconds = stamp.fraction % 1000000000UL;
        if (nanoseconds != 0 && length > 0) {
            char fraction[16];
            int digits = std::snprintf(fraction, sizeof fraction, ".%09lu", nanoseconds);
            while (fraction[digits - 1] == '0') {
                --digits;
            }
            length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                    "%.*s", digits, fraction);
        }
    }
    return std::string(text, static_cast<std::size_t>(std::clamp<int>(length, 0, sizeof text - 1)));
}

StatementParameter::StatementParameter(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data,
                                       std::size_t size)
    : m_cType(cType), m_sqlType(sqlType), m_length(static_cast<SQLLEN>(size)) {
    // A parameter buffer of no bytes is no buffer for some drivers. Sized, then copied into:
    // GCC 12 at -O3 misreads a vector built from a pointer range as freeing a pointer inside it.
    m_bytes.resize(std::max<std::size_t>(size, 1));
    if (size != 0) {
        std::memcpy(m_bytes.data(), data, size);
    }
}

StatementParameter StatementParameter::OfDouble(double value) {
    return StatementParameter(SQL_C_DOUBLE, SQL_DOUBLE, &value, sizeof value);
}

StatementParameter StatementParameter::OfField(const BoundField& field, SQLSMALLINT columnType) {
    const auto ofText = [](const std::string& text, SQLSMALLINT sqlType) {
        return StatementParameter(SQL_C_CHAR, sqlType, text.data(), text.size());
    };
    StatementParameter parameter(SQL_C_CHAR, SQL_VARCHAR, nullptr, 0);
    if (field.heldAsText) {
        parameter = ofText(field.text, SQL_VARCHAR);
    } else {
        switch (field.kind) {
            case FieldKind::Bool:
            case FieldKind::Int:
            case FieldKind::Long:
                parameter = StatementParameter(SQL_C_SLONG, SQL_INTEGER, field.value, sizeof(int));
                break;
            case FieldKind::Byte:
                parameter = StatementParameter(SQL_C_UTINYINT, SQL_TINYINT, field.value, 1);
                break;
            case FieldKind::Single:
                parameter = StatementParameter(SQL_C_FLOAT, SQL_REAL, field.value, sizeof(float));
                break;
            case FieldKind::Double:
                parameter =
                    StatementParameter(SQL_C_DOUBLE, SQL_DOUBLE, field.value, sizeof(double));
                break;
            case FieldKind::Timestamp:
            case FieldKind::OleDate: {
                // As text: the SQLite driver writes a bound timestamp struct without its seconds
                // (it takes the struct's 16 bytes for the column's size).
                const TIMESTAMP_STRUCT stamp =
                    field.kind == FieldKind::Timestamp
                        ? *static_cast<const TIMESTAMP_STRUCT*>(field.value)
                        : ToTimestamp(*static_cast<const COleDateTime*>(field.value));
                parameter = ofText(CanonicalTimestampText(stamp, columnType), SQL_VARCHAR);
                break;
            }
            case FieldKind::Text:
                parameter = ofText(*static_cast<const CString*>(field.value), SQL_VARCHAR);
                break;
            case FieldKind::Binary: {
                const auto& bytes = *static_cast<const CByteArray*>(field.value);
                parameter =
                    StatementParameter(SQL_C_BINARY, SQL_VARBINARY, bytes.data(), bytes.size());
                break;
            }
            case FieldKind::LongBinary: {
                const auto& block = *static_cast<const CLongBinary*>(field.value);
                parameter = StatementParameter(
                    SQL_C_BINARY, SQL_LONGVARBINARY, block.m_hData.data(),
                    std::min<std::size_t>(block.m_dwDataLength, block.m_hData.size()));
                break;
            }
            case FieldKind::None:
            case FieldKind::Date:
                // No recordset binds these: the parameter stays an empty text.
                break;
        }
    }
    if (field.isNull) {
        parameter.m_length = SQL_NULL_DATA;
    }
    return parameter;
}

SQLRETURN StatementParameter::Bind(SQLHSTMT statement, SQLUSMALLINT number) {
    const bool variable = m_cType == SQL_C_CHAR || m_cType == SQL_C_BINARY;
    const SQLULEN columnSize =
        variable ? std::max<SQLULEN>(static_cast<SQLULEN>(m_bytes.size()), 1) : 0;
    return SQLBindParameter(statement, number, SQL_PARAM_INPUT, m_cType, m_sqlType, columnSize, 0,
                            m_bytes.data(), static_cast<SQLLEN>(m_bytes.size()), &m_length);
}
