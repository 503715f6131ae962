#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/sql/AccessSqlTranslator.h"

namespace quillmar::driver {

// One value of the current row, as SQLite holds it (see AccessColumnType.h). Text and blob bytes
// stay valid until the result set moves to the next row.
struct CellValue {
    enum class Storage { Null, Integer, Real, Text, Blob };
    Storage storage = Storage::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// The rows a statement hands out, one at a time, forward only: a running SQLite statement or a
// table the driver made in memory (the catalog functions' answers).
class ResultSet {
  public:
    virtual ~ResultSet() = default;
    virtual const std::vector<ResultColumn>& Columns() const = 0;
    // Moves to the next row; false past the last one. Throws DriverError.
    virtual bool Next() = 0;
    // A value of the current row; `column` counts from 0.
    virtual CellValue Value(std::size_t column) const = 0;
    // Drops the rows after the current one, which stays readable: Next is false from now on.
    virtual void End() = 0;
};

}  // namespace quillmar::driver
