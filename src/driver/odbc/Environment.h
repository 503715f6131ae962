#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

#include "driver/odbc/AttributeValue.h"
#include "driver/odbc/OdbcHandle.h"

namespace quillmar::driver {

class Connection;

// An environment handle: the ODBC version the application asked for, and the connections made
// on it, which it owns.
class Environment : public OdbcHandle {
  public:
    static constexpr SQLSMALLINT kHandleKind = SQL_HANDLE_ENV;

    // Environments have no parent handle: the driver keeps them until SQLFreeHandle.
    static Environment& Create();
    static void Destroy(Environment& environment);

    Environment() : OdbcHandle(kHandleKind) {}
    ~Environment() override;

    Connection& AddConnection();
    void RemoveConnection(Connection& connection);
    bool HasConnections() const { return !m_connections.empty(); }

    void SetAttribute(SQLINTEGER attribute, SQLPOINTER value);
    AttributeValue GetAttribute(SQLINTEGER attribute) const;
    SQLINTEGER OdbcVersion() const { return m_odbcVersion; }

  private:
    SQLINTEGER m_odbcVersion = SQL_OV_ODBC3;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace quillmar::driver
