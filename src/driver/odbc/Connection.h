#pragma once

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/engine/AccessDatabase.h"
#include "driver/odbc/AttributeValue.h"
#include "driver/odbc/OdbcHandle.h"
#include "driver/odbc/QueryGuard.h"
#include "driver/odbc/StatementCache.h"

namespace quillmar::driver {

class Environment;
class Statement;

// A connection handle: the Access file it has open (read-only), the statements made on it,
// which it owns, and its attributes. Autocommit may be turned off, but as nothing is ever
// written there is never a transaction to end.
class Connection : public OdbcHandle {
  public:
    static constexpr SQLSMALLINT kHandleKind = SQL_HANDLE_DBC;

    explicit Connection(Environment& environment);
    ~Connection() override;

    Environment& Owner() { return m_environment; }

    // SQLConnect: the file named by the data source's DBQ (or, as the MDB Tools driver reads it,
    // Database) attribute.
    void ConnectDataSource(const std::string& dataSource);
    // SQLDriverConnect: DBQ=, Database= or DSN=; answers the completed connection string.
    std::string ConnectWith(const std::string& connectionString);
    void Disconnect();
    bool IsConnected() const { return m_database != nullptr; }
    // The data source connected through, if any.
    const std::string& DataSourceName() const { return m_dataSource; }

    // Throw 08003 when no file is open.
    AccessDatabase& Database();
    QueryGuard& Guard();
    StatementCache& Cache();

    Statement& AddStatement();
    void RemoveStatement(Statement& statement);

    SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    AttributeValue GetAttribute(SQLINTEGER attribute) const;

  private:
    void Open(const std::string& path);
    static std::string DataSourceAttribute(const std::string& dataSource, const char* key);

    Environment& m_environment;
    std::unique_ptr<AccessDatabase> m_database;
    std::unique_ptr<QueryGuard> m_guard;
    std::unique_ptr<StatementCache> m_cache;  // goes after the statements, before the file
    std::vector<std::unique_ptr<Statement>> m_statements;
    std::string m_dataSource;
    SQLULEN m_loginTimeout = 0;
    SQLULEN m_connectionTimeout = 0;
    SQLULEN m_quietMode = 0;
    SQLULEN m_metadataId = SQL_FALSE;
    SQLULEN m_autocommit = SQL_AUTOCOMMIT_ON;
};

}  // namespace quillmar::driver
