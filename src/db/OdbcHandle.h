#pragma once

#include "db/Odbc.h"

// Owns one ODBC handle and frees it when destroyed. A connection handle must be disconnected
// first (CDatabase does that). Move-only; the destructor never throws.
class OdbcHandle {
  public:
    OdbcHandle() = default;
    ~OdbcHandle();
    OdbcHandle(OdbcHandle&& other) noexcept;
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    // Allocates a handle of the type under the parent (SQL_NULL_HANDLE for an environment),
    // freeing any handle held before. Answers the driver manager's return code; on failure no
    // handle is held and the diagnostics are on the parent.
    SQLRETURN Allocate(SQLSMALLINT type, SQLHANDLE parent);
    void Reset();

    SQLHANDLE Get() const { return m_handle; }
    SQLSMALLINT Type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

  private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};
