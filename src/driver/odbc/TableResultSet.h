#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "driver/odbc/ResultSet.h"

namespace quillmar::driver {

// A result the driver builds in memory: the answers of the catalog functions.
class TableResultSet : public ResultSet {
  public:
    using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;
    using Row = std::vector<Cell>;

    explicit TableResultSet(std::vector<ResultColumn> columns);

    void Add(Row row);
    std::vector<Row>& Rows() { return m_rows; }

    const std::vector<ResultColumn>& Columns() const override { return m_columns; }
    bool Next() override;
    CellValue Value(std::size_t column) const override;
    void End() override;

  private:
    std::vector<ResultColumn> m_columns;
    std::vector<Row> m_rows;
    std::optional<std::size_t> m_current;
};

}  // namespace quillmar::driver
