#include "platform/Utf8Escape.h"

#include "platform/Utf8Sequence.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Code units taken at a time where all are ASCII, in loops of fixed length the compiler
// vectorizes.
constexpr qsizetype kBlock = 16;

bool AsciiBlock(const char16_t* units) {
    char16_t any = 0;
    for (qsizetype k = 0; k < kBlock; ++k) {
        any |= units[k];
    }
    return any < 0x80;
}

bool AsciiBytes(const unsigned char* bytes) {
    unsigned char any = 0;
    for (qsizetype k = 0; k < kBlock; ++k) {
        any |= bytes[k];
    }
    return any < 0x80;
}

}  // namespace

QString Utf8Escape::Decode(const std::string& bytes) {
    // At most one code unit a byte: the text is written in place and cut to its length.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    constexpr auto kBytes = static_cast<std::size_t>(kBlock);
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are by far the most common: they are widened a block at a time.
        if (i + kBytes <= size && AsciiBytes(data + i)) {
            for (std::size_t k = 0; k < kBytes; ++k) {
                out[k] = data[i + k];
            }
            out += kBytes;
            i += kBytes;
            continue;
        }
        if (data[i] < 0x80) {
            *out++ = data[i++];
            continue;
        }
        std::size_t length = Utf8Sequence::Length(data + i, size - i);
        if (length == 0) {
            *out++ = static_cast<char16_t>(kEscapeBase + data[i]);
            ++i;
        } else {
            // Decoded here: Qt's UTF-8 and UTF-32 decoders drop a byte-order mark.
            char32_t code = data[i] & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) {
                code = (code << 6) | (data[i + k] & 0x3F);
            }
            if (code < 0x10000) {
                *out++ = static_cast<char16_t>(code);
            } else {
                *out++ = QChar::highSurrogate(code);
                *out++ = QChar::lowSurrogate(code);
            }
            i += length;
        }
    }
    text.truncate(
        static_cast<qsizetype>(out - reinterpret_cast<const char16_t*>(text.constData())));
    return text;
}

namespace {

// Writes the UTF-8 of the text into `bytes`, which has room for it (EncodedSize); answers the
// end.
char* EncodeInto(const QString& text, bool lines, char* bytes) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    auto put = [&bytes](unsigned value) { *bytes++ = static_cast<char>(value); };
    for (qsizetype i = 0; i < size; ++i) {
        if (i + kBlock <= size && AsciiBlock(units + i)) {
            for (qsizetype k = 0; k < kBlock; ++k) {
                bytes[k] = static_cast<char>(units[i + k]);
            }
            bytes += kBlock;
            i += kBlock - 1;
            continue;
        }
        char32_t unit = units[i];
        if (unit < 0x80) {
            put(unit);
        } else if (unit < 0x800) {
            put(0xC0 | (unit >> 6));
            put(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else if ((unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) ||
                   unit == Utf8Escape::kLoneCarriageReturn) {
            put(unit - kEscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone surrogate that no decoding made has no UTF-8 form.
            put(0xEF);
            put(0xBF);
            put(0xBD);
        } else if (lines && unit == 0x2029) {
            put('\r');
            put('\n');
        } else {
            put(0xE0 | (unit >> 12));
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
        }
    }
    return bytes;
}

// The number of bytes EncodeInto writes for the text: the string is then allocated once at its
// exact size, not at three bytes a code unit.
std::size_t EncodedSize(const QString& text, bool lines) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (i + kBlock <= size && AsciiBlock(units + i)) {
            bytes += kBlock;
            i += kBlock - 1;
            continue;
        }
        char32_t unit = units[i];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            ++i;
            bytes += 4;
        } else if ((unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) ||
                   unit == Utf8Escape::kLoneCarriageReturn) {
            bytes += 1;
        } else if (lines && unit == 0x2029) {
            bytes += 2;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

std::string EncodeText(const QString& text, bool lines) {
    std::string bytes(EncodedSize(text, lines), '\0');
    EncodeInto(text, lines, bytes.data());
    return bytes;
}

}  // namespace

std::string Utf8Escape::Encode(const QString& text) {
    return EncodeText(text, false);
}

std::string Utf8Escape::EncodeLines(const QString& text) {
    return EncodeText(text, true);
}
