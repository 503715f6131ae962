#pragma once

#include <sql.h>
#include <sqlext.h>

#include <vector>

#include "driver/odbc/OdbcHandle.h"

namespace quillmar::driver {

class Statement;

// One column's binding in an application row descriptor (SQLBindCol, SQLSetDescField).
struct DescriptorRecord {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* octetLength = nullptr;
    SQLLEN* indicator = nullptr;
    SQLSMALLINT precision = 0;
    SQLSMALLINT scale = 0;
    bool IsBound() const {
        return data != nullptr || indicator != nullptr || octetLength != nullptr;
    }
};

// A statement's implicit descriptors: the application row descriptor holds the column bindings
// and the rowset's shape, the implementation row descriptor the row status and rows-fetched
// pointers and, through its statement, the result's columns; the application parameter
// descriptor holds SQLBindParameter's values and the implementation one their SQL types (in the
// record's type field).
class Descriptor : public OdbcHandle {
  public:
    static constexpr SQLSMALLINT kHandleKind = SQL_HANDLE_DESC;
    enum class Role {
        ApplicationRow,
        ImplementationRow,
        ApplicationParameter,
        ImplementationParameter
    };

    Descriptor(Statement& owner, Role role)
        : OdbcHandle(kHandleKind), m_owner(owner), m_role(role) {}

    Role DescriptorRole() const { return m_role; }
    Statement& Owner() { return m_owner; }

    // Header fields.
    SQLULEN arraySize = 1;
    SQLULEN bindType = SQL_BIND_BY_COLUMN;
    SQLLEN* bindOffset = nullptr;
    SQLUSMALLINT* arrayStatus = nullptr;
    SQLULEN* rowsProcessed = nullptr;

    // 1-based record numbers; a record past the count reads as unbound.
    DescriptorRecord& Record(SQLSMALLINT number);
    const DescriptorRecord* FindRecord(SQLSMALLINT number) const;
    SQLSMALLINT Count() const;
    void Unbind() { m_records.clear(); }

    // SQLGetDescField/SQLSetDescField for the numeric and pointer fields. Throws DriverError.
    void GetField(SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value) const;
    void SetField(SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value);

  private:
    bool IsApplication() const {
        return m_role == Role::ApplicationRow || m_role == Role::ApplicationParameter;
    }

    Statement& m_owner;
    Role m_role;
    std::vector<DescriptorRecord> m_records;
};

}  // namespace quillmar::driver
