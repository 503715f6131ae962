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
