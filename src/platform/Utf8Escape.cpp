#include "platform/Utf8Escape.h"

#include "platform/Utf8Sequence.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Code units looked at together for a run of ASCII.
constexpr qsizetype kBlock = 16;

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

// The bytes of one code unit (or of the surrogate pair it starts) that is not ASCII; answers how
// many code units it took. `put` is called with each byte.
template <typename Put>
qsizetype EncodeUnit(const char16_t* units, qsizetype i, qsizetype size, bool lines, Put&& put) {
    const char32_t unit = units[i];
    if (unit < 0x80) {
        put(unit);
    } else if (unit < 0x800) {
        put(0xC0 | (unit >> 6));
        put(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 &&
               units[i + 1] <= 0xDFFF) {
        const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
        return 2;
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
    return 1;
}

// The leading code units of units[0, kBlock) that are ASCII, kBlock when all are. When `out` is
// given, their bytes are written there (kBlock bytes are written in any case: the caller has room
// for them).
qsizetype AsciiPrefix(const char16_t* units, char* out) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
    if (out != nullptr) {
        // The ASCII units' bytes; the others' are written over by the caller.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    }
    // A byte of all ones for each ASCII unit, of zeros for each other.
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, notAscii), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(high, notAscii), zero));
    const auto others = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFFu;
    return others == 0 ? kBlock : std::countr_zero(others);
#else
    qsizetype n = 0;
    while (n < kBlock && units[n] < 0x80) {
        if (out != nullptr) {
            out[n] = static_cast<char>(units[n]);
        }
        ++n;
    }
    return n;
#endif
}

// The number of bytes EncodeInto writes for the text: the string is then sized once, exactly,
// not at three bytes a code unit.
std::size_t EncodedSize(const QString& text, bool lines) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    std::size_t bytes = 0;
    auto count = [&bytes](unsigned) { ++bytes; };
    qsizetype i = 0;
    while (i < size) {
        if (i + kBlock <= size) {
            const qsizetype ascii = AsciiPrefix(units + i, nullptr);
            bytes += static_cast<std::size_t>(ascii);
            i += ascii;
            if (ascii == kBlock) {
                continue;
            }
        }
        i += EncodeUnit(units, i, size, lines, count);
    }
    return bytes;
}

// Writes the UTF-8 of the text into `bytes`, which has room for exactly its EncodedSize.
void EncodeInto(const QString& text, bool lines, char* bytes) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    auto put = [&bytes](unsigned value) { *bytes++ = static_cast<char>(value); };
    qsizetype i = 0;
    while (i < size) {
        // Every code unit gives at least one byte, so the kBlock bytes written fit.
        if (i + kBlock <= size) {
            const qsizetype ascii = AsciiPrefix(units + i, bytes);
            bytes += ascii;
            i += ascii;
            if (ascii == kBlock) {
                continue;
            }
        }
        i += EncodeUnit(units, i, size, lines, put);
    }
}

void EncodeText(const QString& text, bool lines, std::string& bytes) {
    // Resized in place: a string that held as many bytes before keeps its memory.
    bytes.resize(EncodedSize(text, lines));
    EncodeInto(text, lines, bytes.data());
}

}  // namespace

std::string Utf8Escape::Encode(const QString& text) {
    std::string bytes;
    EncodeText(text, false, bytes);
    return bytes;
}

std::string Utf8Escape::EncodeLines(const QString& text) {
    std::string bytes;
    EncodeText(text, true, bytes);
    return bytes;
}

void Utf8Escape::EncodeLines(const QString& text, std::string& bytes) {
    EncodeText(text, true, bytes);
}
