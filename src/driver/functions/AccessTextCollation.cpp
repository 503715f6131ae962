#include "driver/functions/AccessTextCollation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "driver/functions/Utf8Text.h"

namespace quillmar::driver {

namespace {

// The accents, in the order in which they sort after the plain letter.
enum Accent : std::uint8_t {
    kNone,
    kAcute,
    kGrave,
    kBreve,
    kCircumflex,
    kCaron,
    kRing,
    kDiaeresis,
    kDiaeresisAcute,
    kDoubleAcute,
    kTilde,
    kDotAbove,
    kStroke,
    kCedilla,
    kCommaBelow,
    kOgonek,
    kMacron,
    kMiddleDot,
    kLigature,
    kSharpS,
    kOtherMark,
};

// A case-folded letter that sorts as one or two base letters with an accent.
struct BaseLetters {
    char32_t letter;
    char32_t first;
    char32_t second;  // 0 for one letter
    Accent accent;
};

// Sorted by `letter`.
constexpr BaseLetters kBaseLetters[] = {
    {0x00DF, 's', 's', kSharpS},
    {0x00E0, 'a', 0, kGrave},
    {0x00E1, 'a', 0, kAcute},
    {0x00E2, 'a', 0, kCircumflex},
    {0x00E3, 'a', 0, kTilde},
    {0x00E4, 'a', 0, kDiaeresis},
    {0x00E5, 'a', 0, kRing},
    {0x00E6, 'a', 'e', kLigature},
    {0x00E7, 'c', 0, kCedilla},
    {0x00E8, 'e', 0, kGrave},
    {0x00E9, 'e', 0, kAcute},
    {0x00EA, 'e', 0, kCircumflex},
    {0x00EB, 'e', 0, kDiaeresis},
    {0x00EC, 'i', 0, kGrave},
    {0x00ED, 'i', 0, kAcute},
    {0x00EE, 'i', 0, kCircumflex},
    {0x00EF, 'i', 0, kDiaeresis},
    {0x00F0, 'd', 0, kStroke},
    {0x00F1, 'n', 0, kTilde},
    {0x00F2, 'o', 0, kGrave},
    {0x00F3, 'o', 0, kAcute},
    {0x00F4, 'o', 0, kCircumflex},
    {0x00F5, 'o', 0, kTilde},
    {0x00F6, 'o', 0, kDiaeresis},
    {0x00F8, 'o', 0, kStroke},
    {0x00F9, 'u', 0, kGrave},
    {0x00FA, 'u', 0, kAcute},
    {0x00FB, 'u', 0, kCircumflex},
    {0x00FC, 'u', 0, kDiaeresis},
    {0x00FD, 'y', 0, kAcute},
    {0x00FF, 'y', 0, kDiaeresis},
    {0x0101, 'a', 0, kMacron},
    {0x0103, 'a', 0, kBreve},
    {0x0105, 'a', 0, kOgonek},
    {0x0107, 'c', 0, kAcute},
    {0x0109, 'c', 0, kCircumflex},
    {0x010B, 'c', 0, kDotAbove},
    {0x010D, 'c', 0, kCaron},
    {0x010F, 'd', 0, kCaron},
    {0x0111, 'd', 0, kStroke},
    {0x0113, 'e', 0, kMacron},
    {0x0115, 'e', 0, kBreve},
    {0x0117, 'e', 0, kDotAbove},
    {0x0119, 'e', 0, kOgonek},
    {0x011B, 'e', 0, kCaron},
    {0x011D, 'g', 0, kCircumflex},
    {0x011F, 'g', 0, kBreve},
    {0x0121, 'g', 0, kDotAbove},
    {0x0123, 'g', 0, kCedilla},
    {0x0125, 'h', 0, kCircumflex},
    {0x0127, 'h', 0, kStroke},
    {0x0129, 'i', 0, kTilde},
    {0x012B, 'i', 0, kMacron},
    {0x012D, 'i', 0, kBreve},
    {0x012F, 'i', 0, kOgonek},
    {0x0133, 'i', 'j', kLigature},
    {0x0135, 'j', 0, kCircumflex},
    {0x0137, 'k', 0, kCedilla},
    {0x013A, 'l', 0, kAcute},
    {0x013C, 'l', 0, kCedilla},
    {0x013E, 'l', 0, kCaron},
    {0x0140, 'l', 0, kMiddleDot},
    {0x0142, 'l', 0, kStroke},
    {0x0144, 'n', 0, kAcute},
    {0x0146, 'n', 0, kCedilla},
    {0x0148, 'n', 0, kCaron},
    {0x014D, 'o', 0, kMacron},
    {0x014F, 'o', 0, kBreve},
    {0x0151, 'o', 0, kDoubleAcute},
    {0x0153, 'o', 'e', kLigature},
    {0x0155, 'r', 0, kAcute},
    {0x0157, 'r', 0, kCedilla},
    {0x0159, 'r', 0, kCaron},
    {0x015B, 's', 0, kAcute},
    {0x015D, 's', 0, kCircumflex},
    {0x015F, 's', 0, kCedilla},
    {0x0161, 's', 0, kCaron},
    {0x0163, 't', 0, kCedilla},
    {0x0165, 't', 0, kCaron},
    {0x0167, 't', 0, kStroke},
    {0x0169, 'u', 0, kTilde},
    {0x016B, 'u', 0, kMacron},
    {0x016D, 'u', 0, kBreve},
    {0x016F, 'u', 0, kRing},
    {0x0171, 'u', 0, kDoubleAcute},
    {0x0173, 'u', 0, kOgonek},
    {0x0175, 'w', 0, kCircumflex},
    {0x0177, 'y', 0, kCircumflex},
    {0x017A, 'z', 0, kAcute},
    {0x017C, 'z', 0, kDotAbove},
    {0x017E, 'z', 0, kCaron},
    {0x01CE, 'a', 0, kCaron},
    {0x01D0, 'i', 0, kCaron},
    {0x01D2, 'o', 0, kCaron},
    {0x01D4, 'u', 0, kCaron},
    {0x0219, 's', 0, kCommaBelow},
    {0x021B, 't', 0, kCommaBelow},
    {0x0390, 0x03B9, 0, kDiaeresisAcute},
    {0x03AC, 0x03B1, 0, kAcute},
    {0x03AD, 0x03B5, 0, kAcute},
    {0x03AE, 0x03B7, 0, kAcute},
    {0x03AF, 0x03B9, 0, kAcute},
    {0x03B0, 0x03C5, 0, kDiaeresisAcute},
    {0x03CA, 0x03B9, 0, kDiaeresis},
    {0x03CB, 0x03C5, 0, kDiaeresis},
    {0x03CC, 0x03BF, 0, kAcute},
    {0x03CD, 0x03C5, 0, kAcute},
    {0x03CE, 0x03C9, 0, kAcute},
    {0x0451, 0x0435, 0, kDiaeresis},
};

static_assert(std::is_sorted(std::begin(kBaseLetters), std::end(kBaseLetters),
                             [](const BaseLetters& a, const BaseLetters& b) {
                                 return a.letter < b.letter;
                             }));

constexpr char32_t kFirstCombiningMark = 0x0300;
constexpr char32_t kLastCombiningMark = 0x036F;

Accent CombiningAccent(char32_t mark) {
    switch (mark) {
        case 0x0300:
            return kGrave;
        case 0x0301:
            return kAcute;
        case 0x0302:
            return kCircumflex;
        case 0x0303:
            return kTilde;
        case 0x0304:
            return kMacron;
        case 0x0306:
            return kBreve;
        case 0x0307:
            return kDotAbove;
        case 0x0308:
            return kDiaeresis;
        case 0x030A:
            return kRing;
        case 0x030B:
            return kDoubleAcute;
        case 0x030C:
            return kCaron;
        case 0x0326:
            return kCommaBelow;
        case 0x0327:
            return kCedilla;
        case 0x0328:
            return kOgonek;
        default:
            return kOtherMark;
    }
}

char32_t FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char32_t>(c + ('a' - 'A')) : c;
}

// One step of the sort: a base letter (or any other character) and its accent.
struct SortElement {
    char32_t base = 0;
    Accent accent = kNone;
};

// Reads a text as the sort sees it: each character case-folded and split into its base letters
// and accent, a combining accent taken into the letter before it.
class SortElementReader {
  public:
    explicit SortElementReader(std::string_view text) : m_text(text) {}

    // False after the last element.
    bool Next(SortElement& element) {
        if (m_pending != 0) {
            element = SortElement{m_pending, m_pendingAccent};
            m_pending = 0;
            return true;
        }
        if (m_pos >= m_text.size()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(m_text[m_pos]);
        if (byte < 0x80) {
            ++m_pos;
            element = SortElement{FoldAscii(byte), kNone};
        } else {
            m_asciiOnly = false;
            element = Split(Utf8Text::Fold(Utf8Text::Next(m_text, m_pos)));
        }
        TakeCombiningAccents(element);
        return true;
    }

    bool AsciiOnly() const { return m_asciiOnly; }

  private:
    SortElement Split(char32_t folded) {
        const auto found = std::lower_bound(
            std::begin(kBaseLetters), std::end(kBaseLetters), folded,
            [](const BaseLetters& entry, char32_t letter) { return entry.letter < letter; });
        if (found == std::end(kBaseLetters) || found->letter != folded) {
            return SortElement{folded, kNone};
        }
        m_pending = found->second;
        m_pendingAccent = found->accent;
        return SortElement{found->first, found->accent};
    }

    // U+0300 to U+036F start with the byte 0xCC or 0xCD in UTF-8.
    void TakeCombiningAccents(SortElement& element) {
        while (m_pos + 1 < m_text.size() && (m_text[m_pos] == '\xCC' || m_text[m_pos] == '\xCD')) {
            std::size_t next = m_pos;
            const char32_t mark = Utf8Text::Next(m_text, next);
            if (mark < kFirstCombiningMark || mark > kLastCombiningMark) {
                return;
            }
            m_pos = next;
            m_asciiOnly = false;
            if (element.accent == kNone) {
                element.accent = CombiningAccent(mark);
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    char32_t m_pending = 0;  // the second base letter of the character read last
    Accent m_pendingAccent = kNone;
    bool m_asciiOnly = true;
};

// The last tie-break: the case-folded code points.
int CompareFolded(std::string_view left, std::string_view right) {
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        const char32_t lf = Utf8Text::Fold(Utf8Text::Next(left, l));
        const char32_t rf = Utf8Text::Fold(Utf8Text::Next(right, r));
        if (lf != rf) {
            return lf < rf ? -1 : 1;
        }
    }
    if (l < left.size()) {
        return 1;
    }
    return r < right.size() ? -1 : 0;
}

int CompareCallback(void*, int leftSize, const void* left, int rightSize, const void* right) {
    return AccessTextCollation::Compare(
        std::string_view(static_cast<const char*>(left), static_cast<std::size_t>(leftSize)),
        std::string_view(static_cast<const char*>(right), static_cast<std::size_t>(rightSize)));
}

}  // namespace

// The base letters decide; where they are all alike, the first accent that differs; where those
// are alike too, the folded code points (ASCII texts alike so far are equal).
int AccessTextCollation::Compare(std::string_view left, std::string_view right) {
    SortElementReader leftReader(left);
    SortElementReader rightReader(right);
    int accentOrder = 0;
    SortElement l;
    SortElement r;
    for (;;) {
        const bool moreLeft = leftReader.Next(l);
        const bool moreRight = rightReader.Next(r);
        if (!moreLeft || !moreRight) {
            if (moreLeft != moreRight) {
                return moreLeft ? 1 : -1;
            }
            break;
        }
        if (l.base != r.base) {
            return l.base < r.base ? -1 : 1;
        }
        if (accentOrder == 0 && l.accent != r.accent) {
            accentOrder = l.accent < r.accent ? -1 : 1;
        }
    }
    if (accentOrder != 0) {
        return accentOrder;
    }
    if (leftReader.AsciiOnly() && rightReader.AsciiOnly()) {
        return 0;
    }
    return CompareFolded(left, right);
}

void AccessTextCollation::Register(sqlite3* db) {
    sqlite3_create_collation_v2(db, kName, SQLITE_UTF8, nullptr, CompareCallback, nullptr);
}

}  // namespace quillmar::driver
