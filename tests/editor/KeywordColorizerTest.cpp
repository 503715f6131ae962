#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/CKeywordColorizer.h"
#include "platform/CRichEditCtrl.h"

namespace {

constexpr COLORREF kBlue = 0x00FF0000;
constexpr COLORREF kDarkBlue = 0x00C80000;
constexpr COLORREF kGrey = 0x00C8C8C8;
constexpr COLORREF kOchre = 0x000261B1;

// A step of setting up the colorizer: add a keyword list, or remove all keywords (list null).
struct Step {
    const char* list;
    COLORREF color = kBlue;
    int group = 0;
};
const Step kRemoveAll{nullptr};

// One letter per character position: K blue, P dark blue, D steel blue, S string, C comment,
// . black, - a character the colorizer never formatted; bold shows in lower case. Whatever the
// colorizer formatted in full is in the default format's face and size, with no other effects.
std::string FormatLetters(CRichEditCtrl& control, const std::map<COLORREF, char>& letters) {
    std::string shown;
    long length = control.GetTextLength();
    for (long i = 0; i < length; ++i) {
        control.SetSel(i, i + 1);
        CHARFORMAT format;
        control.GetSelectionCharFormat(format);
        if ((format.dwEffects & CFE_AUTOCOLOR) != 0) {
            shown += '-';
            continue;
        }
        if (std::strcmp(format.szFaceName, "Courier New Cyr") == 0) {
            EXPECT_EQ(format.yHeight, 200) << "at " << i;
            EXPECT_EQ(format.bPitchAndFamily, 0x31) << "at " << i;
        }
        EXPECT_EQ(format.dwEffects & ~CFE_BOLD, 0u) << "at " << i;
        auto found = letters.find(format.crTextColor);
        char letter = found != letters.end() ? found->second : '?';
        shown += (format.dwEffects & CFE_BOLD) != 0 ? static_cast<char>(letter + 32) : letter;
    }
    return shown;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* text;
    const char* expected;
    long start = 0;
    long end = -1;
};

// Each pattern stands under its text; a line break is one position.
// clang-format off
const Case kCases[] = {
    {"keywords match case-sensitively", {{"select"}},
     "SELECT select",
     ".......KKKKKK"},
    {"a keyword needs delimiters on both sides", {{"select"}},
     "select, select( select* t.select",
     "........KKKKKK..KKKKKK.........."},
    {"keywords inside texts and comments keep the text's colour", {{"select"}},
     "'select' \"select\" // select",
     "SSSSSSSS.SSSSSSSS.CCCCCCCCC"},
    {"two hyphens start a line comment, one does not", {{"select"}},
     "select 5-1 -- select\r\nselect",
     "KKKKKK.....CCCCCCCCCCKKKKKK"},
    {"a block comment hides keywords", {{"select"}},
     "/* select */ select",
     "CCCCCCCCCCCC.KKKKKK"},
    {"the first listed word that matches is taken", {{"order"}, {"order by", kDarkBlue, 1}},
     "order by x",
     "KKKKK....."},
    {"a word listed twice takes the later list's format", {{"from"}, {"from", kDarkBlue, 1}},
     "from",
     "PPPP"},
    {"a space after a comma belongs to the next keyword", {{"select, from"}},
     "x from x  from",
     ".........KKKKK"},
    {"an apostrophe after a backslash ends the text unless another follows", {},
     "'a\\'b'",
     "SSSS.S"},
    {"an escaped apostrophe inside a text", {},
     "'a\\'' x",
     "SSSSS.."},
    {"grave accents and quotation marks close each other", {},
     "`a\" \"b` c",
     "SSS.SSS.."},
    {"/*/ does not close a block comment", {},
     "/*/ x */ y",
     "CCCCCCCC.."},
    {"/**/ is a whole comment", {},
     "/**/x",
     "CCCC."},
    {"a backslash at the end of a line comment continues it", {{"select"}},
     "// a\\\r\nselect\r\nselect",
     "CCCCCC"  "CCCCCCC"  "KKKKKK"},
    {"a line comment ends with its line break", {{"select"}},
     "// a\r\nselect",
     "CCCCC"  "KKKKKK"},
    {"// inside a quoted text opens no comment", {{"select"}},
     "\"a // b\" select",
     "SSSSSSSS.KKKKKK"},
    {"an open apostrophe text runs to the end", {},
     "x 'abc",
     "..SSSS"},
    {"an open quoted text runs to the end", {},
     "\"abc\r\ndef",
     "SSSSS"  "SSS"},
    {"an open block comment runs to the end", {},
     "/* abc\r\ndef",
     "CCCCCCC"  "CCC"},
    {"an open text runs one position past the range", {},
     "x 'abc\r\ny",
     "..SSSSS"  "-", 0, 6},
    {"a keyword at the range end", {{"select"}},
     "select\r\nselect",
     "KKKKKK-"  "------", 0, 6},
    {"a range in the middle of the text", {{"select"}},
     "select\r\nselect 'x\r\nselect",
     "-------"  "KKKKKK.SSS"  "------", 7, 16},
    {"an empty range colours nothing", {{"select"}},
     "select",
     "------", 2, 2},
    {"a listed REM starts a line comment as written", {{"REM,select"}},
     "REM x\r\nrem x\r\nselect",
     "CCCCCC"  "......"  "KKKKKK"},
    {"with REM listed an apostrophe text ends at the line end as a comment", {{"REM,select"}},
     "'abc\r\nselect",
     "CCCCC"  "KKKKKK"},
    {"without REM an apostrophe text goes on over lines", {{"select"}},
     "'abc\r\nselect",
     "SSSSS"  "SSSSSS"},
    {"removing the keywords removes REM's effects", {{"REM,select"}, kRemoveAll, {"select"}},
     "REM x\r\n'abc\r\nselect",
     "......"  "SSSSS"  "SSSSSS"},
    {"a keyword that starts with an apostrophe takes it over", {{"'x"}},
     "'x 'y'",
     "KK...."},
    {"a keyword that starts with / takes it over", {{"/x"}},
     "/x // c",
     "KK....."},
    {"removed keywords do not give the character its code back",
     {{"'x,/x"}, kRemoveAll, {"select"}},
     "'y' // select",
     ".......KKKKKK"},
    {"a keyword that starts with a delimiter is not seen right after a keyword", {{"a,(b"}},
     "a(b x (b",
     "K.....KK"},
    {"keywords in Cyrillic", {{"ВЫБРАТЬ,из"}},
     "ВЫБРАТЬ x из y",
     "KKKKKKK...KK.."},
    {"an emoji takes two positions", {{"select"}},
     "😀 select 'é'",
     "...KKKKKK.SSS"},
    {"a national letter is no delimiter", {{"select"}},
     "éselect",
     "......."},
    {"a byte that is not UTF-8 takes one position", {{"select"}},
     "\xff select",
     "..KKKKKK"},
    {"accented comment text", {{"select"}},
     "é // ü\r\nselect",
     "..CCCCC"  "KKKKKK"},
    {"keywords of a bold group", {{"select", 0x00985205, 2}, {"from"}},
     "select x from y",
     "dddddd...KKKK.."},
};
// clang-format on

// Every case coloured through the control, and the whole-text cases once more from their text.
std::vector<std::pair<const Case&, bool>> Cases() {
    std::vector<std::pair<const Case&, bool>> cases;
    for (const Case& c : kCases) {
        cases.emplace_back(c, false);
        if (c.start == 0 && c.end == -1) {
            cases.emplace_back(c, true);
        }
    }
    return cases;
}

class KeywordColorizerTest : public ::testing::Test {
  protected:
    void SetUp() override { control.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000); }
    CRichEditCtrl control;
};

TEST_F(KeywordColorizerTest, ColoursEveryConstructAsTheTableSays) {
    const std::map<COLORREF, char> letters = {{kBlue, 'K'}, {kDarkBlue, 'P'}, {0x00985205, 'D'},
                                              {kGrey, 'C'}, {kOchre, 'S'},    {0x00000000, '.'}};
    // A whole text is coloured alike from the control and from the text the caller gives.
    for (const auto& [c, fromText] : Cases()) {
        CRichEditCtrl fresh;
        fresh.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000);
        fresh.SetWindowText(c.text);
        ASSERT_EQ(fresh.GetTextLength(), static_cast<long>(std::strlen(c.expected))) << c.name;

        CKeywordColorizer colorizer;
        colorizer.RemoveAllKeywords();
        for (const Step& step : c.steps) {
            if (step.list == nullptr) {
                colorizer.RemoveAllKeywords();
            } else {
                colorizer.AddKeywordList(step.list, step.color, step.group);
            }
        }
        colorizer.SetCommentColor(kGrey);
        colorizer.SetStringColor(kOchre);
        CHARFORMAT bold;
        colorizer.GetGroupFormat(2, bold);
        bold.dwMask = CFM_COLOR | CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        colorizer.SetGroupFormat(2, bold);

        if (fromText) {
            colorizer.ColorizeWholeText(c.text, fresh);
        } else {
            colorizer.ColorizeRange(c.start, c.end, fresh);
        }
        EXPECT_EQ(FormatLetters(fresh, letters), c.expected)
            << c.name << (fromText ? " (text)" : "");
    }
}

TEST_F(KeywordColorizerTest, StartsWithTheBuiltInListsAndColours) {
    control.SetWindowText("#include \"x\" int main() 'c' /* once */ pragma");
    CKeywordColorizer colorizer;
    colorizer.ColorizeRange(0, -1, control);
    const std::map<COLORREF, char> letters = {
        {0x00FF0000, 'K'}, {0x0000AA00, 'C'}, {0x00C80037, 'S'}, {0x00000000, '.'}};
    EXPECT_EQ(FormatLetters(control, letters),
              "KKKKKKKK"
              "."
              "SSS"
              "."
              "KKK"
              "."
              "KKKK"
              ".."
              "."
              "SSS"
              "."
              "CCCCCCCCCC"
              "."
              "......");
}

TEST_F(KeywordColorizerTest, GroupFormatsAndTheDefaultFormat) {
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

TEST_F(KeywordColorizerTest, ARangeIsResetToTheDefaultFormatBeforeTheScan) {
    CKeywordColorizer colorizer;
    colorizer.RemoveAllKeywords();
    colorizer.AddKeywordList("select", kBlue, 0);
    colorizer.SetStringColor(kOchre);
    control.SetWindowText("'select' x");
    colorizer.ColorizeRange(0, -1, control);
    // Removing the apostrophes leaves the word in the string colour until it is coloured again.
    control.SetSel(7, 8);
    control.ReplaceSel("", TRUE);
    control.SetSel(0, 1);
    control.ReplaceSel("", TRUE);
    const std::map<COLORREF, char> letters = {{kBlue, 'K'}, {kOchre, 'S'}, {0, '.'}};
    EXPECT_EQ(FormatLetters(control, letters),
              "SSSSSS"
              "..");
    colorizer.ColorizeRange(0, -1, control);
    EXPECT_EQ(FormatLetters(control, letters),
              "KKKKKK"
              "..");
}

// Run sends the text without what the colouring shows as comments; quoted texts stay whole.
TEST_F(KeywordColorizerTest, TheTextWithoutItsCommentsAndWhetherOneIsStillOpen) {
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

}  // namespace
