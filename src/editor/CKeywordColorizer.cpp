#include "editor/CKeywordColorizer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/FormatSink.h"
#include "platform/Utf8Sequence.h"

namespace {

// Action codes of the state tables.
enum Action : BYTE {
    kNone = 0,
    kOpenGraveText = 3,
    kCloseGraveText = 4,
    kOpenQuotedText = 5,
    kCloseQuotedText = 6,
    kOpenApostropheText = 7,
    kCloseApostropheText = 8,
    kSlash = 9,
    kLineFeed = 10,
    kStar = 11,
    kKeywordStart = 12,
    kDash = 13,
};

constexpr DWORD kDefaultMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET |
                               CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
constexpr BYTE kFixedPitchModern = 0x31;  // FIXED_PITCH | FF_MODERN
constexpr COLORREF kBuiltInKeywordColor = 0x00FF0000;

const char* const kBuiltInLists[] = {
    "__asm,else,main,struct,__assume,enum,__multiple_inheritance,switch,auto,__except,"
    "__single_inheritance,template,__based,explicit,__virtual_inheritance,this,bool,extern,"
    "mutable,thread,break,false,naked,throw,case,__fastcall,namespace,true,catch,__finally,new,"
    "try,__cdecl,float,noreturn,__try,char,for,operator,typedef,class,friend,private,typeid,const,"
    "goto,protected,typename,const_cast,if,public,union,continue,inline,register,unsigned,"
    "__declspec,__inline,reinterpret_cast,using,declaration,directive,default,int,return,uuid,"
    "delete,__int8,short,__uuidof,dllexport,__int16,signed,virtual,dllimport,__int32,sizeof,void,"
    "do,__int64,static,volatile,double,__leave,static_cast,wmain,dynamic_cast,long,__stdcall,"
    "while",
    "#define,#elif,#else,#endif,#error,#ifdef,#ifndef,#import,#include,#line,#pragma,#undef",
    "alloc_text,comment,init_seg1,optimize,auto_inline,component,inline_depth,pack,bss_seg,"
    "data_seg,inline_recursion,pointers_to_members1,check_stack,function,intrinsic,setlocale,"
    "code_seg,hdrstop,message,vtordisp1,const_seg,include_alias,once,warning",
};

bool IsRem(const char* word) {
    return std::strlen(word) == 3 && (word[0] | 0x20) == 'r' && (word[1] | 0x20) == 'e' &&
           (word[2] | 0x20) == 'm';
}

std::unique_ptr<BYTE[]> NewTable() {
    return std::make_unique<BYTE[]>(256);
}

// Turns byte indexes of the scanned text into the editor's positions: a character takes one
// position (two outside the Basic Multilingual Plane), a byte that is not UTF-8 one, and a
// CR LF pair one. Indexes must be asked for in ascending order (so never twice in one
// expression, whose order of evaluation is not fixed).
class PositionMap {
  public:
    PositionMap(const unsigned char* text, std::size_t size, long offset)
        : m_text(text), m_size(size), m_position(offset) {}

    long At(std::size_t index) {
        while (m_byte < index && m_byte < m_size) {
            // A stretch of ASCII other than CR: a position a byte.
            const std::size_t stretchEnd = std::min(index, m_size);
            std::size_t stretch = m_byte;
            // Eight bytes at a time while none is a CR or has its high bit set.
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
            constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
            constexpr std::uint64_t kCarriageReturns = 0x0D0D0D0D0D0D0D0DULL;
            while (stretch + 8 <= stretchEnd) {
                std::uint64_t word = 0;
                std::memcpy(&word, m_text + stretch, sizeof word);
                const std::uint64_t returns = word ^ kCarriageReturns;
                if (((word | ((returns - kOnes) & ~returns)) & kHighs) != 0) {
                    break;
                }
                stretch += 8;
            }
            while (stretch < stretchEnd && m_text[stretch] < 0x80 && m_text[stretch] != '\r') {
                ++stretch;
            }
            m_position += static_cast<long>(stretch - m_byte);
            m_byte = stretch;
            if (m_byte >= stretchEnd) {
                break;
            }
            unsigned char c = m_text[m_byte];
            if (c == '\r' && m_byte + 1 < m_size && m_text[m_byte + 1] == '\n') {
                ++m_byte;
                continue;
            }
            std::size_t length =
                c < 0x80 ? 1 : Utf8Sequence::Length(m_text + m_byte, m_size - m_byte);
            m_position += length == 4 ? 2 : 1;
            m_byte += length == 0 ? 1 : length;
        }
        // Past the end of the text every index is one position.
        return m_position + static_cast<long>(index > m_size ? index - m_size : 0);
    }

  private:
    const unsigned char* m_text;
    std::size_t m_size;
    std::size_t m_byte = 0;
    long m_position;
};

}  // namespace

CKeywordColorizer::CKeywordColorizer() {
    m_defaultFormat.cbSize = sizeof(CHARFORMAT);
    m_defaultFormat.dwMask = kDefaultMask;
    m_defaultFormat.dwEffects = 0;
    m_defaultFormat.yHeight = 200;
    m_defaultFormat.yOffset = 0;
    m_defaultFormat.crTextColor = 0x00000000;
    m_defaultFormat.bCharSet = 0;
    m_defaultFormat.bPitchAndFamily = kFixedPitchModern;
    std::strcpy(m_defaultFormat.szFaceName, "Courier New Cyr");
    m_commentFormat = m_defaultFormat;
    m_stringFormat = m_defaultFormat;
    SetCommentColor(0x0000AA00);
    SetStringColor(0x00C80037);

    m_pNormalTable = NewTable();
    m_pQuotedTable = NewTable();
    m_pApostropheTable = NewTable();
    m_pLineCommentTable = NewTable();
    m_pBlockCommentTable = NewTable();
    m_pDelimiterTable = NewTable();
    m_pNormalTable['`'] = kOpenGraveText;
    m_pNormalTable['"'] = kOpenQuotedText;
    m_pNormalTable['\''] = kOpenApostropheText;
    m_pNormalTable['/'] = kSlash;
    m_pNormalTable['-'] = kDash;
    m_pQuotedTable['`'] = kCloseGraveText;
    m_pQuotedTable['"'] = kCloseQuotedText;
    m_pApostropheTable['\''] = kCloseApostropheText;
    m_pLineCommentTable['\n'] = kLineFeed;
    m_pBlockCommentTable['*'] = kStar;
    for (unsigned char c : {'\0', '\t', '\n', '\r', ' ', '(', ')', '*', ';', '[', ']', '{', '}'}) {
        m_pDelimiterTable[c] = 1;
    }

    for (const char* list : kBuiltInLists) {
        AddKeywordList(list, kBuiltInKeywordColor, 0);
    }
}

CKeywordColorizer::~CKeywordColorizer() = default;

void CKeywordColorizer::AddKeywordList(const char* list, COLORREF color, int group) {
    if (list == nullptr) {
        return;
    }
    CHARFORMAT format = m_defaultFormat;
    format.crTextColor = color;
    std::string buffer(list);
    std::size_t start = 0;
    while (start < buffer.size()) {
        std::size_t comma = buffer.find(',', start);
        if (comma == std::string::npos) {
            comma = buffer.size();
        }
        if (comma > start) {
            std::string item = buffer.substr(start, comma - start);
            if (IsRem(item.c_str())) {
                m_pApostropheTable['\n'] = kLineFeed;
            }
            InsertKeyword(item.c_str(), format, group);
        }
        start = comma + 1;
    }
}

void CKeywordColorizer::InsertKeyword(const char* word, const CHARFORMAT& format, int group) {
    KeywordEntry entry;
    entry.text = word;
    entry.length = static_cast<int>(entry.text.size());
    entry.format = format;
    entry.group = group;
    m_pNormalTable[static_cast<unsigned char>(word[0])] = kKeywordStart;
    auto place = std::lower_bound(
        m_keywords.begin(), m_keywords.end(), entry.text,
        [](const KeywordEntry& listed, const std::string& text) { return listed.text < text; });
    if (place != m_keywords.end() && place->text == entry.text) {
        *place = std::move(entry);
    } else {
        m_keywords.insert(place, std::move(entry));
    }
    m_candidatesValid = false;
}

void CKeywordColorizer::RemoveAllKeywords() {
    for (const KeywordEntry& entry : m_keywords) {
        m_pNormalTable[static_cast<unsigned char>(entry.text.c_str()[0])] = kNone;
        if (IsRem(entry.text.c_str())) {
            m_pApostropheTable['\n'] = kNone;
        }
    }
    m_keywords.clear();
    m_candidatesValid = false;
}

void CKeywordColorizer::SetCommentColor(COLORREF color) {
    m_commentFormat.dwMask = CFM_COLOR;
    m_commentFormat.crTextColor = color;
}

void CKeywordColorizer::SetStringColor(COLORREF color) {
    m_stringFormat.dwMask = CFM_COLOR;
    m_stringFormat.crTextColor = color;
}

void CKeywordColorizer::SetGroupFormat(int group, const CHARFORMAT& format) {
    for (KeywordEntry& entry : m_keywords) {
        if (entry.group == group) {
            entry.format = format;
        }
    }
}

void CKeywordColorizer::GetGroupFormat(int group, CHARFORMAT& format) const {
    for (const KeywordEntry& entry : m_keywords) {
        if (entry.group == group) {
            format = entry.format;
            return;
        }
    }
    format = m_defaultFormat;
}

void CKeywordColorizer::IndexCandidates() {
    for (std::vector<Candidate>& candidates : m_candidates) {
        candidates.clear();
    }
    m_longest = 0;
    for (std::size_t k = 0; k < m_keywords.size(); ++k) {
        const std::string& text = m_keywords[k].text;
        if (text.empty()) {
            continue;
        }
        const bool holdsDelimiter = std::any_of(text.begin() + 1, text.end(), [&](char c) {
            return m_pDelimiterTable[static_cast<unsigned char>(c)] != 0;
        });
        m_candidates[static_cast<unsigned char>(text[0])].push_back(
            {text.size(), static_cast<int>(k), holdsDelimiter});
        m_longest = std::max(m_longest, text.size());
    }
    m_candidatesValid = true;
}

int CKeywordColorizer::MatchKeyword(const unsigned char* text, std::size_t size,
                                    std::size_t index) {
    // The start of the text counts as a delimiter; the terminating NUL is one.
    if (index > 0 && m_pDelimiterTable[text[index - 1]] == 0) {
        return -1;
    }
    if (!m_candidatesValid) {
        IndexCandidates();
    }
    const std::vector<Candidate>& candidates = m_candidates[text[index]];
    if (candidates.empty()) {
        return -1;
    }
    // The word's length, to the first delimiter after its first byte; a word longer than every
    // keyword counts as long as the longest.
    const std::size_t limit = std::min(size - index, m_longest);
    std::size_t word = 1;
    while (word < limit && m_pDelimiterTable[text[index + word]] == 0) {
        ++word;
    }
    for (const Candidate& candidate : candidates) {
        const std::size_t length = candidate.length;
        if ((candidate.holdsDelimiter ? length <= word : length != word) || length > size - index ||
            m_pDelimiterTable[text[index + length]] == 0) {
            continue;
        }
        if (std::memcmp(m_keywords[static_cast<std::size_t>(candidate.keyword)].text.data(),
                        text + index, length) == 0) {
            return candidate.keyword;
        }
    }
    return -1;
}

namespace {

// The most bytes a state may act on for the scan to look for them sixteen bytes at a time.
constexpr std::size_t kFewActing = 8;

// The first index in [from, to) whose byte is one of the `count` acting bytes (count at most
// kFewActing), or `to`.
std::size_t FindActing(const unsigned char* bytes, std::size_t from, std::size_t to,
                       const std::array<unsigned char, kFewActing>& acting, std::size_t count) {
    std::size_t i = from;
#if defined(__SSE2__)
    __m128i wanted[kFewActing];
    for (std::size_t k = 0; k < count; ++k) {
        wanted[k] = _mm_set1_epi8(static_cast<char>(acting[k]));
    }
    constexpr std::size_t kBlock = 16;
    for (; i + kBlock <= to; i += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m128i any = _mm_setzero_si128();
        for (std::size_t k = 0; k < count; ++k) {
            any = _mm_or_si128(any, _mm_cmpeq_epi8(block, wanted[k]));
        }
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(any));
        if (hits != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
#endif
    for (; i < to; ++i) {
        for (std::size_t k = 0; k < count; ++k) {
            if (bytes[i] == acting[k]) {
                return i;
            }
        }
    }
    return to;
}

}  // namespace

void CKeywordColorizer::Scan(const unsigned char* bytes, std::size_t size,
                             const ConstructFound& found) {
    ScanFrom(bytes, size, ScanPoint{}, size, found, {});
}

CKeywordColorizer::ScanPoint CKeywordColorizer::ScanFrom(
    const unsigned char* bytes, std::size_t size, ScanPoint point, std::size_t checkFrom,
    const ConstructFound& found, const std::function<bool(const ScanPoint&)>& stop) {
    const BYTE* const tables[] = {m_pNormalTable.get(), m_pQuotedTable.get(),
                                  m_pApostropheTable.get(), m_pLineCommentTable.get(),
                                  m_pBlockCommentTable.get()};
    constexpr std::size_t kModes = std::size(tables);
    // The bytes that do something in each state; the scan passes over the others in bulk, with
    // memchr where a state has one such byte (kOnlyNone when it has none or several), comparing
    // sixteen bytes at a time with each where it has a few, by table otherwise.
    constexpr int kOnlyNone = -1;
    std::array<std::array<bool, 256>, kModes> acts{};
    std::array<int, kModes> onlyActing{};
    std::array<std::array<unsigned char, kFewActing>, kModes> fewActing{};
    std::array<std::size_t, kModes> actingCount{};
    for (std::size_t m = 0; m < kModes; ++m) {
        std::size_t count = 0;
        for (int c = 0; c < 256; ++c) {
            const BYTE action = tables[m][c];
            acts[m][static_cast<std::size_t>(c)] =
                action != kNone && (action != kKeywordStart || m_matchKeywords);
            if (acts[m][static_cast<std::size_t>(c)]) {
                if (count < kFewActing) {
                    fewActing[m][count] = static_cast<unsigned char>(c);
                }
                ++count;
                onlyActing[m] = c;
            }
        }
        actingCount[m] = count;
        if (count != 1) {
            onlyActing[m] = kOnlyNone;
        }
    }
    // In normal text a keyword's first byte does something only where a keyword may start: at
    // the start of the text or after a delimiter. The bytes inside words are passed over in bulk.
    const BYTE* const normal = m_pNormalTable.get();
    const BYTE* const delimiters = m_pDelimiterTable.get();
    std::array<bool, 256> actsInWords{};
    for (std::size_t c = 0; c < 256; ++c) {
        actsInWords[c] = acts[0][c] && normal[c] != kKeywordStart;
    }
    const bool wordsApart = m_matchKeywords;
    auto mode = point.mode;
    std::size_t start = point.start;
    std::size_t i = point.index;
    auto enter = [&](ScanMode next, std::size_t from) {
        mode = next;
        start = from;
    };
    auto leave = [&] { mode = ScanMode::normal; };
    while (i < size) {
        // Bytes before `checkFrom` that do nothing in this state are passed over together.
        const std::size_t skipEnd = std::min(size, checkFrom);
        const auto m = static_cast<std::size_t>(mode);
        if (i < skipEnd) {
            if (onlyActing[m] != kOnlyNone) {
                const void* next = std::memchr(bytes + i, onlyActing[m], skipEnd - i);
                i = next != nullptr
                        ? static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes)
                        : skipEnd;
            } else if (mode == ScanMode::normal && wordsApart) {
                const bool* act = actsInWords.data();
                while (i < skipEnd) {
                    const unsigned char c = bytes[i];
                    if (act[c] ||
                        (normal[c] == kKeywordStart && (i == 0 || delimiters[bytes[i - 1]] != 0))) {
                        break;
                    }
                    ++i;
                }
            } else if (actingCount[m] <= kFewActing) {
                i = FindActing(bytes, i, skipEnd, fewActing[m], actingCount[m]);
            } else {
                const bool* act = acts[m].data();
                while (i < skipEnd && !act[bytes[i]]) {
                    ++i;
                }
            }
            if (i >= size) {
                break;
            }
        }
        if (i >= checkFrom && stop(ScanPoint{mode, i, start})) {
            return ScanPoint{mode, i, start};
        }
        switch (tables[m][bytes[i]]) {
            case kOpenGraveText:
            case kOpenQuotedText:
                enter(ScanMode::quoted, i);
                break;
            case kOpenApostropheText:
                enter(ScanMode::apostrophe, i);
                break;
            case kSlash:
                if (bytes[i + 1] == '/') {
                    enter(ScanMode::lineComment, i);
                    ++i;
                } else if (bytes[i + 1] == '*') {
                    enter(ScanMode::blockComment, i);
                    ++i;
                }
                break;
            case kDash:
                if (bytes[i + 1] == '-') {
                    enter(ScanMode::lineComment, i);
                    ++i;
                }
                break;
            case kCloseGraveText:
            case kCloseQuotedText:
                leave();
                found(Construct::quoted, start, i + 1, -1);
                break;
            case kCloseApostropheText:
                // An apostrophe after a backslash and before another apostrophe is escaped.
                if (!(i > 0 && bytes[i - 1] == '\\' && bytes[i + 1] == '\'')) {
                    leave();
                    found(Construct::quoted, start, i + 1, -1);
                }
                break;
            case kLineFeed:
                // A backslash at the end of the line (before its CR LF) continues the comment.
                if (!(i >= 2 && bytes[i - 2] == '\\')) {
                    leave();
                    found(Construct::comment, start, i + 1, -1);
                }
                break;
            case kStar:
                if (bytes[i + 1] == '/') {
                    ++i;
                    leave();
                    found(Construct::comment, start, i + 1, -1);
                }
                break;
            case kKeywordStart: {
                if (!m_matchKeywords) {
                    break;
                }
                int k = MatchKeyword(bytes, size, i);
                if (k < 0) {
                    break;
                }
                const KeywordEntry& entry = m_keywords[static_cast<std::size_t>(k)];
                if (IsRem(entry.text.c_str())) {
                    // The comment starts at the word's first letter; the word itself is scanned
                    // as part of it.
                    enter(ScanMode::lineComment, i);
                    break;
                }
                const auto length = static_cast<std::size_t>(entry.length);
                found(Construct::keyword, i, i + length, k);
                i += length;
                break;
            }
            default:
                break;
        }
        // After a keyword this passes over the delimiter that follows it unexamined.
        ++i;
    }

    // An open construct runs to one past the scanned text.
    if (mode == ScanMode::quoted || mode == ScanMode::apostrophe) {
        found(Construct::quoted, start, size + 1, -1);
    } else if (mode == ScanMode::lineComment || mode == ScanMode::blockComment) {
        found(Construct::comment, start, size + 1, -1);
    }
    return ScanPoint{ScanMode::normal, size, size};
}

const CHARFORMAT& CKeywordColorizer::FormatOf(Construct construct, int keyword) const {
    return construct == Construct::keyword  ? m_keywords[static_cast<std::size_t>(keyword)].format
           : construct == Construct::quoted ? m_stringFormat
                                            : m_commentFormat;
}

std::size_t CKeywordColorizer::LookAhead() const {
    std::size_t longest = 2;
    for (const KeywordEntry& entry : m_keywords) {
        longest = std::max(longest, static_cast<std::size_t>(entry.length) + 1);
    }
    return longest;
}

bool CKeywordColorizer::ColorizeText(const char* text, FormatSink& sink, long offset) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t size = std::strlen(text);
    PositionMap positions(bytes, size, offset);
    bool linesApart = true;
    Scan(bytes, size, [&](Construct construct, std::size_t from, std::size_t to, int keyword) {
        const CHARFORMAT& format = FormatOf(construct, keyword);
        const long first = positions.At(from);
        const long end = positions.At(to);
        sink.ApplyFormat(first, end - first, format);
        // A line comment ends with its line break; one still open at the end has no last byte.
        const std::size_t inside = to <= size ? to - 1 - from : size - from;
        if (linesApart && construct != Construct::keyword &&
            std::memchr(bytes + from, '\n', inside) != nullptr) {
            linesApart = false;
        }
    });
    return linesApart;
}

void CKeywordColorizer::ScanQuotesAndComments(const unsigned char* bytes, std::size_t size,
                                              const ConstructFound& found) {
    // A keyword changes what the scan finds when it starts a comment or holds a byte that would
    // start or end a construct (the scan passes over a keyword's bytes and the delimiter after
    // it); otherwise it only colours.
    const bool keywordsMatter =
        std::any_of(m_keywords.begin(), m_keywords.end(), [](const KeywordEntry& entry) {
            return IsRem(entry.text.c_str()) ||
                   entry.text.find_first_of("`\"'/-*\n") != std::string::npos;
        });
    m_matchKeywords = keywordsMatter;
    struct Restore {
        bool& flag;
        ~Restore() { flag = true; }
    } restore{m_matchKeywords};
    Scan(bytes, size, found);
}

std::string CKeywordColorizer::WithoutComments(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t copied = 0;
    ScanQuotesAndComments(reinterpret_cast<const unsigned char*>(text.c_str()), text.size(),
                          [&](Construct construct, std::size_t from, std::size_t to, int) {
                              if (construct != Construct::comment) {
                                  return;
                              }
                              to = std::min(to, text.size());
                              kept.append(text, copied, from - copied);
                              // A blank keeps the words on either side apart; the comment's line
                              // breaks stay, so that a line comment still ends its line.
                              kept += ' ';
                              for (std::size_t i = from; i < to; ++i) {
                                  if (text[i] == '\r' || text[i] == '\n') {
                                      kept += text[i];
                                  }
                              }
                              copied = to;
                          });
    kept.append(text, copied, std::string::npos);
    return kept;
}

bool CKeywordColorizer::EndsInsideQuoteOrComment(const std::string& text) {
    bool open = false;
    Scan(reinterpret_cast<const unsigned char*>(text.c_str()), text.size(),
         [&](Construct construct, std::size_t, std::size_t to, int) {
             open = construct != Construct::keyword && to > text.size();
         });
    return open;
}
