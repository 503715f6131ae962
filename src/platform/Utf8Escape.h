#pragma once

#include <string>

#include <QString>

// Converts between the program's byte strings and Qt text without losing bytes: valid UTF-8 is
// decoded as such, and every byte that is not part of a valid UTF-8 sequence becomes the lone
// code unit U+DC00 + byte, which encoding turns back into that byte. A file in another encoding,
// or one holding binary bytes, therefore comes back unchanged.
class Utf8Escape {
  public:
    // Stands in the editor for a CR that ends no line (one not followed by LF), which Qt would
    // otherwise take for a line break: encoding gives the CR back, so its bytes are kept.
    static constexpr char16_t kLoneCarriageReturn = 0xDC00 + '\r';

    static QString Decode(const std::string& bytes);
    static std::string Encode(const QString& text);
    // Encode of a document's text as Qt gives it whole: each paragraph separator (U+2029, which
    // stands between its lines) becomes a CR LF.
    static std::string EncodeLines(const QString& text);
    // The same into `bytes`, whose memory is kept where it has room.
    static void EncodeLines(const QString& text, std::string& bytes);
};
