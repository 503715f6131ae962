// The ODBC entry points the driver manager calls; the narrow ones take and give UTF-8.
#include "driver/odbc/OdbcApi.h"

#include <optional>
#include <string>

#include "driver/odbc/Connection.h"
#include "driver/odbc/Descriptor.h"
#include "driver/odbc/DriverInfo.h"
#include "driver/odbc/Environment.h"
#include "driver/odbc/OdbcCalls.h"
#include "driver/odbc/Statement.h"

using namespace quillmar::driver;

namespace {

constexpr auto kUtf8 = TextSink::Encoding::Utf8;

std::string Text(const SQLCHAR* text, SQLINTEGER length) {
    if (text == nullptr) {
        return std::string();
    }
    const auto* chars = reinterpret_cast<const char*>(text);
    return length == SQL_NTS
               ? std::string(chars)
               : std::string(chars, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::optional<std::string> Optional(const SQLCHAR* text, SQLSMALLINT length) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return Text(text, length);
}

template <typename T, typename Body>
SQLRETURN On(SQLHANDLE handle, Body&& body) {
    T* object = OdbcHandle::From<T>(handle);
    if (object == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    return object->Call([&] { return body(*object); });
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE input, SQLHANDLE* output) {
    if (output == nullptr) {
        return SQL_ERROR;
    }
    *output = SQL_NULL_HANDLE;
    switch (handleType) {
        case SQL_HANDLE_ENV:
            try {
                *output = &Environment::Create();
                return SQL_SUCCESS;
            } catch (const std::exception&) {
                return SQL_ERROR;
            }
        case SQL_HANDLE_DBC:
            return On<Environment>(input, [&](Environment& e) -> SQLRETURN {
                *output = &e.AddConnection();
                return SQL_SUCCESS;
            });
        case SQL_HANDLE_STMT:
            return On<Connection>(input, [&](Connection& c) -> SQLRETURN {
                *output = &c.AddStatement();
                return SQL_SUCCESS;
            });
        case SQL_HANDLE_DESC:
            return On<Connection>(input, [&](Connection&) -> SQLRETURN {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: descriptors of the "
                                  "application's own");
            });
        default:
            return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    switch (handleType) {
        case SQL_HANDLE_ENV: {
            Environment* e = OdbcHandle::From<Environment>(handle);
            if (e == nullptr) {
                return SQL_INVALID_HANDLE;
            }
            if (e->HasConnections()) {
                return e->Call([]() -> SQLRETURN {
                    throw DriverError("HY010",
                                      "Function sequence error: free the connections first");
                });
            }
            Environment::Destroy(*e);
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_DBC: {
            Connection* c = OdbcHandle::From<Connection>(handle);
            if (c == nullptr) {
                return SQL_INVALID_HANDLE;
            }
            if (c->IsConnected()) {
                return c->Call([]() -> SQLRETURN {
                    throw DriverError("HY010", "Function sequence error: disconnect first");
                });
            }
            c->Owner().RemoveConnection(*c);
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_STMT: {
            Statement* s = OdbcHandle::From<Statement>(handle);
            if (s == nullptr) {
                return SQL_INVALID_HANDLE;
            }
            s->Owner().RemoveStatement(*s);
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_DESC:
            return On<Descriptor>(handle, [](Descriptor&) -> SQLRETURN {
                throw DriverError("HY017",
                                  "Invalid use of an automatically allocated descriptor handle");
            });
        default:
            return SQL_INVALID_HANDLE;
    }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
    if (option == SQL_DROP) {
        return SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        switch (option) {
            case SQL_CLOSE:
                s.CloseCursor();
                return SQL_SUCCESS;
            case SQL_UNBIND:
                s.RowBindings().Unbind();
                return SQL_SUCCESS;
            case SQL_RESET_PARAMS:
                s.UnbindParameters();
                return SQL_SUCCESS;
            default:
                throw DriverError("HY092", "Option type out of range");
        }
    });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER) {
    return On<Environment>(environment, [&](Environment& e) -> SQLRETURN {
        e.SetAttribute(attribute, value);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER, SQLINTEGER* length) {
    return On<Environment>(environment, [&](Environment& e) -> SQLRETURN {
        const AttributeValue a = e.GetAttribute(attribute);
        if (value != nullptr) {
            const SQLSMALLINT written = a.StoreNumber(value);
            if (length != nullptr) {
                *length = written;
            }
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLConnect(SQLHDBC connection, SQLCHAR* dataSource, SQLSMALLINT dataSourceLength,
                             SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
    return OdbcCalls::Connect(connection, Text(dataSource, dataSourceLength));
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC connection, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                   SQLCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength,
                                   SQLUSMALLINT completion) {
    return OdbcCalls::DriverConnect(connection, Text(in, inLength),
                                    TextSink(kUtf8, out, outCapacity, outLength), completion);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC connection) {
    return On<Connection>(connection, [&](Connection& c) -> SQLRETURN {
        c.Disconnect();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
    return OdbcCalls::Prepare(statement, Text(text, length));
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
    return OdbcCalls::ExecDirect(statement, Text(text, length));
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT statement) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.Execute();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC connection, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out,
                               SQLINTEGER outCapacity, SQLINTEGER* outLength) {
    return OdbcCalls::NativeSql(connection, Text(in, inLength),
                                TextSink(kUtf8, out, outCapacity, outLength));
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT statement, SQLSMALLINT* count) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        const SQLSMALLINT columns = s.ResultColumnCount();
        if (count != nullptr) {
            *count = columns;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT statement, SQLUSMALLINT column, SQLCHAR* name,
                                 SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                 SQLSMALLINT* dataType, SQLULEN* columnSize,
                                 SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return OdbcCalls::DescribeCol(statement, column,
                                  TextSink(kUtf8, name, nameCapacity, nameLength), dataType,
                                  columnSize, decimalDigits, nullable);
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field,
                                  SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                  SQLLEN* number) {
    return OdbcCalls::ColAttribute(statement, column, field,
                                   TextSink(kUtf8, text, capacity, length), number);
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType,
                             SQLPOINTER data, SQLLEN bufferLength, SQLLEN* indicator) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.BindColumn(column, cType, data, bufferLength, indicator);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT statement) {
    return On<Statement>(statement,
                         [&](Statement& s) -> SQLRETURN { return s.Fetch(SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT statement, SQLSMALLINT orientation, SQLLEN offset) {
    return On<Statement>(statement,
                         [&](Statement& s) -> SQLRETURN { return s.Fetch(orientation, offset); });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType,
                             SQLPOINTER data, SQLLEN bufferLength, SQLLEN* indicator) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        return s.GetData(column, cType, data, bufferLength, indicator);
    });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT statement, SQLLEN* count) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        const SQLLEN rows = s.RowCount();
        if (count != nullptr) {
            *count = rows;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT statement) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN { return s.MoreResults(); });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT statement) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        if (!s.HasCursor()) {
            throw DriverError("24000", "Invalid cursor state: no cursor is open");
        }
        s.CloseCursor();
        return SQL_SUCCESS;
    });
}

// Called from another thread while the statement runs: it must not clear the statement's
// diagnostics, which the running call is writing.
SQLRETURN SQL_API SQLCancel(SQLHSTMT statement) {
    Statement* s = OdbcHandle::From<Statement>(statement);
    if (s == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    try {
        s->Cancel();
    } catch (const std::exception&) {
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT statement, SQLSMALLINT* count) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        if (count != nullptr) {
            *count = s.ParameterCount();
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT ioType,
                                   SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                   SQLSMALLINT decimalDigits, SQLPOINTER data, SQLLEN bufferLength,
                                   SQLLEN* indicator) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.BindParameter(number, ioType, cType, sqlType, columnSize, decimalDigits, data,
                        bufferLength, indicator);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                            SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                            SQLSMALLINT tableLength, SQLCHAR* types, SQLSMALLINT typesLength) {
    return OdbcCalls::Tables(statement, Optional(catalog, catalogLength),
                             Optional(schema, schemaLength), Optional(table, tableLength),
                             Optional(types, typesLength));
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                             SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                             SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) {
    return OdbcCalls::Columns(statement, Optional(catalog, catalogLength),
                              Optional(schema, schemaLength), Optional(table, tableLength),
                              Optional(column, columnLength));
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                 SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                                 SQLSMALLINT tableLength) {
    return OdbcCalls::PrimaryKeys(statement, Optional(catalog, catalogLength),
                                  Optional(schema, schemaLength), Optional(table, tableLength));
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                                SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) {
    return OdbcCalls::Statistics(statement, Optional(catalog, catalogLength),
                                 Optional(schema, schemaLength), Optional(table, tableLength),
                                 unique);
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT statement, SQLUSMALLINT identifierType, SQLCHAR*,
                                    SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                    SQLUSMALLINT, SQLUSMALLINT) {
    return OdbcCalls::SpecialColumns(statement, identifierType);
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT statement, SQLSMALLINT dataType) {
    return OdbcCalls::GetTypeInfo(statement, dataType);
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value,
                             SQLSMALLINT capacity, SQLSMALLINT* length) {
    return OdbcCalls::GetInfo(connection, infoType, value, capacity, length, kUtf8);
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC connection, SQLUSMALLINT function,
                                  SQLUSMALLINT* supported) {
    return On<Connection>(connection, [&](Connection&) -> SQLRETURN {
        if (supported == nullptr) {
            throw DriverError("HY009", "Invalid use of null pointer");
        }
        if (function == SQL_API_ALL_FUNCTIONS || function == SQL_API_ODBC3_ALL_FUNCTIONS) {
            DriverInfo::FillAll(function, supported);
        } else {
            *supported = DriverInfo::Implements(function) ? SQL_TRUE : SQL_FALSE;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER capacity, SQLINTEGER* length) {
    return OdbcCalls::GetConnectAttr(connection, attribute, value, capacity, length, kUtf8);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length) {
    std::optional<std::string> text;
    if (attribute == SQL_ATTR_CURRENT_CATALOG && value != nullptr) {
        text = Text(static_cast<SQLCHAR*>(value), length);
    }
    return OdbcCalls::SetConnectAttr(connection, attribute, value, length, text);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER, SQLINTEGER* length) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.GetAttribute(attribute, value);
        if (length != nullptr) {
            *length = sizeof(SQLULEN);
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER) {
    return On<Statement>(
        statement, [&](Statement& s) -> SQLRETURN { return s.SetAttribute(attribute, value); });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
    auto finish = [&](OdbcHandle&) -> SQLRETURN {
        if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
            throw DriverError("HY012", "Invalid transaction operation code");
        }
        // Nothing is ever written: there is nothing to commit or roll back.
        return SQL_SUCCESS;
    };
    if (handleType == SQL_HANDLE_ENV) {
        return On<Environment>(handle, finish);
    }
    if (handleType == SQL_HANDLE_DBC) {
        return On<Connection>(handle, finish);
    }
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                SQLSMALLINT capacity, SQLSMALLINT* length) {
    return OdbcCalls::GetDiagRec(handleType, handle, record,
                                 TextSink(kUtf8, sqlState, 6, static_cast<SQLSMALLINT*>(nullptr)),
                                 nativeError, TextSink(kUtf8, message, capacity, length));
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                                  SQLSMALLINT* length) {
    return OdbcCalls::GetDiagField(handleType, handle, record, field, value, capacity, length,
                                   kUtf8);
}

SQLRETURN SQL_API SQLError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                           SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                           SQLSMALLINT capacity, SQLSMALLINT* length) {
    return OdbcCalls::Error(environment, connection, statement,
                            TextSink(kUtf8, sqlState, 6, static_cast<SQLSMALLINT*>(nullptr)),
                            nativeError, TextSink(kUtf8, message, capacity, length));
}

SQLRETURN SQL_API SQLGetDescField(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length) {
    return OdbcCalls::GetDescField(descriptor, record, field, value, capacity, length, kUtf8);
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER) {
    return OdbcCalls::SetDescField(descriptor, record, field, value);
}

}  // extern "C"
