#include "driver/odbc/Connection.h"

#include <odbcinst.h>

#include <algorithm>

#include "driver/odbc/ConnectionString.h"
#include "driver/odbc/Environment.h"
#include "driver/odbc/Statement.h"

namespace quillmar::driver {

namespace {

SQLULEN Number(SQLPOINTER value) {
    return reinterpret_cast<SQLULEN>(value);
}

}  // namespace

Connection::Connection(Environment& environment)
    : OdbcHandle(kHandleKind), m_environment(environment) {}

Connection::~Connection() {
    // The statements go before the file they read.
    m_statements.clear();
    m_cache.reset();
    m_guard.reset();
    m_database.reset();
}

std::string Connection::DataSourceAttribute(const std::string& dataSource, const char* key) {
    char value[4096] = {};
    const int length = SQLGetPrivateProfileString(dataSource.c_str(), key, "", value,
                                                  static_cast<int>(sizeof value), "odbc.ini");
    return length > 0 ? std::string(value, static_cast<std::size_t>(length)) : std::string();
}

void Connection::ConnectDataSource(const std::string& dataSource) {
    if (IsConnected()) {
        throw DriverError("08002", "Connection name in use: the connection is open already");
    }
    std::string path = DataSourceAttribute(dataSource, "DBQ");
    if (path.empty()) {
        path = DataSourceAttribute(dataSource, "Database");
    }
    if (path.empty()) {
        throw DriverError("08001", "The data source \"" + dataSource +
                                       "\" names no Access file: give it a DBQ attribute");
    }
    Open(path);
    m_dataSource = dataSource;
}

std::string Connection::ConnectWith(const std::string& connectionString) {
    if (IsConnected()) {
        throw DriverError("08002", "Connection name in use: the connection is open already");
    }
    ConnectionString attributes = ConnectionString::Parse(connectionString);
    std::string path = attributes.Find("DBQ").value_or("");
    if (path.empty()) {
        path = attributes.Find("Database").value_or("");
    }
    if (path.empty()) {
        if (const auto dataSource = attributes.Find("DSN"); dataSource && !dataSource->empty()) {
            path = DataSourceAttribute(*dataSource, "DBQ");
            if (path.empty()) {
                path = DataSourceAttribute(*dataSource, "Database");
            }
        }
    }
    if (path.empty()) {
        throw DriverError("08001", "The connection string names no Access file: give DBQ=<path>");
    }
    Open(path);
    m_dataSource = attributes.Find("DSN").value_or("");
    attributes.Add("DBQ", path);
    return attributes.Compose();
}

void Connection::Open(const std::string& path) {
    std::unique_ptr<AccessDatabase> database = AccessDatabase::Open(path);
    m_guard = std::make_unique<QueryGuard>(database->Sql());
    m_cache = std::make_unique<StatementCache>();
    m_database = std::move(database);
}

void Connection::Disconnect() {
    m_dataSource.clear();
    m_statements.clear();
    m_cache.reset();
    m_guard.reset();
    m_database.reset();
}

AccessDatabase& Connection::Database() {
    if (!m_database) {
        throw DriverError("08003", "Connection not open");
    }
    return *m_database;
}

QueryGuard& Connection::Guard() {
    if (!m_guard) {
        throw DriverError("08003", "Connection not open");
    }
    return *m_guard;
}

StatementCache& Connection::Cache() {
    if (!m_cache) {
        throw DriverError("08003", "Connection not open");
    }
    return *m_cache;
}

Statement& Connection::AddStatement() {
    if (!IsConnected()) {
        throw DriverError("08003", "Connection not open");
    }
    m_statements.push_back(std::make_unique<Statement>(*this));
    return *m_statements.back();
}

void Connection::RemoveStatement(Statement& statement) {
    std::erase_if(m_statements, [&](const auto& each) { return each.get() == &statement; });
}

SQLRETURN Connection::SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    switch (attribute) {
        case SQL_ATTR_ACCESS_MODE:
            if (Number(value) != SQL_MODE_READ_ONLY) {
                // The file is read-only whatever is asked.
                return Diag().Add("01S02",
                                  "Option value changed: the driver opens Access files "
                                  "read-only");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_AUTOCOMMIT:
            // Either mode reads the same: nothing is ever written, so manual commit only means
            // that SQLEndTran is called, and it has nothing to do.
            if (Number(value) != SQL_AUTOCOMMIT_ON && Number(value) != SQL_AUTOCOMMIT_OFF) {
                throw DriverError("HY024", "Invalid attribute value for SQL_ATTR_AUTOCOMMIT");
            }
            m_autocommit = Number(value);
            return SQL_SUCCESS;
        case SQL_ATTR_LOGIN_TIMEOUT:
            m_loginTimeout = Number(value);
            return SQL_SUCCESS;
        case SQL_ATTR_CONNECTION_TIMEOUT:
            m_connectionTimeout = Number(value);
            return SQL_SUCCESS;
        case SQL_ATTR_QUIET_MODE:
            m_quietMode = Number(value);
            return SQL_SUCCESS;
        case SQL_ATTR_METADATA_ID:
            m_metadataId = Number(value);
            return SQL_SUCCESS;
        case SQL_ATTR_TXN_ISOLATION:
        case SQL_ATTR_PACKET_SIZE:
            return Diag().Add("01S02", "Option value changed: the attribute is fixed");
        case SQL_ATTR_ASYNC_ENABLE:
            if (Number(value) != SQL_ASYNC_ENABLE_OFF) {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: asynchronous "
                                  "execution");
            }
            return SQL_SUCCESS;
        case SQL_ATTR_CURRENT_CATALOG: {
            const std::string asked =
                length == SQL_NTS ? std::string(static_cast<const char*>(value))
                                  : std::string(static_cast<const char*>(value),
                                                static_cast<std::size_t>(std::max(length, 0)));
            if (!IsConnected() || asked != m_database->Path()) {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: the catalog is the "
                                  "open file");
            }
            return SQL_SUCCESS;
        }
        default:
            throw DriverError("HY092", "Invalid attribute identifier " + std::to_string(attribute));
    }
}

AttributeValue Connection::GetAttribute(SQLINTEGER attribute) const {
    switch (attribute) {
        case SQL_ATTR_ACCESS_MODE:
            return AttributeValue::Integer(SQL_MODE_READ_ONLY);
        case SQL_ATTR_AUTOCOMMIT:
            return AttributeValue::Integer(static_cast<SQLLEN>(m_autocommit));
        case SQL_ATTR_LOGIN_TIMEOUT:
            return AttributeValue::Integer(static_cast<SQLLEN>(m_loginTimeout));
        case SQL_ATTR_CONNECTION_TIMEOUT:
            return AttributeValue::Integer(static_cast<SQLLEN>(m_connectionTimeout));
        case SQL_ATTR_QUIET_MODE:
            return AttributeValue::Length(static_cast<SQLLEN>(m_quietMode));
        case SQL_ATTR_METADATA_ID:
            return AttributeValue::Integer(static_cast<SQLLEN>(m_metadataId));
        case SQL_ATTR_TXN_ISOLATION:
            return AttributeValue::Integer(SQL_TXN_READ_UNCOMMITTED);
        case SQL_ATTR_PACKET_SIZE:
            return AttributeValue::Integer(0);
        case SQL_ATTR_ASYNC_ENABLE:
            return AttributeValue::Length(SQL_ASYNC_ENABLE_OFF);
        case SQL_ATTR_AUTO_IPD:
            return AttributeValue::Integer(SQL_FALSE);
        case SQL_ATTR_CONNECTION_DEAD:
            return AttributeValue::Integer(IsConnected() ? SQL_CD_FALSE : SQL_CD_TRUE);
        case SQL_ATTR_CURRENT_CATALOG:
            if (!IsConnected()) {
                throw DriverError("08003", "Connection not open");
            }
            return AttributeValue::Text(m_database->Path());
        default:
            throw DriverError("HY092", "Invalid attribute identifier " + std::to_string(attribute));
    }
}

}  // namespace quillmar::driver
