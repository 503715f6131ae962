#pragma once

#include <sql.h>

#include <string>
#include <vector>

namespace quillmar::driver {

struct DiagnosticRecord {
    std::string sqlState;
    SQLINTEGER nativeError = 0;
    std::string message;  // with the driver's "[Quillmar][Access Driver]" prefix
};

// The diagnostics of one handle: the records of the last function called on it, cleared when the
// next one starts, as SQLGetDiagRec, SQLGetDiagField and SQLError read them.
class Diagnostics {
  public:
    static constexpr const char* kPrefix = "[Quillmar][Access Driver]";

    // Inline: every call on a handle starts with it.
    void Clear() {
        m_records.clear();
        m_read = 0;
        m_returnCode = SQL_SUCCESS;
    }
    // Adds a record and answers the return code it stands for: SQL_SUCCESS_WITH_INFO for a
    // warning (class "01"), SQL_ERROR otherwise.
    SQLRETURN Add(const std::string& sqlState, const std::string& message,
                  SQLINTEGER nativeError = 0);

    const std::vector<DiagnosticRecord>& Records() const { return m_records; }
    // 1-based, as ODBC numbers them; nullptr past the end.
    const DiagnosticRecord* Record(SQLSMALLINT number) const;

    // What SQLError hands out: each record once, oldest first.
    const DiagnosticRecord* NextUnread();

    SQLRETURN ReturnCode() const { return m_returnCode; }
    void SetReturnCode(SQLRETURN code) { m_returnCode = code; }

  private:
    std::vector<DiagnosticRecord> m_records;
    std::size_t m_read = 0;
    SQLRETURN m_returnCode = SQL_SUCCESS;
};

}  // namespace quillmar::driver
