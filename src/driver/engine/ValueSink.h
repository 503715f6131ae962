#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmar::driver {

// Where a field's value goes once it is converted to the kind SQLite holds it as (see
// AccessColumnType.h): a virtual table's result, or a parameter of a statement.
class ValueSink {
  public:
    virtual ~ValueSink() = default;
    virtual void Null() = 0;
    virtual void Integer(std::int64_t value) = 0;
    virtual void Real(double value) = 0;
    virtual void Text(const char* text, std::size_t size) = 0;
    virtual void Blob(const void* data, std::size_t size) = 0;
};

}  // namespace quillmar::driver
