#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>

#include "driver/odbc/TextSink.h"

namespace quillmar::driver {

// The work of the entry points that take or give texts, shared by the narrow (UTF-8) and wide
// (UTF-16) entry points: they differ only in how texts come in (already UTF-8 here) and go out
// (the TextSink).
class OdbcCalls {
  public:
    using OptionalText = std::optional<std::string>;

    static SQLRETURN Connect(SQLHDBC connection, const std::string& dataSource);
    static SQLRETURN DriverConnect(SQLHDBC connection, const std::string& connectionString,
                                   const TextSink& completed, SQLUSMALLINT completion);
    static SQLRETURN Prepare(SQLHSTMT statement, const std::string& text);
    static SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text);
    static SQLRETURN NativeSql(SQLHDBC connection, const std::string& text, const TextSink& out);

    static SQLRETURN DescribeCol(SQLHSTMT statement, SQLUSMALLINT column, const TextSink& name,
                                 SQLSMALLINT* dataType, SQLULEN* columnSize,
                                 SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable);
    static SQLRETURN ColAttribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field,
                                  const TextSink& text, SQLLEN* number);

    static SQLRETURN Tables(SQLHSTMT statement, const OptionalText& catalog,
                            const OptionalText& schema, const OptionalText& table,
                            const OptionalText& types);
    static SQLRETURN Columns(SQLHSTMT statement, const OptionalText& catalog,
                             const OptionalText& schema, const OptionalText& table,
                             const OptionalText& column);
    static SQLRETURN PrimaryKeys(SQLHSTMT statement, const OptionalText& catalog,
                                 const OptionalText& schema, const OptionalText& table);
    static SQLRETURN Statistics(SQLHSTMT statement, const OptionalText& catalog,
                                const OptionalText& schema, const OptionalText& table,
                                SQLUSMALLINT unique);
    static SQLRETURN SpecialColumns(SQLHSTMT statement, SQLUSMALLINT identifierType);
    static SQLRETURN GetTypeInfo(SQLHSTMT statement, SQLSMALLINT dataType);

    // `encoding` tells how a text value is written; numbers are written in their own width.
    static SQLRETURN GetInfo(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value,
                             SQLSMALLINT capacity, SQLSMALLINT* length,
                             TextSink::Encoding encoding);
    static SQLRETURN GetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER capacity, SQLINTEGER* length,
                                    TextSink::Encoding encoding);
    // `text` holds a text attribute's value already in UTF-8.
    static SQLRETURN SetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length, const OptionalText& text);

    static SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                const TextSink& sqlState, SQLINTEGER* nativeError,
                                const TextSink& message);
    static SQLRETURN GetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                                  SQLSMALLINT* length, TextSink::Encoding encoding);
    static SQLRETURN Error(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                           const TextSink& sqlState, SQLINTEGER* nativeError,
                           const TextSink& message);

    static SQLRETURN GetDescField(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length,
                                  TextSink::Encoding encoding);
    static SQLRETURN SetDescField(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value);
};

}  // namespace quillmar::driver
