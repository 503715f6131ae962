#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/CKeywordColorizer.h"
#include "editor/CRichEditColorizer.h"
#include "platform/CRichEditCtrl.h"
#include "tests/colorizer/ColorizerCases.h"

namespace {

using namespace colorizer_cases;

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

// Gives the control each format the moment the colorizer finds it, one range at a time.
class RangeByRangeSink final : public FormatSink {
  public:
    explicit RangeByRangeSink(CRichEditCtrl& control) : m_control(control) {}
    void ApplyFormat(long offset, long length, const CHARFORMAT& format) override {
        m_control.SetRangeCharFormat(offset, offset + length, format);
    }

  private:
    CRichEditCtrl& m_control;
};

// Every attribute the control answers at each position, the end-of-text mark included.
std::vector<std::string> FormatsAtEachPosition(CRichEditCtrl& control) {
    std::vector<std::string> formats;
    const long length = control.GetTextLength();
    for (long i = 0; i <= length; ++i) {
        control.SetSel(i, i < length ? i + 1 : i);
        CHARFORMAT format;
        const DWORD mask = control.GetSelectionCharFormat(format);
        formats.push_back(std::to_string(mask) + " " + std::to_string(format.dwEffects) + " " +
                          std::to_string(format.yHeight) + " " + std::to_string(format.yOffset) +
                          " " + std::to_string(format.crTextColor) + " " +
                          std::to_string(format.bPitchAndFamily) + " " + format.szFaceName);
    }
    return formats;
}

class KeywordColorizerTest : public ::testing::Test {
  protected:
    void SetUp() override { control.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000); }
    CRichEditCtrl control;
};

TEST_F(KeywordColorizerTest, ColoursEveryConstructAsTheTableSays) {
    const std::map<COLORREF, char> letters = {{kBlue, 'K'}, {kDarkBlue, 'P'}, {kSteelBlue, 'D'},
                                              {kGrey, 'C'}, {kOchre, 'S'},    {0x00000000, '.'}};
    // A whole text is coloured alike from the control and from the text the caller gives.
    for (const auto& [c, fromText] : Cases()) {
        CRichEditCtrl fresh;
        fresh.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000);
        fresh.SetWindowText(c.text);
        ASSERT_EQ(fresh.GetTextLength(), static_cast<long>(std::strlen(c.expected))) << c.name;

        CKeywordColorizer colorizer;
        Configure(colorizer, c.steps);
        CRichEditColorizer adapter(colorizer, fresh);
        if (fromText) {
            adapter.ColorizeWholeText(c.text);
        } else {
            adapter.ColorizeRange(c.start, c.end);
        }
        EXPECT_EQ(FormatLetters(fresh, letters), c.expected)
            << c.name << (fromText ? " (text)" : "");
    }
}

// The adapter hands the control its ranges in batches; every position ends up as it would with
// each range given on its own as the colorizer finds it.
TEST_F(KeywordColorizerTest, BatchedRangesFormatAsRangeByRange) {
    std::vector<std::pair<std::string, std::vector<Step>>> texts;
    for (const Case& c : kCases) {
        texts.emplace_back(c.text, c.steps);
    }
    // Keywords, quotes and comments across lines, quotes and comments across lines, CR LF and
    // non-ASCII letters; and enough ranges for several batches, one line comment running over two
    // lines.
    std::string many;
    for (int i = 0; i < 1200; ++i) {
        many += i % 7 == 0 ? "select 'x\r\n' -- é\r\n" : "int x; /* a\r\nb */ pragma \"ü\" ";
    }
    const std::vector<Step> sql = {{"select,from", kBlue, 0}, {"int,pragma", kDarkBlue, 2}};
    texts.emplace_back("select \"a\r\nb\" from t /* one\r\ntwo */ -- end\r\nint", sql);
    texts.emplace_back("é int ü 'ö\r\n' /*", sql);
    texts.emplace_back("\r\n\r\nint\r\n\r\n'", sql);
    texts.emplace_back(many, sql);
    for (const auto& [text, steps] : texts) {
        CKeywordColorizer colorizer;
        Configure(colorizer, steps);
        CRichEditCtrl batched;
        batched.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000);
        batched.SetWindowText(text.c_str());
        CRichEditColorizer(colorizer, batched).ColorizeWholeText(text);

        CRichEditCtrl alone;
        alone.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000);
        alone.SetWindowText(text.c_str());
        alone.SetSel(0, -1);
        alone.SetSelectionCharFormat(colorizer.DefaultFormat());
        RangeByRangeSink sink(alone);
        colorizer.ColorizeText(text.c_str(), sink, 0);

        EXPECT_EQ(FormatsAtEachPosition(batched), FormatsAtEachPosition(alone))
            << text.substr(0, 60);
    }
}

TEST_F(KeywordColorizerTest, StartsWithTheBuiltInListsAndColours) {
    control.SetWindowText("#include \"x\" int main() 'c' /* once */ pragma");
    CKeywordColorizer colorizer;
    CRichEditColorizer(colorizer, control).ColorizeRange(0, -1);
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

TEST_F(KeywordColorizerTest, ARangeIsResetToTheDefaultFormatBeforeTheScan) {
    CKeywordColorizer colorizer;
    colorizer.RemoveAllKeywords();
    colorizer.AddKeywordList("select", kBlue, 0);
    colorizer.SetStringColor(kOchre);
    control.SetWindowText("'select' x");
    CRichEditColorizer(colorizer, control).ColorizeRange(0, -1);
    // Removing the apostrophes leaves the word in the string colour until it is coloured again.
    control.SetSel(7, 8);
    control.ReplaceSel("", TRUE);
    control.SetSel(0, 1);
    control.ReplaceSel("", TRUE);
    const std::map<COLORREF, char> letters = {{kBlue, 'K'}, {kOchre, 'S'}, {0, '.'}};
    EXPECT_EQ(FormatLetters(control, letters),
              "SSSSSS"
              "..");
    CRichEditColorizer(colorizer, control).ColorizeRange(0, -1);
    EXPECT_EQ(FormatLetters(control, letters),
              "KKKKKK"
              "..");
}

}  // namespace
