#pragma once

#include <sql.h>

#include <cstdint>
#include <exception>
#include <new>

#include "driver/DriverError.h"
#include "driver/odbc/Diagnostics.h"

namespace quillmar::driver {

// What the environment, connection, statement and descriptor handles share: the kind of handle,
// a mark that tells a live handle of the driver's from anything else, and the diagnostics of the
// last call made on it.
class OdbcHandle {
  public:
    explicit OdbcHandle(SQLSMALLINT kind) : m_kind(kind) {}
    virtual ~OdbcHandle() = default;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLSMALLINT Kind() const { return m_kind; }
    Diagnostics& Diag() { return m_diagnostics; }

    // The driver's handle behind `handle` when it is a live one of that kind; nullptr otherwise.
    template <typename T>
    static T* From(SQLHANDLE handle) {
        auto* base = static_cast<OdbcHandle*>(handle);
        if (base == nullptr || base->m_mark != kLiveMark || base->m_kind != T::kHandleKind) {
            return nullptr;
        }
        return static_cast<T*>(base);
    }

    // Runs one ODBC call on this handle: its diagnostics start empty, a DriverError becomes a
    // record with its state, and no exception leaves the driver.
    template <typename Body>
    SQLRETURN Call(Body&& body) {
        m_diagnostics.Clear();
        SQLRETURN result = SQL_ERROR;
        try {
            result = body();
        } catch (const DriverError& error) {
            result = m_diagnostics.Add(error.SqlState(), error.what());
        } catch (const std::bad_alloc&) {
            result = m_diagnostics.Add("HY001", "Out of memory");
        } catch (const std::exception& error) {
            result = m_diagnostics.Add("HY000", error.what());
        }
        if (result == SQL_SUCCESS && !m_diagnostics.Records().empty()) {
            result = SQL_SUCCESS_WITH_INFO;
        }
        m_diagnostics.SetReturnCode(result);
        return result;
    }

  private:
    static constexpr std::uint32_t kLiveMark = 0x51414F44;  // "QAOD"
    std::uint32_t m_mark = kLiveMark;
    SQLSMALLINT m_kind;
    Diagnostics m_diagnostics;
};

}  // namespace quillmar::driver
