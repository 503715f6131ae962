#include "driver/odbc/TableResultSet.h"

#include <algorithm>
#include <stdexcept>

namespace quillmar::driver {

TableResultSet::TableResultSet(std::vector<ResultColumn> columns) : m_columns(std::move(columns)) {}

void TableResultSet::Add(Row row) {
    if (row.size() != m_columns.size()) {
        throw std::logic_error("a catalog row does not have one value for each column");
    }
    m_rows.push_back(std::move(row));
}

bool TableResultSet::Next() {
    const std::size_t next = m_current ? *m_current + 1 : 0;
    m_current = next;
    return next < m_rows.size();
}

void TableResultSet::End() {
    const std::size_t kept = m_current ? std::min(*m_current + 1, m_rows.size()) : 0;
    m_rows.resize(kept);
}

CellValue TableResultSet::Value(std::size_t column) const {
    CellValue value;
    if (!m_current || *m_current >= m_rows.size() || column >= m_columns.size()) {
        return value;
    }
    const Cell& cell = m_rows[*m_current][column];
    if (const auto* integer = std::get_if<std::int64_t>(&cell)) {
        value.storage = CellValue::Storage::Integer;
        value.integer = *integer;
    } else if (const auto* real = std::get_if<double>(&cell)) {
        value.storage = CellValue::Storage::Real;
        value.real = *real;
    } else if (const auto* text = std::get_if<std::string>(&cell)) {
        value.storage = CellValue::Storage::Text;
        value.bytes = *text;
    }
    return value;
}

}  // namespace quillmar::driver
