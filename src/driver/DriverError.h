#pragma once

#include <stdexcept>
#include <string>

namespace quillmar::driver {

// A failure the driver reports to its ODBC caller: the SQLSTATE it answers with and a message
// that names the cause (the unknown name, the text near a syntax error, the file and the reason).
// Common states: 42000 syntax error or a statement the driver does not run, 42S02 unknown table,
// 42S22 unknown column, 22012 division by zero, 22018 type mismatch, HY000 general,
// HY008 cancelled, HYC00 not supported, 08001 cannot open the file, 25000/HY000 read-only.
class DriverError : public std::runtime_error {
  public:
    DriverError(std::string sqlState, const std::string& message)
        : std::runtime_error(message), m_sqlState(std::move(sqlState)) {}
    const std::string& SqlState() const { return m_sqlState; }

  private:
    std::string m_sqlState;
};

}  // namespace quillmar::driver
