#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::driver {

// An ODBC connection string: "KEY=value;KEY={value; with braces}" pairs, keywords compared
// without regard to case, the first of a repeated keyword winning (as the driver manager reads
// it). "}}" inside braces stands for one "}".
class ConnectionString {
  public:
    // Throws DriverError 08001 when a braced value is not closed.
    static ConnectionString Parse(std::string_view text);

    std::optional<std::string> Find(std::string_view keyword) const;
    void Add(std::string keyword, std::string value);
    // The pairs written back, braces where a value needs them.
    std::string Compose() const;

  private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

}  // namespace quillmar::driver
