#include "driver/odbc/TextSink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driver/odbc/WideText.h"

namespace quillmar::driver {

void TextSink::PutLength(SQLLEN length) const {
    if (m_length == nullptr) {
        return;
    }
    switch (m_lengthSize) {
        case sizeof(std::int16_t): {
            const auto small = static_cast<std::int16_t>(std::min<SQLLEN>(length, INT16_MAX));
            std::memcpy(m_length, &small, sizeof small);
            break;
        }
        case sizeof(std::int32_t): {
            const auto integer = static_cast<std::int32_t>(std::min<SQLLEN>(length, INT32_MAX));
            std::memcpy(m_length, &integer, sizeof integer);
            break;
        }
        default:
            std::memcpy(m_length, &length, sizeof length);
            break;
    }
}

SQLRETURN TextSink::Put(std::string_view text, Diagnostics& diagnostics) const {
    bool cut = false;
    if (m_encoding == Encoding::Utf8) {
        PutLength(static_cast<SQLLEN>(text.size()));
        if (m_buffer != nullptr && m_capacity > 0) {
            std::size_t fits = std::min(text.size(), static_cast<std::size_t>(m_capacity - 1));
            // Never leave half a UTF-8 sequence at the end.
            while (fits < text.size() && fits > 0 &&
                   (static_cast<unsigned char>(text[fits]) & 0xC0) == 0x80) {
                --fits;
            }
            auto* out = static_cast<char*>(m_buffer);
            std::memcpy(out, text.data(), fits);
            out[fits] = 0;
            cut = fits < text.size();
        } else {
            cut = m_buffer != nullptr && !text.empty();
        }
    } else {
        const std::u16string wide = WideText::FromUtf8(text);
        const bool inBytes = m_encoding == Encoding::Utf16Bytes;
        const SQLLEN unit = inBytes ? static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 1;
        PutLength(static_cast<SQLLEN>(wide.size()) * unit);
        const SQLLEN characters = m_capacity / unit;
        if (m_buffer != nullptr && characters > 0) {
            std::size_t fits = std::min(wide.size(), static_cast<std::size_t>(characters - 1));
            // Never leave the first half of a surrogate pair at the end.
            if (fits < wide.size() && fits > 0 && wide[fits - 1] >= 0xD800 &&
                wide[fits - 1] <= 0xDBFF) {
                --fits;
            }
            auto* out = static_cast<SQLWCHAR*>(m_buffer);
            std::copy_n(wide.data(), fits, out);
            out[fits] = 0;
            cut = fits < wide.size();
        } else {
            cut = m_buffer != nullptr && !wide.empty();
        }
    }
    if (cut) {
        diagnostics.Add("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

}  // namespace quillmar::driver
