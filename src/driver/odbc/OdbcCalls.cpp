#include "driver/odbc/OdbcCalls.h"

#include <cstring>

#include "driver/odbc/CatalogQueries.h"
#include "driver/odbc/Connection.h"
#include "driver/odbc/Descriptor.h"
#include "driver/odbc/DriverInfo.h"
#include "driver/odbc/Environment.h"
#include "driver/odbc/Statement.h"

namespace quillmar::driver {

namespace {

// A statement's text given with a length that counts its terminating NUL (as Qt's ODBC plugin
// gives it) is the text before that NUL.
std::string WithoutEndingNuls(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\0');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Runs `body` on the driver's object behind the handle, or answers SQL_INVALID_HANDLE.
template <typename T, typename Body>
SQLRETURN On(SQLHANDLE handle, Body&& body) {
    T* object = OdbcHandle::From<T>(handle);
    if (object == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    return object->Call([&] { return body(*object); });
}

OdbcHandle* AnyHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    switch (handleType) {
        case SQL_HANDLE_ENV:
            return OdbcHandle::From<Environment>(handle);
        case SQL_HANDLE_DBC:
            return OdbcHandle::From<Connection>(handle);
        case SQL_HANDLE_STMT:
            return OdbcHandle::From<Statement>(handle);
        case SQL_HANDLE_DESC:
            return OdbcHandle::From<Descriptor>(handle);
        default:
            return nullptr;
    }
}

// An information or attribute value: a text through the sink, a number in its width.
SQLRETURN PutValue(const AttributeValue& value, SQLPOINTER out, SQLLEN capacity,
                   SQLSMALLINT* smallLength, SQLINTEGER* length, TextSink::Encoding encoding,
                   Diagnostics& diagnostics) {
    if (value.IsText()) {
        if (smallLength != nullptr) {
            return TextSink(encoding, out, capacity, smallLength).Put(value.text, diagnostics);
        }
        return TextSink(encoding, out, capacity, length).Put(value.text, diagnostics);
    }
    if (out == nullptr) {
        return SQL_SUCCESS;
    }
    const SQLSMALLINT written = value.StoreNumber(out);
    if (smallLength != nullptr) {
        *smallLength = written;
    }
    if (length != nullptr) {
        *length = written;
    }
    return SQL_SUCCESS;
}

const char* ClassOrigin(const std::string& sqlState) {
    // States of the classes ODBC added are "ODBC 3.0"; the rest come from ISO 9075.
    static const char* const kOdbcClasses[] = {"IM",  "HY",  "01S", "07S", "08S",
                                               "21S", "25S", "42S", "HYT", "HYC"};
    for (const char* prefix : kOdbcClasses) {
        if (sqlState.rfind(prefix, 0) == 0) {
            return "ODBC 3.0";
        }
    }
    return "ISO 9075";
}

SQLRETURN PutRecord(const DiagnosticRecord& record, const TextSink& sqlState,
                    SQLINTEGER* nativeError, const TextSink& message) {
    // The record's own texts never add records of their own: a cut message is only reported.
    Diagnostics scratch;
    sqlState.Put(record.sqlState, scratch);
    if (nativeError != nullptr) {
        *nativeError = record.nativeError;
    }
    return message.Put(record.message, scratch) == SQL_SUCCESS ? SQL_SUCCESS
                                                               : SQL_SUCCESS_WITH_INFO;
}

}  // namespace

SQLRETURN OdbcCalls::Connect(SQLHDBC connection, const std::string& dataSource) {
    return On<Connection>(connection, [&](Connection& c) -> SQLRETURN {
        c.ConnectDataSource(dataSource);
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::DriverConnect(SQLHDBC connection, const std::string& connectionString,
                                   const TextSink& completed, SQLUSMALLINT completion) {
    return On<Connection>(connection, [&](Connection& c) -> SQLRETURN {
        if (completion != SQL_DRIVER_NOPROMPT && completion != SQL_DRIVER_COMPLETE &&
            completion != SQL_DRIVER_PROMPT && completion != SQL_DRIVER_COMPLETE_REQUIRED) {
            throw DriverError("HY110", "Invalid driver completion");
        }
        // There is nothing to prompt for: the file's path is the only attribute.
        const std::string full = c.ConnectWith(connectionString);
        return completed.Put(full, c.Diag());
    });
}

SQLRETURN OdbcCalls::Prepare(SQLHSTMT statement, const std::string& text) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.Prepare(WithoutEndingNuls(text));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::ExecDirect(SQLHSTMT statement, const std::string& text) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.ExecuteDirect(WithoutEndingNuls(text));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::NativeSql(SQLHDBC connection, const std::string& text, const TextSink& out) {
    // The driver takes Access SQL as it is: no ODBC escape sequences are rewritten.
    return On<Connection>(connection,
                          [&](Connection& c) -> SQLRETURN { return out.Put(text, c.Diag()); });
}

SQLRETURN OdbcCalls::DescribeCol(SQLHSTMT statement, SQLUSMALLINT column, const TextSink& name,
                                 SQLSMALLINT* dataType, SQLULEN* columnSize,
                                 SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        const ColumnDescription d = s.Describe(column);
        if (dataType != nullptr) {
            *dataType = d.sqlType;
        }
        if (columnSize != nullptr) {
            *columnSize = d.columnSize;
        }
        if (decimalDigits != nullptr) {
            *decimalDigits = d.decimalDigits;
        }
        if (nullable != nullptr) {
            *nullable = d.nullable;
        }
        return name.Put(d.name, s.Diag());
    });
}

SQLRETURN OdbcCalls::ColAttribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field,
                                  const TextSink& text, SQLLEN* number) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        const AttributeValue value = s.ColumnAttributeOf(column, field);
        if (value.IsText()) {
            return text.Put(value.text, s.Diag());
        }
        if (number != nullptr) {
            *number = value.number;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::Tables(SQLHSTMT statement, const OptionalText& catalog,
                            const OptionalText& schema, const OptionalText& table,
                            const OptionalText& types) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.SetResult(CatalogQueries::Tables(s.Owner().Database(), catalog, schema, table, types));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::Columns(SQLHSTMT statement, const OptionalText& catalog,
                             const OptionalText& schema, const OptionalText& table,
                             const OptionalText& column) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.SetResult(CatalogQueries::Columns(s.Owner().Database(), catalog, schema, table, column));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::PrimaryKeys(SQLHSTMT statement, const OptionalText& catalog,
                                 const OptionalText& schema, const OptionalText& table) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.SetResult(CatalogQueries::PrimaryKeys(s.Owner().Database(), catalog, schema, table));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::Statistics(SQLHSTMT statement, const OptionalText& catalog,
                                const OptionalText& schema, const OptionalText& table,
                                SQLUSMALLINT unique) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL) {
            throw DriverError("HY100", "Uniqueness option type out of range");
        }
        s.SetResult(
            CatalogQueries::Statistics(s.Owner().Database(), catalog, schema, table, unique));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::SpecialColumns(SQLHSTMT statement, SQLUSMALLINT identifierType) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        if (identifierType != SQL_BEST_ROWID && identifierType != SQL_ROWVER) {
            throw DriverError("HY097", "Column type out of range");
        }
        s.SetResult(CatalogQueries::SpecialColumns());
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::GetTypeInfo(SQLHSTMT statement, SQLSMALLINT dataType) {
    return On<Statement>(statement, [&](Statement& s) -> SQLRETURN {
        s.SetResult(CatalogQueries::TypeInfo(dataType));
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::GetInfo(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value,
                             SQLSMALLINT capacity, SQLSMALLINT* length,
                             TextSink::Encoding encoding) {
    return On<Connection>(connection, [&](Connection& c) -> SQLRETURN {
        const std::string path = c.IsConnected() ? c.Database().Path() : std::string();
        const AttributeValue info = DriverInfo::Get(infoType, path, c.DataSourceName());
        return PutValue(info, value, capacity, length, nullptr, encoding, c.Diag());
    });
}

SQLRETURN OdbcCalls::GetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER capacity, SQLINTEGER* length,
                                    TextSink::Encoding encoding) {
    return On<Connection>(connection, [&](Connection& c) -> SQLRETURN {
        return PutValue(c.GetAttribute(attribute), value, capacity, nullptr, length, encoding,
                        c.Diag());
    });
}

SQLRETURN OdbcCalls::SetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length, const OptionalText& text) {
    return On<Connection>(connection, [&](Connection& c) -> SQLRETURN {
        if (text) {
            return c.SetAttribute(attribute, const_cast<char*>(text->c_str()), SQL_NTS);
        }
        return c.SetAttribute(attribute, value, length);
    });
}

SQLRETURN OdbcCalls::GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                const TextSink& sqlState, SQLINTEGER* nativeError,
                                const TextSink& message) {
    OdbcHandle* owner = AnyHandle(handleType, handle);
    if (owner == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    if (record < 1) {
        return SQL_ERROR;
    }
    const DiagnosticRecord* found = owner->Diag().Record(record);
    if (found == nullptr) {
        return SQL_NO_DATA;
    }
    return PutRecord(*found, sqlState, nativeError, message);
}

SQLRETURN OdbcCalls::GetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                                  SQLSMALLINT* length, TextSink::Encoding encoding) {
    OdbcHandle* owner = AnyHandle(handleType, handle);
    if (owner == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    const Diagnostics& diagnostics = owner->Diag();
    Diagnostics scratch;
    auto number = [&](auto n) {
        if (value != nullptr) {
            std::memcpy(value, &n, sizeof n);
        }
        return SQL_SUCCESS;
    };
    auto text = [&](const std::string& t) {
        return TextSink(encoding, value, capacity, length).Put(t, scratch);
    };
    switch (field) {
        case SQL_DIAG_NUMBER:
            return number(static_cast<SQLINTEGER>(diagnostics.Records().size()));
        case SQL_DIAG_RETURNCODE:
            return number(static_cast<SQLRETURN>(diagnostics.ReturnCode()));
        case SQL_DIAG_ROW_COUNT:
        case SQL_DIAG_CURSOR_ROW_COUNT:
            if (handleType != SQL_HANDLE_STMT) {
                return SQL_ERROR;
            }
            return number(static_cast<SQLLEN>(-1));
        case SQL_DIAG_DYNAMIC_FUNCTION:
            return text("");
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
            return number(static_cast<SQLINTEGER>(SQL_DIAG_UNKNOWN_STATEMENT));
        default:
            break;
    }
    const DiagnosticRecord* found = diagnostics.Record(record);
    if (found == nullptr) {
        return SQL_NO_DATA;
    }
    switch (field) {
        case SQL_DIAG_SQLSTATE:
            return text(found->sqlState);
        case SQL_DIAG_NATIVE:
            return number(found->nativeError);
        case SQL_DIAG_MESSAGE_TEXT:
            return text(found->message);
        case SQL_DIAG_CLASS_ORIGIN:
            return text(ClassOrigin(found->sqlState.substr(0, 2)));
        case SQL_DIAG_SUBCLASS_ORIGIN:
            return text(ClassOrigin(found->sqlState));
        case SQL_DIAG_CONNECTION_NAME:
        case SQL_DIAG_SERVER_NAME:
            return text("");
        case SQL_DIAG_ROW_NUMBER:
            return number(static_cast<SQLLEN>(SQL_ROW_NUMBER_UNKNOWN));
        case SQL_DIAG_COLUMN_NUMBER:
            return number(static_cast<SQLINTEGER>(SQL_COLUMN_NUMBER_UNKNOWN));
        default:
            return SQL_ERROR;
    }
}

SQLRETURN OdbcCalls::Error(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                           const TextSink& sqlState, SQLINTEGER* nativeError,
                           const TextSink& message) {
    OdbcHandle* owner = nullptr;
    if (statement != SQL_NULL_HSTMT) {
        owner = OdbcHandle::From<Statement>(statement);
    } else if (connection != SQL_NULL_HDBC) {
        owner = OdbcHandle::From<Connection>(connection);
    } else {
        owner = OdbcHandle::From<Environment>(environment);
    }
    if (owner == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    const DiagnosticRecord* next = owner->Diag().NextUnread();
    if (next == nullptr) {
        return SQL_NO_DATA;
    }
    return PutRecord(*next, sqlState, nativeError, message);
}

SQLRETURN OdbcCalls::GetDescField(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length,
                                  TextSink::Encoding encoding) {
    return On<Descriptor>(descriptor, [&](Descriptor& d) -> SQLRETURN {
        if (d.DescriptorRole() == Descriptor::Role::ImplementationRow && record > 0) {
            const AttributeValue attribute = d.Owner().ColumnAttributeOf(
                static_cast<SQLUSMALLINT>(record), static_cast<SQLUSMALLINT>(field));
            if (attribute.IsText()) {
                return TextSink(encoding, value, capacity, length).Put(attribute.text, d.Diag());
            }
        }
        d.GetField(record, field, value);
        return SQL_SUCCESS;
    });
}

SQLRETURN OdbcCalls::SetDescField(SQLHDESC descriptor, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value) {
    return On<Descriptor>(descriptor, [&](Descriptor& d) -> SQLRETURN {
        d.SetField(record, field, value);
        return SQL_SUCCESS;
    });
}

}  // namespace quillmar::driver
