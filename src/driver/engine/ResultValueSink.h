#pragma once

#include <sqlite3.h>

#include "driver/engine/ValueSink.h"

namespace quillmar::driver {

// Gives a value to SQLite as a virtual table column's result.
class ResultValueSink : public ValueSink {
  public:
    explicit ResultValueSink(sqlite3_context* context) : m_context(context) {}
    void Null() override { sqlite3_result_null(m_context); }
    void Integer(std::int64_t value) override { sqlite3_result_int64(m_context, value); }
    void Real(double value) override { sqlite3_result_double(m_context, value); }
    void Text(const char* text, std::size_t size) override {
        sqlite3_result_text64(m_context, text, size, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void Blob(const void* data, std::size_t size) override {
        sqlite3_result_blob64(m_context, data, size, SQLITE_TRANSIENT);
    }

  private:
    sqlite3_context* m_context;
};

}  // namespace quillmar::driver
