#include "driver/odbc/Diagnostics.h"

namespace quillmar::driver {

SQLRETURN Diagnostics::Add(const std::string& sqlState, const std::string& message,
                           SQLINTEGER nativeError) {
    m_records.push_back(DiagnosticRecord{sqlState, nativeError, kPrefix + message});
    return sqlState.rfind("01", 0) == 0 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
}

const DiagnosticRecord* Diagnostics::Record(SQLSMALLINT number) const {
    if (number < 1 || static_cast<std::size_t>(number) > m_records.size()) {
        return nullptr;
    }
    return &m_records[static_cast<std::size_t>(number) - 1];
}

const DiagnosticRecord* Diagnostics::NextUnread() {
    return m_read < m_records.size() ? &m_records[m_read++] : nullptr;
}

}  // namespace quillmar::driver
