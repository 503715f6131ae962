#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/RichEditTypes.h"
#include "platform/WinTypes.h"

class FormatSink;

// One keyword of the colorizer.
struct KeywordEntry {
    std::string text;
    int length = 0;
    CHARFORMAT format;
    int group = 0;
};

// Colours SQL text: quoted texts, line and block comments, and keywords
// from comma-separated lists, each keyword with its own format and group number.
//
// The scan is driven by five tables of action codes indexed by byte, one for each state (normal
// text, a text quoted with a grave accent or quotation mark, an apostrophe text, a line comment, a
// block comment); a sixth table marks the characters that may stand next to a keyword. The text
// is UTF-8 and is scanned byte by byte; formats go to a sink at the character positions of the
// editor's text. CRichEditColorizer applies them to a rich edit control.
class CKeywordColorizer {
  public:
    // Builds the default, comment and string formats and the tables, then adds the built-in
    // keyword lists.
    CKeywordColorizer();
    virtual ~CKeywordColorizer();
    CKeywordColorizer(const CKeywordColorizer&) = delete;
    CKeywordColorizer& operator=(const CKeywordColorizer&) = delete;

    // Adds every item of the comma-separated list (empty items skipped, items not trimmed) with
    // the default format in the colour. An item spelled "rem" in any case starts line comments.
    void AddKeywordList(const char* list, COLORREF color, int group);
    // Inserts the word in byte order; an equal word already listed is replaced.
    void InsertKeyword(const char* word, const CHARFORMAT& format, int group);
    // Empties the list. Characters whose codes keywords had replaced keep no code at all.
    void RemoveAllKeywords();

    // The comment or string format becomes colour-only with this colour.
    void SetCommentColor(COLORREF color);
    void SetStringColor(COLORREF color);
    // Every keyword of the group gets the format.
    void SetGroupFormat(int group, const CHARFORMAT& format);
    // The format of the group's first keyword in list order, or the default format.
    void GetGroupFormat(int group, CHARFORMAT& format) const;

    // The format a range has before its constructs are coloured.
    const CHARFORMAT& DefaultFormat() const { return m_defaultFormat; }
    // Sends the sink the format of each construct of `text` (NUL-terminated), whose first
    // character stands at position `offset`; one still open at the end runs one position past it.
    // Answers whether every line of the text starts outside every construct (no quoted text or
    // comment holds a line break before its last character): each line is then coloured as it
    // would be alone.
    bool ColorizeText(const char* text, FormatSink& sink, long offset);

    // The text without the comments the colouring shows (each becomes one blank followed by the
    // line breaks it held); quoted texts are kept whole.
    std::string WithoutComments(const std::string& text);
    // Whether a quoted text or a comment is still open at the end of the text.
    bool EndsInsideQuoteOrComment(const std::string& text);

    enum class Construct { keyword, quoted, comment };
    // A construct found by a scan: its kind, its first byte, the byte after it (one past the text
    // for a construct still open at the end) and, for a keyword, its index in the list.
    using ConstructFound = std::function<void(Construct, std::size_t, std::size_t, int)>;
    // Where a scan stands before it looks at a byte: the construct it is inside and the byte that
    // construct began at.
    enum class ScanMode { normal, quoted, apostrophe, lineComment, blockComment };
    struct ScanPoint {
        ScanMode mode = ScanMode::normal;
        std::size_t index = 0;
        std::size_t start = 0;
    };
    // Goes on with a scan of the text from `point`, as Scan would find the constructs after it;
    // before each byte from `checkFrom` on, stops where `stop` answers true. Answers where it
    // stopped; its index is `size` when it ran to the end (and reported a construct left open).
    ScanPoint ScanFrom(const unsigned char* bytes, std::size_t size, ScanPoint point,
                       std::size_t checkFrom, const ConstructFound& found,
                       const std::function<bool(const ScanPoint&)>& stop);
    // The format ColorizeText gives a construct.
    const CHARFORMAT& FormatOf(Construct construct, int keyword) const;
    // How many bytes past its first one a scan may look at: the longest keyword and its delimiter.
    std::size_t LookAhead() const;

  private:
    // Finds the constructs of the text in order: quoted texts, comments and keywords.
    void Scan(const unsigned char* bytes, std::size_t size, const ConstructFound& found);
    // Scan of the quoted texts and comments alone, which passes over words unexamined when no
    // keyword can start or hide one.
    void ScanQuotesAndComments(const unsigned char* bytes, std::size_t size,
                               const ConstructFound& found);
    // Index of the first keyword that matches at `index`, or -1.
    int MatchKeyword(const unsigned char* text, std::size_t size, std::size_t index);
    void IndexCandidates();

    std::unique_ptr<BYTE[]> m_pNormalTable;
    std::unique_ptr<BYTE[]> m_pQuotedTable;
    std::unique_ptr<BYTE[]> m_pApostropheTable;
    std::unique_ptr<BYTE[]> m_pLineCommentTable;
    std::unique_ptr<BYTE[]> m_pBlockCommentTable;
    std::unique_ptr<BYTE[]> m_pDelimiterTable;
    // The keywords in ascending byte order, no two equal; the list is searched in this order.
    std::vector<KeywordEntry> m_keywords;
    CHARFORMAT m_commentFormat;
    CHARFORMAT m_stringFormat;
    CHARFORMAT m_defaultFormat;

    // The keywords of each first byte in list order, so that a match is looked for only among
    // them, and first among those as long as the word: a keyword that holds no delimiter after
    // its first byte matches only a word of its length, one that holds one only a shorter word.
    struct Candidate {
        std::size_t length;
        int keyword;
        bool holdsDelimiter;
    };
    std::array<std::vector<Candidate>, 256> m_candidates;
    std::size_t m_longest = 0;
    bool m_candidatesValid = false;
    // Off while a scan looks for quoted texts and comments alone.
    bool m_matchKeywords = true;
};
