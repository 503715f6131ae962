// The Unicode entry points: UTF-16 in and out, the same work as the narrow ones.
#include "driver/odbc/OdbcApi.h"

#include <optional>
#include <string>

#include "driver/odbc/OdbcCalls.h"
#include "driver/odbc/WideText.h"

using namespace quillmar::driver;

namespace {

constexpr auto kCharacters = TextSink::Encoding::Utf16Characters;
constexpr auto kBytes = TextSink::Encoding::Utf16Bytes;

std::string Text(const SQLWCHAR* text, SQLINTEGER length) {
    return WideText::ToUtf8(text, length);
}

std::optional<std::string> Optional(const SQLWCHAR* text, SQLSMALLINT length) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return Text(text, length);
}

// Attribute values come with their length in bytes.
SQLINTEGER CharactersOf(SQLINTEGER bytes) {
    return bytes == SQL_NTS || bytes < 0 ? bytes
                                         : bytes / static_cast<SQLINTEGER>(sizeof(SQLWCHAR));
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLConnectW(SQLHDBC connection, SQLWCHAR* dataSource,
                              SQLSMALLINT dataSourceLength, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                              SQLSMALLINT) {
    return OdbcCalls::Connect(connection, Text(dataSource, dataSourceLength));
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC connection, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength,
                                    SQLWCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength,
                                    SQLUSMALLINT completion) {
    return OdbcCalls::DriverConnect(connection, Text(in, inLength),
                                    TextSink(kCharacters, out, outCapacity, outLength), completion);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT statement, SQLWCHAR* text, SQLINTEGER length) {
    return OdbcCalls::Prepare(statement, Text(text, length));
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT statement, SQLWCHAR* text, SQLINTEGER length) {
    return OdbcCalls::ExecDirect(statement, Text(text, length));
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC connection, SQLWCHAR* in, SQLINTEGER inLength,
                                SQLWCHAR* out, SQLINTEGER outCapacity, SQLINTEGER* outLength) {
    return OdbcCalls::NativeSql(connection, Text(in, inLength),
                                TextSink(kCharacters, out, outCapacity, outLength));
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT statement, SQLUSMALLINT column, SQLWCHAR* name,
                                  SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                  SQLSMALLINT* dataType, SQLULEN* columnSize,
                                  SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return OdbcCalls::DescribeCol(statement, column,
                                  TextSink(kCharacters, name, nameCapacity, nameLength), dataType,
                                  columnSize, decimalDigits, nullable);
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field,
                                   SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                   SQLLEN* number) {
    return OdbcCalls::ColAttribute(statement, column, field,
                                   TextSink(kBytes, text, capacity, length), number);
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT statement, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                             SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                             SQLSMALLINT tableLength, SQLWCHAR* types, SQLSMALLINT typesLength) {
    return OdbcCalls::Tables(statement, Optional(catalog, catalogLength),
                             Optional(schema, schemaLength), Optional(table, tableLength),
                             Optional(types, typesLength));
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT statement, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                              SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                              SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) {
    return OdbcCalls::Columns(statement, Optional(catalog, catalogLength),
                              Optional(schema, schemaLength), Optional(table, tableLength),
                              Optional(column, columnLength));
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT statement, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                  SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                  SQLSMALLINT tableLength) {
    return OdbcCalls::PrimaryKeys(statement, Optional(catalog, catalogLength),
                                  Optional(schema, schemaLength), Optional(table, tableLength));
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT statement, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                 SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                 SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) {
    return OdbcCalls::Statistics(statement, Optional(catalog, catalogLength),
                                 Optional(schema, schemaLength), Optional(table, tableLength),
                                 unique);
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT statement, SQLUSMALLINT identifierType, SQLWCHAR*,
                                     SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLUSMALLINT, SQLUSMALLINT) {
    return OdbcCalls::SpecialColumns(statement, identifierType);
}

SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT statement, SQLSMALLINT dataType) {
    return OdbcCalls::GetTypeInfo(statement, dataType);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value,
                              SQLSMALLINT capacity, SQLSMALLINT* length) {
    return OdbcCalls::GetInfo(connection, infoType, value, capacity, length, kBytes);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER capacity, SQLINTEGER* length) {
    return OdbcCalls::GetConnectAttr(connection, attribute, value, capacity, length, kBytes);
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER length) {
    std::optional<std::string> text;
    if (attribute == SQL_ATTR_CURRENT_CATALOG && value != nullptr) {
        text = Text(static_cast<SQLWCHAR*>(value), CharactersOf(length));
    }
    return OdbcCalls::SetConnectAttr(connection, attribute, value, length, text);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER capacity, SQLINTEGER* length) {
    // No statement attribute is a text.
    return SQLGetStmtAttr(statement, attribute, value, capacity, length);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER length) {
    return SQLSetStmtAttr(statement, attribute, value, length);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                 SQLSMALLINT capacity, SQLSMALLINT* length) {
    return OdbcCalls::GetDiagRec(
        handleType, handle, record,
        TextSink(kCharacters, sqlState, 6, static_cast<SQLSMALLINT*>(nullptr)), nativeError,
        TextSink(kCharacters, message, capacity, length));
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                                   SQLSMALLINT* length) {
    return OdbcCalls::GetDiagField(handleType, handle, record, field, value, capacity, length,
                                   kBytes);
}

SQLRETURN SQL_API SQLErrorW(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                            SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                            SQLSMALLINT capacity, SQLSMALLINT* length) {
    return OdbcCalls::Error(environment, connection, statement,
                            TextSink(kCharacters, sqlState, 6, static_cast<SQLSMALLINT*>(nullptr)),
                            nativeError, TextSink(kCharacters, message, capacity, length));
}

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length) {
    return OdbcCalls::GetDescField(descriptor, record, field, value, capacity, length, kBytes);
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER value, SQLINTEGER length) {
    return SQLSetDescField(descriptor, record, field, value, length);
}

}  // extern "C"
