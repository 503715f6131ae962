#pragma once

#include <sql.h>
#include <sqlucode.h>

#include <cstddef>
#include <string_view>

#include "driver/odbc/Diagnostics.h"

namespace quillmar::driver {

// Where a call's text result goes, the way ODBC asks: terminated, cut at a character boundary
// when the buffer is short (01004), the whole length reported either way. The narrow entry points
// take UTF-8; the wide ones UTF-16, with lengths in characters for names and messages and in
// bytes for attribute and information values.
class TextSink {
  public:
    enum class Encoding { Utf8, Utf16Characters, Utf16Bytes };

    TextSink() = default;
    // `capacity` and `*length` in the encoding's unit (bytes, or characters for
    // Utf16Characters); `length` may be any integer type's pointer, or null.
    template <typename Length>
    TextSink(Encoding encoding, SQLPOINTER buffer, SQLLEN capacity, Length* length)
        : m_encoding(encoding),
          m_buffer(buffer),
          m_capacity(capacity),
          m_length(length),
          m_lengthSize(sizeof(Length)) {}

    Encoding TextEncoding() const { return m_encoding; }
    SQLRETURN Put(std::string_view text, Diagnostics& diagnostics) const;
    // A number's bytes where a text was possible (SQLGetInfo, SQLColAttribute...).
    void PutLength(SQLLEN length) const;

  private:
    Encoding m_encoding = Encoding::Utf8;
    SQLPOINTER m_buffer = nullptr;
    SQLLEN m_capacity = 0;
    void* m_length = nullptr;
    std::size_t m_lengthSize = 0;
};

}  // namespace quillmar::driver
