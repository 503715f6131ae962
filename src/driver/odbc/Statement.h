#pragma once

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <memory>
#include <string>

#include "driver/odbc/AttributeValue.h"
#include "driver/odbc/Descriptor.h"
#include "driver/odbc/OdbcHandle.h"
#include "driver/odbc/ResultSet.h"
#include "driver/odbc/StatementCache.h"
#include "driver/odbc/ValueConversion.h"

namespace quillmar::driver {

class Connection;

struct ColumnDescription {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
};

// A statement handle: its text translated from Access SQL, the result it runs (a SQLite statement
// or a catalog table), its bindings and attributes, and the forward-only cursor over the result.
class Statement : public OdbcHandle {
  public:
    static constexpr SQLSMALLINT kHandleKind = SQL_HANDLE_STMT;

    explicit Statement(Connection& connection);
    ~Statement() override;

    Connection& Owner() { return m_connection; }

    void Prepare(const std::string& accessSql);
    void Execute();
    void ExecuteDirect(const std::string& accessSql);
    // A catalog function's answer becomes the statement's result.
    void SetResult(std::unique_ptr<ResultSet> result);

    SQLSMALLINT ResultColumnCount() const;
    ColumnDescription Describe(SQLUSMALLINT column) const;
    AttributeValue ColumnAttributeOf(SQLUSMALLINT column, SQLUSMALLINT field) const;
    SQLLEN RowCount() const;

    void BindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER data, SQLLEN bufferLength,
                    SQLLEN* indicator);
    SQLRETURN Fetch(SQLSMALLINT orientation, SQLLEN offset);
    SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER data, SQLLEN bufferLength,
                      SQLLEN* indicator);
    bool HasCursor() const { return m_result != nullptr; }
    void CloseCursor();
    SQLRETURN MoreResults();
    // SQLNumParams: the ? markers of the prepared statement.
    SQLSMALLINT ParameterCount() const;
    // SQLBindParameter: input parameters only, each bound to a ? marker by its number.
    void BindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType,
                       SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                       SQLPOINTER data, SQLLEN bufferLength, SQLLEN* indicator);
    // SQLFreeStmt(SQL_RESET_PARAMS).
    void UnbindParameters();

    // Safe from another thread while this statement runs: stops it with HY008.
    void Cancel();

    SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value);
    void GetAttribute(SQLINTEGER attribute, SQLPOINTER value) const;

    Descriptor& RowBindings() { return *m_appRow; }
    Descriptor& DescriptorFor(SQLINTEGER attribute) const;

  private:
    const std::vector<ResultColumn>& Columns() const;
    const ResultColumn& Column(SQLUSMALLINT column) const;
    void RequirePrepared() const;
    SQLRETURN WriteBoundRow(std::size_t row);
    // Fetch's rows, into the bound rowset: a step that fails after some of them ends the rowset
    // with an error row, the rows before it handed over.
    SQLRETURN FetchRowset();
    // Binds every ? marker of the prepared statement to its value (07002 for one not bound).
    void BindParameters(sqlite3_stmt* statement) const;

    Connection& m_connection;
    std::unique_ptr<Descriptor> m_appRow;
    std::unique_ptr<Descriptor> m_impRow;
    std::unique_ptr<Descriptor> m_appParameter;
    std::unique_ptr<Descriptor> m_impParameter;

    SharedTranslation m_prepared;
    std::unique_ptr<ResultSet> m_result;
    bool m_onRow = false;
    SQLULEN m_rowsFetched = 0;
    SQLUSMALLINT m_dataColumn = 0;
    PieceState m_pieces;

    SQLULEN m_maxRows = 0;
    SQLULEN m_queryTimeout = 0;
    SQLULEN m_maxLength = 0;
    SQLULEN m_noScan = SQL_NOSCAN_OFF;
    SQLULEN m_metadataId = SQL_FALSE;
    SQLULEN m_retrieveData = SQL_RD_ON;
    // Attributes the driver keeps only to hand back (parameter arrays, row operations).
    std::map<SQLINTEGER, SQLPOINTER> m_kept;
};

}  // namespace quillmar::driver
