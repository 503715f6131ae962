#pragma once

#include <sqlite3.h>

#include "driver/engine/ValueSink.h"

namespace quillmar::driver {

// Binds a value to one parameter of a statement.
class BindValueSink : public ValueSink {
  public:
    BindValueSink(sqlite3_stmt* statement, int parameter)
        : m_statement(statement), m_parameter(parameter) {}
    void Null() override { sqlite3_bind_null(m_statement, m_parameter); }
    void Integer(std::int64_t value) override {
        sqlite3_bind_int64(m_statement, m_parameter, value);
    }
    void Real(double value) override { sqlite3_bind_double(m_statement, m_parameter, value); }
    void Text(const char* text, std::size_t size) override {
        sqlite3_bind_text64(m_statement, m_parameter, text, size, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void Blob(const void* data, std::size_t size) override {
        sqlite3_bind_blob64(m_statement, m_parameter, data, size, SQLITE_TRANSIENT);
    }

  private:
    sqlite3_stmt* m_statement;
    int m_parameter;
};

}  // namespace quillmar::driver
