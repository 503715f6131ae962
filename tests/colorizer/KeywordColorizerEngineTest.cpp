#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "editor/CKeywordColorizer.h"
#include "editor/FormatSink.h"
#include "tests/colorizer/ColorizerCases.h"

namespace {

using namespace colorizer_cases;

// Keeps every format it is given, in order.
class RecordingSink final : public FormatSink {
  public:
    struct Applied {
        long offset;
        long length;
        COLORREF color;
        bool bold;
        bool operator==(const Applied&) const = default;
    };

    void ApplyFormat(long offset, long length, const CHARFORMAT& format) override {
        applied.push_back({offset, length, format.crTextColor, (format.dwEffects & CFE_BOLD) != 0});
    }

    // One letter per position of a text of `length` positions, as the control would show the
    // formats over a text in the default format: '.' where none fell, a format's letter (lower
    // case when bold) where the last one that covers the position fell.
    std::string Letters(long length, const std::map<COLORREF, char>& letters) const {
        std::string shown(static_cast<std::size_t>(length), '.');
        for (const Applied& format : applied) {
            auto found = letters.find(format.color);
            char letter = found != letters.end() ? found->second : '?';
            if (format.bold) {
                letter = static_cast<char>(letter + 32);
            }
            for (long i = format.offset; i < format.offset + format.length && i < length; ++i) {
                shown[static_cast<std::size_t>(i)] = letter;
            }
        }
        return shown;
    }

    std::vector<Applied> applied;
};

TEST(KeywordColorizer, ColoursEveryConstructOfAWholeTextAsTheTableSays) {
    const std::map<COLORREF, char> letters = {
        {kBlue, 'K'}, {kDarkBlue, 'P'}, {kSteelBlue, 'D'}, {kGrey, 'C'}, {kOchre, 'S'}};
    int wholeTexts = 0;
    for (const Case& c : kCases) {
        // Ranges are the control's to cut: they are shown in its own tests.
        if (c.start != 0 || c.end != -1) {
            continue;
        }
        ++wholeTexts;
        CKeywordColorizer colorizer;
        Configure(colorizer, c.steps);
        RecordingSink sink;
        colorizer.ColorizeText(c.text, sink, 0);
        EXPECT_EQ(sink.Letters(static_cast<long>(std::strlen(c.expected)), letters), c.expected)
            << c.name;
    }
    EXPECT_GT(wholeTexts, 30);
}

// The formats themselves: in the order found, at the positions of the editor's text from the
// offset given, an open construct one position past the text.
TEST(KeywordColorizer, SendsEachConstructOnceInOrderFromTheOffset) {
    CKeywordColorizer colorizer;
    Configure(colorizer, {{"select"}, {"from", kDarkBlue, 2}});
    struct Sent {
        const char* text;
        long offset;
        std::vector<RecordingSink::Applied> applied;
    } cases[] = {
        {"select x from 'y",
         0,
         {{0, 6, kBlue, false}, {9, 4, kDarkBlue, true}, {14, 3, kOchre, false}}},
        {"select x from 'y",
         100,
         {{100, 6, kBlue, false}, {109, 4, kDarkBlue, true}, {114, 3, kOchre, false}}},
        {"-- a\r\nselect", 7, {{7, 5, kGrey, false}, {12, 6, kBlue, false}}},
        {"\xc3\xa9\xf0\x9f\x98\x80 /* x", 0, {{4, 5, kGrey, false}}},
        {"selects", 0, {}},
        {"", 3, {}},
    };
    for (const Sent& c : cases) {
        RecordingSink sink;
        colorizer.ColorizeText(c.text, sink, c.offset);
        EXPECT_EQ(sink.applied, c.applied) << c.text;
    }
}

TEST(KeywordColorizer, GroupFormatsAndTheDefaultFormat) {
    CKeywordColorizer colorizer;
    CHARFORMAT format;
    colorizer.GetGroupFormat(0, format);
    EXPECT_EQ(format.crTextColor, 0x00FF0000u);
    EXPECT_EQ(format.dwMask, 0xF800000Fu);

    colorizer.RemoveAllKeywords();
    colorizer.GetGroupFormat(0, format);
    EXPECT_EQ(format.cbSize, 60u);
    EXPECT_EQ(format.dwMask, 0xF800000Fu);
    EXPECT_EQ(format.dwEffects, 0u);
    EXPECT_EQ(format.yHeight, 200);
    EXPECT_EQ(format.yOffset, 0);
    EXPECT_EQ(format.crTextColor, 0u);
    EXPECT_EQ(format.bCharSet, 0);
    EXPECT_EQ(format.bPitchAndFamily, 0x31);
    EXPECT_STREQ(format.szFaceName, "Courier New Cyr");

    colorizer.AddKeywordList("select,insert", 0x00985205, 2);
    colorizer.AddKeywordList("from", 0x00FF0000, 0);
    colorizer.GetGroupFormat(2, format);
    EXPECT_EQ(format.crTextColor, 0x00985205u);
    format.dwMask = CFM_COLOR | CFM_BOLD;
    format.dwEffects = CFE_BOLD;
    colorizer.SetGroupFormat(2, format);
    CHARFORMAT read;
    colorizer.GetGroupFormat(2, read);
    EXPECT_EQ(read.dwMask, CFM_COLOR | CFM_BOLD);
    colorizer.GetGroupFormat(0, read);
    EXPECT_EQ(read.dwMask, 0xF800000Fu);
    // A group nobody has answers the default format.
    colorizer.GetGroupFormat(7, read);
    EXPECT_EQ(read.crTextColor, 0u);
    EXPECT_EQ(read.dwMask, 0xF800000Fu);
}

// Run sends the text without what the colouring shows as comments; quoted texts stay whole.
TEST(KeywordColorizer, TheTextWithoutItsCommentsAndWhetherOneIsStillOpen) {
    CKeywordColorizer colorizer;
    colorizer.AddKeywordList("REM", 0, 0);
    struct Stripped {
        const char* text;
        const char* kept;
        bool open;
    } cases[] = {
        {"select 1", "select 1", false},
        {"/* c */select 1", " select 1", false},
        {"select 1 -- x\r\nfrom t", "select 1  \r\nfrom t", false},
        {"select 1 // x\nfrom t", "select 1  \nfrom t", false},
        {"select/* a\r\nb */1", "select \r\n1", false},
        {"select '/* no */ -- no' // yes", "select '/* no */ -- no'  ", true},
        {"REM all of it\r\nselect", " \r\nselect", false},
        {"select 5-1", "select 5-1", false},
        {"select 'open", "select 'open", true},
        {"select /* open", "select  ", true},
        {"select -- open", "select  ", true},
        {"select 'closed'", "select 'closed'", false},
    };
    for (const Stripped& c : cases) {
        EXPECT_EQ(colorizer.WithoutComments(c.text), c.kept) << c.text;
        EXPECT_EQ(colorizer.EndsInsideQuoteOrComment(c.text), c.open) << c.text;
    }
}

// Keywords that hold a byte which starts or ends a construct hide it, as the colouring does; the
// stripping agrees whether or not the keywords shape the scan.
TEST(KeywordColorizer, KeywordsHideWhatTheyHoldFromTheStripping) {
    struct Stripped {
        const char* keywords;
        const char* text;
        const char* kept;
    } cases[] = {
        {"select", "select -- c\r\nfrom", "select  \r\nfrom"},
        {"select", "select 'it -- s' /* c */", "select 'it -- s'  "},
        {"a--b", "a--b x -- c", "a--b x  "},
        {"a--b", "ba--b x", "ba "},
        {"it's", "it's -- c", "it's  "},
        {"it's", "its -- c' x", "its  "},
        {"x/*", "x/* y", "x/* y"},
        {"x/*", "ax/* y", "ax "},
        {"rem", "rem c\r\nselect", " \r\nselect"},
    };
    for (const Stripped& c : cases) {
        CKeywordColorizer colorizer;
        colorizer.RemoveAllKeywords();
        colorizer.AddKeywordList(c.keywords, kBlue, 0);
        EXPECT_EQ(colorizer.WithoutComments(c.text), c.kept) << c.keywords << ": " << c.text;
    }
}

// The stripping finds each construct's bounds as the colouring does on texts where constructs
// hold, open or nearly open one another.
TEST(KeywordColorizer, StrippingKeepsTheBoundsOfNestedAndOpenConstructs) {
    struct Stripped {
        const char* keywords;  // a list added to the built-in one, or nullptr
        const char* text;
        const char* kept;
    } cases[] = {
        {nullptr, "a /* 'x */ b", "a   b"},
        {nullptr, "a -- \"x\r\nb", "a  \r\nb"},
        {nullptr, "'a -- b' /* c */", "'a -- b'  "},
        {nullptr, "\"x /* y\" z", "\"x /* y\" z"},
        // A quotation mark closes a text a grave accent opened; the accent then opens another.
        {nullptr, "`a \"b` -- c", "`a \"b` -- c"},
        {nullptr, "'it\\'' -- x", "'it\\''  "},
        {nullptr, "'a\nb' -- c\nd", "'a\nb'  \nd"},
        {nullptr, "-- a \\\r\nb\r\nc", " \r\n\r\nc"},
        {nullptr, "a -- b\r\nc -- d\r\n", "a  \r\nc  \r\n"},
        {nullptr, "/**/x", " x"},
        {nullptr, "/*/ x */y", " y"},
        {nullptr, "a /* b * / c", "a  "},
        {nullptr, "a */ b - c / d", "a */ b - c / d"},
        {nullptr, "a -", "a -"},
        {nullptr, "a /", "a /"},
        {nullptr, "a ---b\n", "a  \n"},
        {nullptr, "x'//'y//z", "x'//'y "},
        // With REM listed a line break also ends an apostrophe text, as a comment.
        {"REM", "'a\nb -- c", " \nb  "},
        {"REM", "x REM y\nREM", "x  \n "},
        {"x'", "x' -- 'y", "x'  "},
        {"a-", "a--b", "a "},
    };
    for (const Stripped& c : cases) {
        CKeywordColorizer colorizer;
        colorizer.AddKeywordList(c.keywords, kBlue, 0);
        EXPECT_EQ(colorizer.WithoutComments(c.text), c.kept)
            << (c.keywords != nullptr ? c.keywords : "") << ": " << c.text;
    }
}

// The scan passes over runs of bytes that do nothing in bulk (inside words, quoted texts and
// comments); examining every byte instead must find the same constructs at the same bounds, for
// texts where constructs nest, stay open, or meet keywords at their edges.
TEST(KeywordColorizer, BulkScanFindsWhatAByteByByteScanFinds) {
    using Found = std::tuple<CKeywordColorizer::Construct, std::size_t, std::size_t, int>;
    auto scan = [](CKeywordColorizer& colorizer, const std::string& text, bool everyByte) {
        std::vector<Found> found;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
        colorizer.ScanFrom(
            bytes, text.size(), {}, everyByte ? 0 : text.size(),
            [&](CKeywordColorizer::Construct construct, std::size_t from, std::size_t to,
                int keyword) { found.emplace_back(construct, from, to, keyword); },
            [](const CKeywordColorizer::ScanPoint&) { return false; });
        return found;
    };
    const char* const lists[] = {
        "select,from,order by,(b,a",
        "REM,select,x'",
        "a--b,it's,x/*,/x,'y",
        "ВЫБРАТЬ,из,é,select",
    };
    const char* const texts[] = {
        "select from",
        "xselect selectx select(from)select;from",
        "(b a(b x (b a a\r\na",
        "order by order  by orderby",
        "'select' \"from\" `a\"b` 'it\\'' x",
        "'open select\r\nfrom",
        "\"open /* select",
        "/* a 'b */ select /*/ x */ from /**/select",
        "-- select\r\nselect // from\\\r\nfrom\r\n",
        "REM x\r\n'rem\r\nselect REMx",
        "x' 'y' ax' x'y",
        "a--b ba--b it's its -- c' x/*y ax/* /x //x",
        "ВЫБРАТЬ изВЫБРАТЬ из(é) éselect select\xff \xffselect",
        "😀select 😀 select\tfrom\r\n",
        "select",
        "",
    };
    // Pieces the random texts are made of: delimiters, keywords, their neighbours and the bytes
    // that open and close constructs.
    const char* const pieces[] = {"select", "from", "a",    "(b",      "x'",   "'",  "\"",
                                  "`",      "/",    "*",    "-",       "\r\n", "\n", " ",
                                  "(",      ";",    "\\",   "é",       "из",   "q",  "REM",
                                  "rem",    "it's", "\xff", "order by"};
    std::mt19937 random(7);
    std::vector<std::string> inputs(std::begin(texts), std::end(texts));
    for (int n = 0; n < 400; ++n) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(1, 24)(random);
        for (int k = 0; k < count; ++k) {
            text += pieces[std::uniform_int_distribution<std::size_t>(
                0, std::size(pieces) - 1)(random)];
        }
        inputs.push_back(text);
    }
    for (const char* list : lists) {
        CKeywordColorizer colorizer;
        colorizer.RemoveAllKeywords();
        colorizer.AddKeywordList(list, kBlue, 0);
        for (const std::string& text : inputs) {
            EXPECT_EQ(scan(colorizer, text, false), scan(colorizer, text, true))
                << list << ": " << text;
        }
    }
    // The fixed texts do find constructs: the comparison is not one of empty lists.
    CKeywordColorizer colorizer;
    colorizer.RemoveAllKeywords();
    colorizer.AddKeywordList(lists[0], kBlue, 0);
    EXPECT_EQ(scan(colorizer, texts[1], false).size(), 4u);
}

// Positions are counted in stretches of ASCII between what is not: a construct after any mix of
// long and short ASCII runs, line breaks, characters of two and four bytes and bytes that are not
// UTF-8 stands where the editor's text has it.
TEST(KeywordColorizer, PositionsAfterAnyMixOfCharacters) {
    struct Piece {
        const char* bytes;
        long positions;
    };
    const Piece pieces[] = {{"abcdefghijklmnopq", 17},
                            {"ab", 2},
                            {"\r\n", 1},
                            {"\xc3\xa9", 1},
                            {"😀", 2},
                            {"\xff", 1},
                            {"\r", 1},
                            {"        ", 8},
                            {"\xe2\x82\xac", 1}};
    CKeywordColorizer colorizer;
    Configure(colorizer, {{"select"}});
    std::mt19937 random(11);
    for (int n = 0; n < 300; ++n) {
        std::string text;
        long positions = 0;
        const int count = std::uniform_int_distribution<int>(0, 12)(random);
        for (int k = 0; k < count; ++k) {
            const Piece& piece = pieces[std::uniform_int_distribution<std::size_t>(
                0, std::size(pieces) - 1)(random)];
            text += piece.bytes;
            positions += piece.positions;
        }
        // A CR just before the line break that follows is one position with it.
        if (!text.empty() && text.back() == '\r') {
            text += "\n";
        }
        text += " select";
        RecordingSink sink;
        colorizer.ColorizeText(text.c_str(), sink, 5);
        const std::vector<RecordingSink::Applied> expected = {{5 + positions + 1, 6, kBlue, false}};
        EXPECT_EQ(sink.applied, expected) << text;
    }
}

// The scan passes over plain text many bytes at a time: each construct is found wherever it
// starts in such a run and at the end of the text, whether the keywords shape the scan (REM
// listed) or not.
TEST(KeywordColorizer, StrippingFindsAConstructAtEveryPlaceInARun) {
    struct Piece {
        const char* text;
        const char* kept;
    } pieces[] = {
        {"/* c */", " "},         {"/* a\r\nb */", " \r\n"},
        {"-- c\r\n", " \r\n"},    {"// c\n", " \n"},
        {"'x -- y'", "'x -- y'"}, {"\"a /* b\"", "\"a /* b\""},
        {"`q // r`", "`q // r`"}, {"5-1", "5-1"},
        {"a/b", "a/b"},
    };
    const std::string plain = "select a, b from c where d = 1 order by e, f;";
    for (const char* keywords : {static_cast<const char*>(nullptr), "REM"}) {
        CKeywordColorizer colorizer;
        colorizer.AddKeywordList(keywords, kBlue, 0);
        for (const Piece& piece : pieces) {
            for (std::size_t at = 0; at <= plain.size(); ++at) {
                const std::string text = plain.substr(0, at) + piece.text + plain.substr(at);
                const std::string kept = plain.substr(0, at) + piece.kept + plain.substr(at);
                EXPECT_EQ(colorizer.WithoutComments(text), kept)
                    << (keywords != nullptr ? keywords : "") << ": " << text;
            }
        }
        // A comment still open at the end, after runs of every length.
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            EXPECT_EQ(colorizer.WithoutComments(plain.substr(0, at) + "-- open"),
                      plain.substr(0, at) + " ")
                << at;
        }
    }
}

// Whether each line of a text is coloured as it would be alone: no quoted text or comment holds
// a line break before its end.
TEST(KeywordColorizer, SaysWhetherEveryLineStartsOutsideEveryConstruct) {
    CKeywordColorizer colorizer;
    struct Apart {
        const char* text;
        bool apart;
    } cases[] = {
        {"select a\r\nfrom b", true},
        {"select -- c\r\nfrom b", true},
        {"select // c\r\n'x' /* y */\r\n", true},
        {"select /* a\r\nb */ x", false},
        {"select 'a\r\nb'", false},
        {"select -- c\\\r\nfrom b", false},
        {"select /* open", true},
        {"select /* open\r\nstill", false},
        {"select 'open\r\n", false},
        {"", true},
    };
    for (const Apart& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(colorizer.ColorizeText(c.text, sink, 0), c.apart) << c.text;
    }
}

}  // namespace
