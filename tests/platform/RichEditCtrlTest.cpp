#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/CRichEditCtrl.h"
#include "platform/WindowStyles.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The parent of the control under test: records each change notification with the caret and the
// text at that moment.
class NotificationRecorder : public CWnd {
  public:
    void SendCommand(UINT id, UINT notifyCode) override {
        if (id == 1000 && notifyCode == EN_CHANGE && control != nullptr) {
            long start = 0;
            long end = 0;
            control->GetSel(start, end);
            carets.push_back(end);
            texts.push_back(control->GetWindowText());
        }
    }
    CRichEditCtrl* control = nullptr;
    std::vector<long> carets;
    std::vector<std::string> texts;
};

CHARFORMAT ColourFormat(COLORREF colour) {
    CHARFORMAT format;
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.crTextColor = colour;
    return format;
}

CHARFORMAT FullFormat(const char* face, LONG height, DWORD effects, COLORREF colour) {
    CHARFORMAT format;
    format.cbSize = sizeof(format);
    format.dwMask = CFM_ALL;
    format.dwEffects = effects;
    format.yHeight = height;
    format.crTextColor = colour;
    format.bPitchAndFamily = 0x31;
    std::strncpy(format.szFaceName, face, sizeof(format.szFaceName) - 1);
    return format;
}

class RichEditCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        recorder.control = &control;
        control.Create(WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 400, 300},
                       &recorder, 1000);
        control.SetEventMask(ENM_CHANGE);
        Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget()));
    }

    QPlainTextEdit* Widget() { return static_cast<QPlainTextEdit*>(control.GetSafeHwnd()); }

    void Colour(long start, long end, COLORREF colour) {
        control.SetSel(start, end);
        control.SetSelectionCharFormat(ColourFormat(colour));
    }

    CHARFORMAT FormatAt(long position) {
        control.SetSel(position, position + 1);
        CHARFORMAT format;
        control.GetSelectionCharFormat(format);
        return format;
    }

    // One letter per position of the text: R red, B blue, . anything else.
    std::string Colours() {
        std::string letters;
        long length = control.GetTextLength();
        for (long i = 0; i < length; ++i) {
            CHARFORMAT format = FormatAt(i);
            letters += format.crTextColor == kRed ? 'R' : format.crTextColor == kBlue ? 'B' : '.';
        }
        return letters;
    }

    NotificationRecorder recorder;
    CRichEditCtrl control;
};

TEST_F(RichEditCtrlTest, SelectionsUseCharacterPositionsWithEndExclusive) {
    struct Case {
        const char* text;
        long start, end;
        long expectedStart, expectedEnd;
        const char* selected;
    };
    const Case cases[] = {
        {"abc\r\ndef", 0, -1, 0, 7, "abc\r\ndef"},
        {"abc\r\ndef", 2, 5, 2, 5, "c\r\nd"},
        {"abc\r\ndef", 5, 2, 2, 5, "c\r\nd"},
        {"abc\r\ndef", 1, -1, 1, 7, "bc\r\ndef"},
        {"abc\r\ndef", 3, 100, 3, 7, "\r\ndef"},
        {"abc\r\ndef", 4, 4, 4, 4, ""},
        // Cyrillic and accented letters take one position each, an emoji two.
        {"Жук é 😀 x", 4, 5, 4, 5, "é"},
        {"Жук é 😀 x", 6, 8, 6, 8, "😀"},
        {"Жук é 😀 x", 0, -1, 0, 10, "Жук é 😀 x"},
        // A byte that is not UTF-8 is one position and comes back as the same byte.
        {"a\xff"
         "b",
         1, 2, 1, 2, "\xff"},
    };
    for (const Case& c : cases) {
        control.SetWindowText(c.text);
        control.SetSel(c.start, c.end);
        long start = -5;
        long end = -5;
        control.GetSel(start, end);
        EXPECT_EQ(start, c.expectedStart) << c.text << " " << c.start << "," << c.end;
        EXPECT_EQ(end, c.expectedEnd) << c.text << " " << c.start << "," << c.end;
        EXPECT_EQ(control.GetSelText(), c.selected) << c.text << " " << c.start << "," << c.end;
    }
}

TEST_F(RichEditCtrlTest, StartOfMinusOneRemovesTheSelectionAndKeepsTheCaret) {
    control.SetWindowText("abcdef");
    control.SetSel(1, 4);
    control.SetSel(-1, 0);
    CHARRANGE range;
    control.GetSel(range);
    EXPECT_EQ(range.cpMin, 4);
    EXPECT_EQ(range.cpMax, 4);
}

TEST_F(RichEditCtrlTest, TheWidgetShowsTheSelectionBeforeItHandlesAKey) {
    control.SetWindowText("abc\r\ndef");
    control.SetSel(5, 5);
    QTest::keyClicks(Widget(), "XY");
    EXPECT_EQ(control.GetWindowText(), "abc\r\ndXYef");
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 7);
}

TEST_F(RichEditCtrlTest, TheTextKeepsItsBytesAndComesBackWithCrLf) {
    struct Case {
        std::string text;
        std::string expected;
        long length;
    };
    const Case cases[] = {
        {"select\r\nfrom\r\n", "select\r\nfrom\r\n", 12},
        {"a\nb", "a\r\nb", 3},
        // A CR that ends no line is a character of its line.
        {"a\rb", "a\rb", 3},
        {"a\r\r\nb\r", "a\r\r\nb\r", 5},
        // No-break spaces, bytes that are not UTF-8 and NUL bytes stay as they are.
        {"a\xc2\xa0"
         "b\xe9\xff",
         "a\xc2\xa0"
         "b\xe9\xff",
         5},
        {std::string("x\0y", 3), std::string("x\0y", 3), 3},
        // Characters of two, three and four bytes (the last two code units), on either side of
        // a line end.
        {"\xe4\xb8\xad\xf0\x9f\x98\x80\r\n\xc3\xa9\xef\xbf\xbf",
         "\xe4\xb8\xad\xf0\x9f\x98\x80\r\n\xc3\xa9\xef\xbf\xbf", 6},
        // Long runs of ASCII, broken at different places by what is not.
        {std::string(15, 'a') + "\xc3\xa9" + std::string(16, 'b') + "\xf0\x9f\x98\x80" +
             std::string(17, 'c') + "\xe9" + std::string(33, 'd'),
         std::string(15, 'a') + "\xc3\xa9" + std::string(16, 'b') + "\xf0\x9f\x98\x80" +
             std::string(17, 'c') + "\xe9" + std::string(33, 'd'),
         85},
        // A four-byte sequence cut short is its bytes, each kept.
        {"\xf0\x9f\x98\r\n\x80", "\xf0\x9f\x98\r\n\x80", 5},
        // Byte-order marks, at the start and inside the text, are characters like any other.
        {"\xef\xbb\xbfselect", "\xef\xbb\xbfselect", 7},
        {"a\xef\xbb\xbf\xef\xbb\xbf\r\n\xef\xbb\xbf", "a\xef\xbb\xbf\xef\xbb\xbf\r\n\xef\xbb\xbf",
         5},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        control.SetWindowText(c.text);
        EXPECT_EQ(control.GetWindowText(), c.expected);
        EXPECT_EQ(control.GetTextLength(), c.length);
    }
}

// The text is read out in runs of ASCII: whatever is not ASCII, at each place in and around a run
// and at the end of the text, comes back as its bytes, read whole or into a string that held a
// longer or a shorter text before.
TEST_F(RichEditCtrlTest, WhatIsNotAsciiComesBackAtEveryPlaceInARun) {
    struct Piece {
        const char* name;
        std::string bytes;
    };
    const Piece pieces[] = {
        {"line break", "\r\n"},
        {"two line breaks", "\r\n\r\n"},
        {"lone CR", "\r"},
        {"lone CR before a line break", "\r\r\n"},
        {"NUL", std::string(1, '\0')},
        {"two bytes", "\xc3\xa9"},
        {"three bytes", "\xe2\x82\xac"},
        {"byte-order mark", "\xef\xbb\xbf"},
        {"surrogate pair", "\xf0\x9f\x98\x80"},
        {"byte that is not UTF-8", "\xe9"},
        {"cut-short sequence", "\xf0\x9f\x98"},
        {"line separator", "\xe2\x80\xa8"},
    };
    const std::string ascii = "select a, b from c where d = 'e' order by f;";
    for (const Piece& piece : pieces) {
        for (std::size_t at = 0; at <= ascii.size(); ++at) {
            const std::string text = ascii.substr(0, at) + piece.bytes + ascii.substr(at);
            control.SetWindowText(text);
            EXPECT_EQ(control.GetWindowText(), text) << piece.name << " at " << at;
            std::string longer(text.size() + 40, 'x');
            control.GetWindowText(longer);
            EXPECT_EQ(longer, text) << piece.name << " at " << at;
            std::string shorter = "x";
            control.GetWindowText(shorter);
            EXPECT_EQ(shorter, text) << piece.name << " at " << at;
        }
    }
}

// Ranges given together format every position as the same ranges given one by one: in order or
// not, overlapping, backwards, beyond the text, across lines, empty at the end of the text.
TEST_F(RichEditCtrlTest, RangesGivenTogetherFormatAsGivenOneByOne) {
    const CHARFORMAT red = ColourFormat(kRed);
    const CHARFORMAT blue = ColourFormat(kBlue);
    const CHARFORMAT bold = FullFormat("Courier New Cyr", 200, CFE_BOLD, kRed);
    struct Case {
        const char* what;
        const char* text;
        std::vector<CHARFORMATRANGE> ranges;
    };
    std::vector<Case> cases = {
        {"in order on one line",
         "select x from y",
         {{0, 6, &red}, {9, 13, &bold}, {14, 15, &blue}}},
        {"across lines", "ab\r\ncd\r\n\r\nef", {{1, 7, &red}, {7, 8, &blue}, {8, 20, &bold}}},
        {"meeting and one past the end", "é ü\r\nö", {{0, 1, &red}, {1, 3, &blue}, {5, 7, &bold}}},
        {"the end-of-text mark", "ab\r\ncd", {{0, 2, &red}, {6, 6, &bold}}},
        {"empty ranges inside", "abcd", {{1, 1, &red}, {2, 2, &blue}, {2, 4, &bold}}},
        {"overlapping", "abcdef\r\ngh", {{0, 4, &red}, {2, 9, &bold}, {3, 3, &blue}}},
        {"out of order", "abcdef\r\ngh", {{5, 9, &red}, {0, 2, &blue}}},
        {"backwards and beyond", "abc\r\ndef", {{4, 1, &red}, {-3, 1, &blue}, {6, -1, &bold}}},
        {"again over a format", "abc abc", {{0, 3, &red}, {0, 3, &bold}, {4, 7, &blue}}},
    };
    // More formats than the control keeps the changes of, in order, each coming back after the
    // others.
    std::vector<CHARFORMAT> colours;
    for (int i = 0; i < 24; ++i) {
        colours.push_back(ColourFormat(RGB(i * 10, 255 - i * 10, i)));
    }
    Case many{"more formats than are kept, again and again", "", {}};
    std::string manyText;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const long at = static_cast<long>(manyText.size());
            manyText += "ab ";
            many.ranges.push_back({at, at + 2, &colours[(i * 7 + round) % colours.size()]});
        }
    }
    many.text = manyText.c_str();
    cases.push_back(many);
    auto formats = [](CRichEditCtrl& target) {
        std::vector<std::string> all;
        const long length = target.GetTextLength();
        for (long i = 0; i <= length; ++i) {
            target.SetSel(i, i < length ? i + 1 : i);
            CHARFORMAT format;
            const DWORD mask = target.GetSelectionCharFormat(format);
            all.push_back(std::to_string(mask) + " " + std::to_string(format.dwEffects) + " " +
                          std::to_string(format.yHeight) + " " +
                          std::to_string(format.crTextColor) + " " + format.szFaceName);
        }
        return all;
    };
    for (const Case& c : cases) {
        CRichEditCtrl together;
        together.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000);
        together.SetWindowText(c.text);
        together.SetRangeCharFormats(c.ranges);
        CRichEditCtrl oneByOne;
        oneByOne.Create(0, RECT{0, 0, 300, 200}, nullptr, 1000);
        oneByOne.SetWindowText(c.text);
        for (const CHARFORMATRANGE& range : c.ranges) {
            oneByOne.SetRangeCharFormat(range.start, range.end, *range.format);
        }
        EXPECT_EQ(formats(together), formats(oneByOne)) << c.what;
    }
}

TEST_F(RichEditCtrlTest, SettingAFormatAppliesExactlyTheAttributesOfTheMask) {
    control.SetWindowText("abcdef");
    const CHARFORMAT base = FullFormat("Courier New Cyr", 200, 0, RGB(1, 2, 3));
    CHARFORMAT change = FullFormat(
        "Arial", 300, CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT, RGB(9, 8, 7));
    change.yOffset = 40;
    change.bCharSet = 204;
    change.bPitchAndFamily = 0x22;
    const DWORD attributes[] = {CFM_FACE,      CFM_SIZE,      CFM_COLOR,  CFM_BOLD,   CFM_ITALIC,
                                CFM_UNDERLINE, CFM_STRIKEOUT, CFM_OFFSET, CFM_CHARSET};
    for (DWORD attribute : attributes) {
        control.SetSel(0, -1);
        control.SetSelectionCharFormat(base);
        change.dwMask = attribute;
        control.SetSel(1, 3);
        control.SetSelectionCharFormat(change);

        CHARFORMAT changed = FormatAt(2);
        EXPECT_EQ(changed.dwMask, CFM_ALL);
        EXPECT_STREQ(changed.szFaceName, attribute == CFM_FACE ? "Arial" : "Courier New Cyr");
        EXPECT_EQ(changed.bPitchAndFamily, attribute == CFM_FACE ? 0x22 : 0x31);
        EXPECT_EQ(changed.yHeight, attribute == CFM_SIZE ? 300 : 200);
        EXPECT_EQ(changed.crTextColor, attribute == CFM_COLOR ? RGB(9, 8, 7) : RGB(1, 2, 3));
        EXPECT_EQ(changed.yOffset, attribute == CFM_OFFSET ? 40 : 0);
        EXPECT_EQ(changed.bCharSet, attribute == CFM_CHARSET ? 204 : 0);
        DWORD effects = attribute & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT);
        EXPECT_EQ(changed.dwEffects, effects) << std::hex << attribute;
        // Outside the selection nothing changed.
        CHARFORMAT outside = FormatAt(3);
        EXPECT_EQ(outside.yHeight, 200);
        EXPECT_EQ(outside.crTextColor, RGB(1, 2, 3));
        EXPECT_STREQ(outside.szFaceName, "Courier New Cyr");
        EXPECT_EQ(outside.dwEffects, 0u);
    }
}

TEST_F(RichEditCtrlTest, ReadingAMixedSelectionNamesOnlyTheCommonAttributes) {
    control.SetWindowText("abcdef");
    control.SetSel(0, -1);
    control.SetSelectionCharFormat(FullFormat("Courier New Cyr", 200, 0, 0));
    control.SetSel(2, 4);
    CHARFORMAT bold = ColourFormat(kRed);
    bold.dwMask |= CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    control.SetSelectionCharFormat(bold);

    control.SetSel(0, 3);
    CHARFORMAT format;
    DWORD mask = control.GetSelectionCharFormat(format);
    EXPECT_EQ(mask, CFM_ALL & ~(CFM_COLOR | CFM_BOLD));
    EXPECT_EQ(format.dwMask, mask);
    EXPECT_EQ(format.yHeight, 200);
    EXPECT_STREQ(format.szFaceName, "Courier New Cyr");
}

TEST_F(RichEditCtrlTest, FormatsMoveWithTheText) {
    struct Case {
        const char* name;
        long caret;
        std::vector<int> keys;  // Qt keys typed at the caret
        const char* text;
        const char* colours;
    };
    // Before each case: "abcd\r\nefgh" with "bc" red and "efgh" blue; the line break is one
    // position.
    const Case cases[] = {
        {"typed inside a run takes the format before it",
         2,
         {Qt::Key_X},
         "abxcd\r\nefgh",
         ".RRR..BBBB"},
        {"typed after a run continues it", 3, {Qt::Key_X}, "abcxd\r\nefgh", ".RRR..BBBB"},
        {"typed at a line start takes the line's first format",
         5,
         {Qt::Key_X},
         "abcd\r\nxefgh",
         ".RR..BBBBB"},
        {"a split line keeps both pieces' formats",
         2,
         {Qt::Key_Return},
         "ab\r\ncd\r\nefgh",
         ".RRR..BBBB"},
        {"merged lines keep their formats", 5, {Qt::Key_Backspace}, "abcdefgh", ".RR.BBBB"},
        {"deleted text takes its format with it",
         1,
         {Qt::Key_Delete, Qt::Key_Delete},
         "ad\r\nefgh",
         "...BBBB"},
    };
    for (const Case& c : cases) {
        control.SetWindowText("");
        control.SetWindowText("abcd\r\nefgh");
        Colour(0, -1, RGB(0, 0, 0));
        Colour(1, 3, kRed);
        Colour(5, 9, kBlue);
        control.SetSel(c.caret, c.caret);
        for (int key : c.keys) {
            QTest::keyClick(Widget(), static_cast<Qt::Key>(key));
        }
        EXPECT_EQ(control.GetWindowText(), c.text) << c.name;
        EXPECT_EQ(Colours(), c.colours) << c.name;
    }
}

TEST_F(RichEditCtrlTest, LinesKeepTheirFormatsThroughEditsAllOverTheText) {
    auto colourOf = [](int number) { return number % 3 == 0 ? 'R' : number % 3 == 1 ? 'B' : '.'; };
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "line " + std::to_string(10 + i) + (i < 59 ? "\r\n" : "");
    }
    control.SetWindowText(text);
    Colour(0, -1, RGB(0, 0, 0));
    for (int i = 0; i < 60; ++i) {
        long start = control.LineIndex(i);
        if (colourOf(10 + i) != '.') {
            Colour(start, start + 7, colourOf(10 + i) == 'R' ? kRed : kBlue);
        }
    }
    // Lines made, joined and widened all over the text, and some of it undone, so that the kept
    // lines move up and down; the words themselves are never cut.
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        int line = static_cast<int>(random() % static_cast<unsigned>(control.GetLineCount()));
        long start = control.LineIndex(line);
        long position = random() % 2 == 0 ? start : start + control.LineLength(start);
        control.SetSel(position, position);
        switch (random() % 5) {
            case 0:
            case 1:
                QTest::keyClick(Widget(), Qt::Key_Return);
                break;
            case 2:
                control.SetSel(start, start);
                QTest::keyClick(Widget(), Qt::Key_Backspace);
                break;
            case 3:
                QTest::keyClick(Widget(), Qt::Key_Space);
                break;
            default:
                QTest::keySequence(Widget(), QKeySequence::Undo);
                break;
        }
    }

    std::string colours = Colours();
    int checked = 0;
    for (int line = 0; line < control.GetLineCount(); ++line) {
        long start = control.LineIndex(line);
        control.SetSel(start, start + control.LineLength(start));
        std::string shown = control.GetSelText();
        for (std::size_t at = shown.find("line "); at != std::string::npos;
             at = shown.find("line ", at + 1)) {
            int number = std::stoi(shown.substr(at + 5, 2));
            EXPECT_EQ(colours.substr(static_cast<std::size_t>(start) + at, 7),
                      std::string(7, colourOf(number)))
                << shown;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 60);
}

TEST_F(RichEditCtrlTest, EveryTextChangeNotifiesOnceWithTheCaretWhereTheEditLeftIt) {
    control.SetWindowText("one");
    recorder.carets.clear();
    recorder.texts.clear();
    control.SetSel(3, 3);
    QTest::keyClicks(Widget(), "ab");
    QTest::keyClick(Widget(), Qt::Key_Backspace);
    QApplication::clipboard()->setText("x\ny");
    QTest::keyClick(Widget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keySequence(Widget(), QKeySequence::Undo);
    QTest::keySequence(Widget(), QKeySequence::Redo);
    ASSERT_EQ(recorder.texts.size(), 6u);
    EXPECT_EQ(recorder.texts[0], "onea");
    EXPECT_EQ(recorder.texts[1], "oneab");
    EXPECT_EQ(recorder.texts[2], "onea");
    EXPECT_EQ(recorder.texts[3], "oneax\r\ny");
    EXPECT_EQ(recorder.texts[4], "onea");
    EXPECT_EQ(recorder.texts[5], "oneax\r\ny");
    EXPECT_EQ(recorder.carets, (std::vector<long>{4, 5, 4, 7, 4, 7}));
}

TEST_F(RichEditCtrlTest, FormatsSelectionsAndAClearedMaskRaiseNoNotification) {
    control.SetWindowText("select");
    recorder.carets.clear();
    Colour(0, 3, kRed);
    control.SetSel(0, 0);
    control.UpdateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(recorder.carets.empty());

    control.SetEventMask(0);
    QTest::keyClicks(Widget(), "ab");
    control.SetWindowText("other");
    EXPECT_TRUE(recorder.carets.empty());
}

TEST_F(RichEditCtrlTest, TheRevisionMovesWithEveryChangeOfTheTextAndOnlyThen) {
    control.SetWindowText("select a");
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changesText;
    };
    const std::vector<Step> steps = {
        {"a format", [&] { Colour(0, 3, kRed); }, false},
        {"a selection", [&] { control.SetSel(2, 5); }, false},
        {"the same text again", [&] { control.SetWindowText("select a"); }, false},
        {"a key", [&] { QTest::keyClick(Widget(), Qt::Key_X); }, true},
        {"an undo", [&] { QTest::keySequence(Widget(), QKeySequence::Undo); }, true},
        {"a redo", [&] { QTest::keySequence(Widget(), QKeySequence::Redo); }, true},
        {"a replaced selection", [&] { control.ReplaceSel("b", FALSE); }, true},
        {"one character for another",
         [&] {
             control.SetSel(0, 1);
             control.ReplaceSel("S", TRUE);
         },
         true},
        {"another text", [&] { control.SetWindowText("other"); }, true},
        {"the same text replaced", [&] { control.ReplaceWindowText("other"); }, true},
    };
    for (const Step& step : steps) {
        std::uint64_t before = control.GetTextRevision();
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(control.GetTextRevision() != before, step.changesText) << step.what;
    }
}

TEST_F(RichEditCtrlTest, AReplacedTextSaysWhetherItReadsBackAsGiven) {
    struct Case {
        std::string text;
        bool readsBack;
    };
    const Case cases[] = {
        {"", true},
        {"a\r\nb\r\n", true},
        {std::string("a\0b\r\n\xe9", 7), true},
        {"a\rb", true},
        {"a\nb", false},
        {"\na", false},
        {"a\r\n\n", false},
        {"a\r\r\nb", true},
        {"a\r\n\r", true},
        {"a\xe2\x80\xa8"
         "b",
         true},
        {"a\xe2\x80\xa9"
         "b",
         false},
        {"\xe2\x82\xac", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control.ReplaceWindowText(c.text), c.readsBack) << c.text;
        EXPECT_EQ(control.GetWindowText() == c.text, c.readsBack) << c.text;
    }
}

// The point in the middle of the character at the position, in the viewport.
QPoint PointAt(QPlainTextEdit* widget, int position) {
    QTextCursor cursor(widget->document());
    cursor.setPosition(position);
    QRect left = widget->cursorRect(cursor);
    cursor.setPosition(position + 1);
    QRect right = widget->cursorRect(cursor);
    return QPoint((left.left() + right.left()) / 2 + 1, left.center().y());
}

TEST_F(RichEditCtrlTest, TheMousePlacesTheCaretAndSelectsByCharactersWordsAndLines) {
    control.SetWindowText("select alpha, beta\r\nfrom gamma\r\nwhere delta");
    QWidget* view = Widget()->viewport();
    auto at = [&](int position) { return PointAt(Widget(), position); };
    auto selection = [&] {
        long start = -1;
        long end = -1;
        control.GetSel(start, end);
        return std::pair<long, long>(start, end);
    };
    using Range = std::pair<long, long>;

    // A click puts the caret before the character whose left half it hits.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(24) - QPoint(3, 0));
    EXPECT_EQ(selection(), Range(24, 24));
    EXPECT_EQ(Widget()->textCursor().position(), 24);

    // A drag selects from the press to the pointer, either way.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(7) - QPoint(3, 0));
    QTest::mouseMove(view, at(14) - QPoint(3, 0));
    EXPECT_EQ(selection(), Range(7, 14));
    QTest::mouseMove(view, at(2) - QPoint(3, 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(2) - QPoint(3, 0));
    EXPECT_EQ(selection(), Range(2, 7));
    EXPECT_EQ(Widget()->textCursor().position(), 2);
    // Moving after the release selects nothing more.
    QTest::mouseMove(view, at(30));
    EXPECT_EQ(selection(), Range(2, 7));

    // Shift+click keeps the anchor and moves the caret, also backwards.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(9) - QPoint(3, 0));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at(25) - QPoint(3, 0));
    EXPECT_EQ(selection(), Range(9, 25));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at(3) - QPoint(3, 0));
    EXPECT_EQ(selection(), Range(3, 9));
    EXPECT_EQ(Widget()->textCursor().position(), 3);

    // A double click selects the word; dragging on goes word by word.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at(9));
    EXPECT_EQ(selection(), Range(7, 12));
    QTest::mouseMove(view, at(16));
    EXPECT_EQ(selection(), Range(7, 18));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(16));

    // A third click selects the line with its line break; dragging on goes line by line.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at(22));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(22));
    EXPECT_EQ(selection(), Range(19, 30));
    QTest::mouseMove(view, at(33));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(33));
    EXPECT_EQ(selection(), Range(19, 41));
    EXPECT_EQ(control.GetSelText(), "from gamma\r\nwhere delta");

    // Clicking again after the third click places the caret.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(35) - QPoint(3, 0));
    EXPECT_EQ(selection(), Range(35, 35));
    // Typing goes where the click put the caret.
    QTest::keyClicks(Widget(), "X");
    EXPECT_EQ(control.GetWindowText(), "select alpha, beta\r\nfrom gamma\r\nwhereX delta");
}

TEST_F(RichEditCtrlTest, ColouringLeavesUndoAndRedoIntact) {
    control.SetWindowText("");
    QTest::keyClicks(Widget(), "abc");
    Colour(0, -1, kRed);
    QTest::keySequence(Widget(), QKeySequence::Undo);
    EXPECT_EQ(control.GetWindowText(), "");
    // Recolouring after the undo, as the editor does, must not cost the redo.
    Colour(0, -1, kBlue);
    QTest::keySequence(Widget(), QKeySequence::Redo);
    EXPECT_EQ(control.GetWindowText(), "abc");
}

TEST_F(RichEditCtrlTest, ReplacingTheSelectionIsOneUndoStepOrEmptiesTheHistory) {
    control.SetWindowText("");
    QTest::keyClicks(Widget(), "ab");
    control.SetSel(1, 2);
    control.ReplaceSel("XYZ", TRUE);
    EXPECT_EQ(control.GetWindowText(), "aXYZ");
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 4);
    QTest::keySequence(Widget(), QKeySequence::Undo);
    EXPECT_EQ(control.GetWindowText(), "ab");

    control.SetSel(2, 2);
    control.ReplaceSel("\r\nQ", FALSE);
    EXPECT_EQ(control.GetWindowText(), "ab\r\nQ");
    EXPECT_FALSE(Widget()->document()->isUndoAvailable());
    QTest::keySequence(Widget(), QKeySequence::Undo);
    EXPECT_EQ(control.GetWindowText(), "ab\r\nQ");
}

TEST_F(RichEditCtrlTest, LinesOfTheCaretAndOfTheSelection) {
    control.SetWindowText("first\r\nsecond line\r\n\r\nlast");
    struct Case {
        long start, end;
        int lineIndex, lineLength;
    };
    const Case cases[] = {
        {0, 0, 0, 5},
        {3, 3, 0, 5},
        {6, 6, 6, 11},
        {9, 9, 6, 11},
        {18, 18, 18, 0},
        {19, 19, 19, 4},
        {23, 23, 19, 4},
        // With a selection: the line of the caret, which is where the selection was drawn to.
        {2, 13, 6, 11},
        {13, 2, 0, 5},
    };
    for (const Case& c : cases) {
        control.SetSel(c.start, c.end);
        EXPECT_EQ(control.LineIndex(-1), c.lineIndex) << c.start << "," << c.end;
        EXPECT_EQ(control.LineLength(-1), c.lineLength) << c.start << "," << c.end;
    }
    EXPECT_EQ(control.LineIndex(3), 19);
    EXPECT_EQ(control.LineIndex(4), -1);
    EXPECT_EQ(control.LineLength(8), 11);
    EXPECT_EQ(control.LineLength(24), 0);
    EXPECT_EQ(control.GetLineCount(), 4);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

TEST_F(RichEditCtrlTest, RedrawOffShowsNothingUntilOneRepaint) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "select x from y\r\n";
    }
    control.SetWindowText(text);
    QApplication::processEvents();
    PaintCounter counter;
    Widget()->viewport()->installEventFilter(&counter);

    control.SetRedraw(FALSE);
    for (long i = 0; i < 200; ++i) {
        Colour(i * 17, i * 17 + 6, kBlue);
    }
    control.SetSel(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    control.SetRedraw(TRUE);
    control.RedrawWindow(RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(counter.paints, 1);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    Widget()->viewport()->removeEventFilter(&counter);
    EXPECT_EQ(Colours().substr(0, 17), "BBBBBB...........");
}

TEST_F(RichEditCtrlTest, EmptyLinesTakeTheHeightOfTheFormattedText) {
    control.SetWindowText("abc\r\n\r\nxyz");
    control.SetSel(0, -1);
    control.SetSelectionCharFormat(FullFormat("Courier New Cyr", 480, 0, 0));
    control.SetSel(9, 9);
    control.SetSelectionCharFormat(FullFormat("Courier New Cyr", 480, 0, 0));
    control.UpdateWindow();
    QApplication::processEvents();
    QTextDocument* document = Widget()->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    qreal textHeight = layout->blockBoundingRect(document->findBlockByNumber(0)).height();
    qreal emptyHeight = layout->blockBoundingRect(document->findBlockByNumber(1)).height();
    EXPECT_GT(textHeight, 30);
    EXPECT_EQ(emptyHeight, textHeight);
}

// A new width of the view lays no line out again: the scroll range still spans the widest line
// from the view's left, whichever width the view had when the line was laid out.
TEST_F(RichEditCtrlTest, TheScrollRangeFollowsTheWidthOfTheView) {
    QScrollBar* bar = Widget()->horizontalScrollBar();
    control.SetWindowText("short\r\n" + std::string(60, 'w') + "\r\nshort");
    const int lineWidth = QFontMetrics(Widget()->font()).horizontalAdvance(QString(60, u'w'));
    auto resizeTo = [&](int width) {
        Widget()->resize(width, Widget()->height());
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    };
    resizeTo(lineWidth * 2);
    EXPECT_EQ(bar->maximum(), 0);
    // The text's width is the same at either narrower width: the range takes up what the view
    // leaves.
    resizeTo(lineWidth / 2);
    const int narrow = bar->maximum() + Widget()->viewport()->width();
    EXPECT_GT(bar->maximum(), 0);
    resizeTo(lineWidth / 3);
    EXPECT_EQ(bar->maximum() + Widget()->viewport()->width(), narrow);
    EXPECT_GE(narrow, lineWidth);
    EXPECT_LT(narrow, lineWidth + 40);
    resizeTo(lineWidth * 2);
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(RichEditCtrlTest, TheScrollRangeSpansTheWidestLineShownUntilTheTextIsReplaced) {
    QScrollBar* bar = Widget()->horizontalScrollBar();
    std::string shortLines;
    for (int i = 0; i < 100; ++i) {
        shortLines += "short\r\n";
    }
    control.SetWindowText(shortLines + std::string(300, 'w') + "\r\n" + shortLines + "short");
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    // The wide line in the middle is measured once it is shown.
    Widget()->verticalScrollBar()->setValue(95);
    QApplication::processEvents();  // the paint measures the line,
    QApplication::processEvents();  // and the scroll bars hear of it

    int shown = bar->maximum();
    EXPECT_GT(shown, 0);

    long wideStart = control.LineIndex(100);
    control.SetSel(wideStart + 300, wideStart + 300);
    QTest::keyClicks(Widget(), "wwwwwwwwww");
    QApplication::processEvents();
    EXPECT_GT(bar->maximum(), shown);
    int widest = bar->maximum();
    // A line break in the widest line leaves the range as it was, and the lines one under the
    // other at the same height.
    control.SetSel(wideStart + 150, wideStart + 150);
    QTest::keyClick(Widget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), widest);
    QTextDocument* document = Widget()->document();
    auto top = [&](int line) {
        return Widget()->cursorRect(QTextCursor(document->findBlockByNumber(line))).top();
    };
    int step = top(99) - top(98);
    EXPECT_GT(step, 0);
    EXPECT_EQ(top(100) - top(99), step);
    EXPECT_EQ(top(101) - top(100), step);
    EXPECT_EQ(top(102) - top(101), step);

    control.SetWindowText("short");
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
}

}  // namespace

// Lets the events an input led to run, its repaint and what that repaint schedules.
static void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// What the window shows (the pixels kept for it) against the editor's lines painted afresh.
static bool ShowsWhatItPaints(QPlainTextEdit* widget) {
    Settle();
    QWidget* viewport = widget->viewport();
    QWidget* window = widget->window();
    const QPoint at = viewport->mapTo(window, QPoint(0, 0));
    const QImage shown =
        window->windowHandle()
            ->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage painted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == painted;
}

TEST_F(RichEditCtrlTest, AfterEveryEditTheViewShowsWhatItWouldPaintAfresh) {
    // The caret steady, so that both pictures hold it.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    std::string text;
    for (int i = 0; i < 120; ++i) {
        text += "line " + std::to_string(i) + (i % 3 == 0 ? " select x from y" : "") + "\r\n";
    }
    control.SetWindowText(text + "last");
    for (int line : {41, 44, 47, 52}) {
        Colour(control.LineIndex(line), control.LineIndex(line) + 4, line % 2 == 0 ? kRed : kBlue);
    }
    // A line higher than the others: lines moving past it do not all move by one height.
    control.SetSel(control.LineIndex(50), control.LineIndex(50) + 4);
    control.SetSelectionCharFormat(FullFormat("Courier New Cyr", 480, CFE_BOLD, kRed));
    Widget()->verticalScrollBar()->setValue(40);
    ASSERT_TRUE(ShowsWhatItPaints(Widget()));

    auto caretAt = [&](int line, int offset) {
        control.SetSel(control.LineIndex(line) + offset, control.LineIndex(line) + offset);
    };
    auto key = [&](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Widget(), pressed, modifiers);
    };
    // The first line below the view, not even partly shown.
    auto firstHidden = [&] {
        const int lineHeight = Widget()->fontMetrics().height();
        return Widget()->verticalScrollBar()->value() +
               (Widget()->viewport()->height() + lineHeight - 1) / lineHeight;
    };
    struct Edit {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Edit> edits = {
        {"a letter", [&] { caretAt(45, 2), QTest::keyClicks(Widget(), "q"); }},
        {"a line break in a line", [&] { caretAt(45, 3), key(Qt::Key_Return); }},
        {"a line break at the end of a line", [&] { caretAt(43, 6), key(Qt::Key_Return); }},
        {"a line break at the start of a line", [&] { caretAt(42, 0), key(Qt::Key_Return); }},
        {"two lines joined", [&] { caretAt(46, 0), key(Qt::Key_Backspace); }},
        {"a line joined to the next", [&] { caretAt(44, 0), key(Qt::Key_Delete); }},
        {"a line break above the high line",
         [&] { caretAt(49, 1), key(Qt::Key_Return), key(Qt::Key_Return); }},
        {"the high line joined to the one above", [&] { caretAt(52, 0), key(Qt::Key_Backspace); }},
        {"three lines removed",
         [&] {
             control.SetSel(control.LineIndex(43) + 2, control.LineIndex(46) + 1);
             key(Qt::Key_Delete);
         }},
        {"three lines put in",
         [&] { caretAt(44, 1), control.ReplaceSel("one\r\ntwo\r\nthree\r\nfour", TRUE); }},
        {"undone and redone",
         [&] { key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Y, Qt::ControlModifier); }},
        {"four lines replaced by two",
         [&] {
             control.SetSel(control.LineIndex(44) + 2, control.LineIndex(47) + 3);
             control.ReplaceSel("one\r\ntwo", TRUE);
         }},
        {"a line break put in at the end of a line",
         [&] { caretAt(47, 7), control.ReplaceSel("\r\n", TRUE); }},
        {"lines put in at the end of a line",
         [&] { caretAt(45, 6), control.ReplaceSel("x\r\ny\r\n", TRUE); }},
        {"a line made longer, then a line break above it before the view paints",
         [&] {
             caretAt(47, 2), control.ReplaceSel(std::string(24, 'w').c_str(), TRUE);
             caretAt(45, 1), key(Qt::Key_Return);
         }},
        {"a longer line coming into view as lines are joined",
         [&] {
             QScrollBar* bar = Widget()->verticalScrollBar();
             const int shown = bar->value();
             caretAt(firstHidden(), 0), control.ReplaceSel(std::string(24, 'v').c_str(), TRUE);
             bar->setValue(shown);
             caretAt(46, 0), key(Qt::Key_Backspace);
         }},
        {"a longer line pushed out of view by a line break",
         [&] {
             caretAt(firstHidden() - 1, 0), control.ReplaceSel(std::string(24, 'u').c_str(), TRUE);
             ASSERT_TRUE(ShowsWhatItPaints(Widget()));
             caretAt(45, 1), key(Qt::Key_Return);
         }},
        {"a line break above a right-to-left line",
         [&] {
             caretAt(49, 0), control.ReplaceSel("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\r\n", TRUE);
             ASSERT_TRUE(ShowsWhatItPaints(Widget()));
             caretAt(45, 1), key(Qt::Key_Return);
         }},
        {"a line break above the view", [&] { caretAt(10, 2), control.ReplaceSel("\r\n"); }},
        {"a line break below the view", [&] { caretAt(100, 2), control.ReplaceSel("\r\n"); }},
        {"a line break in the last line shown",
         [&] {
             const int last = Widget()->verticalScrollBar()->value() +
                              Widget()->viewport()->height() / Widget()->fontMetrics().height() - 1;
             caretAt(last, 1), key(Qt::Key_Return), key(Qt::Key_Return);
         }},
        {"lines made and joined at the end",
         [&] {
             key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_Return), key(Qt::Key_Return);
             key(Qt::Key_Backspace), QTest::keyClicks(Widget(), "end");
         }},
        {"the last lines joined while the view shows the end",
         [&] { key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace); }},
    };
    for (const Edit& edit : edits) {
        edit.make();
        EXPECT_TRUE(ShowsWhatItPaints(Widget())) << edit.what;
    }
    QApplication::setCursorFlashTime(flashTime);
}

// Lines coloured while out of view take their formats when they come into view, or when they are
// laid out to be measured, and show exactly as lines coloured in view do.
TEST_F(RichEditCtrlTest, LinesColouredOutOfViewShowTheirFormatsOnceShownOrLaidOut) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "line " + std::to_string(i) + " select x from y\r\n";
    }
    // Colours without selecting: the view stays where it is.
    auto colourLines = [](CRichEditCtrl& target, int first, int last) {
        for (int line = first; line < last; ++line) {
            const long start = target.LineIndex(line);
            target.SetRangeCharFormat(start, start + 4, ColourFormat(line % 2 == 0 ? kRed : kBlue));
            target.SetRangeCharFormat(start + 9, start + 15,
                                      FullFormat("Courier New Cyr", 200, CFE_BOLD, kRed));
        }
    };
    control.SetWindowText(text);
    Settle();
    ASSERT_EQ(Widget()->verticalScrollBar()->value(), 0);
    colourLines(control, 300, 330);
    colourLines(control, 360, 362);
    Settle();

    // Measured, as moving the caret through it does: its layout holds its formats.
    QTextBlock measured = Widget()->document()->findBlockByNumber(361);
    Widget()->document()->documentLayout()->blockBoundingRect(measured);
    bool redWord = false;
    for (const QTextLayout::FormatRange& range : measured.layout()->formats()) {
        redWord = redWord || (range.start == 9 && range.length == 6 &&
                              range.format.foreground().color() == QColor(255, 0, 0) &&
                              range.format.font().bold());
    }
    EXPECT_TRUE(redWord) << "the layout of a line measured after it was coloured out of view";

    NotificationRecorder otherRecorder;
    CRichEditCtrl inView;
    otherRecorder.control = &inView;
    inView.Create(WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 400, 300},
                  &otherRecorder, 1000);
    auto* other = static_cast<QPlainTextEdit*>(inView.GetSafeHwnd());
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    inView.SetWindowText(text);
    other->verticalScrollBar()->setValue(300);
    Settle();
    colourLines(inView, 300, 330);
    Settle();

    Widget()->verticalScrollBar()->setValue(300);
    Settle();
    const QImage shown =
        Widget()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected =
        other->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown == expected);
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            red += shown.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 100) << "the coloured lines in view";
}

TEST_F(RichEditCtrlTest, TheScrollBarRepaintsWhenItsSliderMovesAndItsTroughPagesTheView) {
    QScrollBar* bar = Widget()->verticalScrollBar();
    PaintCounter counter;
    bar->installEventFilter(&counter);
    auto lineBreakAtLine = [&](int line) {
        Settle();
        counter.paints = 0;
        control.SetSel(control.LineIndex(line), control.LineIndex(line));
        QTest::keyClick(Widget(), Qt::Key_Return);
        Settle();
    };
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        lines += "x\r\n";
    }
    // In a long text a line more moves the slider by less than a pixel.
    control.SetWindowText(lines);
    QApplication::processEvents();
    const int maximum = bar->maximum();
    lineBreakAtLine(3);
    EXPECT_EQ(bar->maximum(), maximum + 1);
    EXPECT_EQ(counter.paints, 0);
    // In a short one the slider shrinks.
    control.SetWindowText(lines.substr(0, 3 * 30));
    lineBreakAtLine(3);
    EXPECT_GT(counter.paints, 0);
    bar->removeEventFilter(&counter);

    control.SetWindowText(lines);
    control.SetSel(0, 0);
    Settle();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(bar->value(), 5);
}

static void Settle();

// A line too long for Qt to lay out whole, between two short lines; the first short line holds
// the long line's first characters, to compare what the two show.
class LongLineTest : public RichEditCtrlTest {
  protected:
    void SetUp() override {
        RichEditCtrlTest::SetUp();
        while (longLine.size() < 200 * 1024) {
            longLine += "select a" + std::to_string(longLine.size()) + ", 'q' from b ";
        }
        text = longLine.substr(0, kShort) + "\r\n" + longLine + "\r\nend";
        control.SetWindowText(text);
        // A monospace font, as the editor's: a long line stands on a grid of its cells.
        control.SetSel(0, -1);
        control.SetSelectionCharFormat(FullFormat("Courier New Cyr", 200, 0, RGB(0, 0, 0)));
        control.SetSel(0, 0);
        Settle();
    }

    // The point in the view in the middle of the long line's character at `column`, from the
    // metrics of the short line above it.
    QPoint LongLinePoint(long column) {
        const QTextLine line = Widget()->document()->firstBlock().layout()->lineAt(0);
        const double cell = (line.cursorToX(kShort) - line.cursorToX(0)) / kShort;
        const double x = line.cursorToX(0) + cell * (static_cast<double>(column) + 0.5) -
                         Widget()->horizontalScrollBar()->value();
        QTextCursor cursor(Widget()->document());
        const QRect shortCaret = Widget()->cursorRect(cursor);
        return {static_cast<int>(std::floor(x)), shortCaret.center().y() + shortCaret.height()};
    }
    std::pair<long, long> Selection() {
        long start = -1;
        long end = -1;
        control.GetSel(start, end);
        return {start, end};
    }
    // Colour letters as Colours() gives them, of positions [from, to) only.
    std::string ColoursOf(long from, long to) {
        std::string letters;
        for (long i = from; i < to; ++i) {
            CHARFORMAT format = FormatAt(i);
            letters += format.crTextColor == kRed ? 'R' : format.crTextColor == kBlue ? 'B' : '.';
        }
        return letters;
    }

    static constexpr int kShort = 300;
    static constexpr long kLineStart = kShort + 1;
    std::string longLine;
    std::string text;
};

TEST_F(LongLineTest, TypingInTheMiddleKeepsTheTextAndItsFormatsAndShowsTheCaret) {
    const long middle = kLineStart + 100000;
    Colour(middle - 10, middle + 10, kRed);
    control.SetSel(middle, middle);
    QTest::keyClicks(Widget(), "xyz");
    QTest::keyClick(Widget(), Qt::Key_Backspace);
    std::string expected = text;
    // The line break before the line is two bytes.
    expected.insert(static_cast<std::size_t>(middle + 1), "xy");
    EXPECT_TRUE(control.GetWindowText() == expected);
    // Typed text takes the format of the character before it.
    EXPECT_EQ(ColoursOf(middle - 11, middle + 13), ".RRRRRRRRRRRRRRRRRRRRRR.");
    control.SetSel(middle + 2, middle + 2);
    Settle();
    // The caret stands in view, and a click where it is finds it.
    const QPoint caret = LongLinePoint(middle + 2 - kLineStart) - QPoint(2, 0);
    EXPECT_GT(caret.x(), 0);
    EXPECT_LT(caret.x(), Widget()->viewport()->width());
    QTest::mouseClick(Widget()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      LongLinePoint(middle - 40 - kLineStart) - QPoint(2, 0));
    EXPECT_EQ(Selection(), std::make_pair(middle - 40, middle - 40));
}

TEST_F(LongLineTest, ClicksKeysAndDragsSelectByCharactersAndCopyTheExactText) {
    QWidget* view = Widget()->viewport();
    const long lineEnd = kLineStart + static_cast<long>(longLine.size());
    // A click on the left half of a character puts the caret before it, on the right half after.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, LongLinePoint(37) - QPoint(2, 0));
    EXPECT_EQ(Selection(), std::make_pair(kLineStart + 37, kLineStart + 37));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, LongLinePoint(37) + QPoint(2, 0));
    EXPECT_EQ(Selection(), std::make_pair(kLineStart + 38, kLineStart + 38));

    QTest::keyClick(Widget(), Qt::Key_End);
    EXPECT_EQ(Selection(), std::make_pair(lineEnd, lineEnd));
    const QPoint end = LongLinePoint(lineEnd - kLineStart) - QPoint(1, 0);
    EXPECT_GT(end.x(), 0);
    EXPECT_LT(end.x(), view->width());
    // A click past the end of the line puts the caret at its end.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, end + QPoint(40, 0));
    EXPECT_EQ(Selection(), std::make_pair(lineEnd, lineEnd));
    QTest::keyClick(Widget(), Qt::Key_Home);
    EXPECT_EQ(Selection(), std::make_pair(kLineStart, kLineStart));
    EXPECT_EQ(Widget()->horizontalScrollBar()->value(), 0);

    // Shift+arrows select by characters; the copy holds exactly those.
    control.SetSel(kLineStart + 150000, kLineStart + 150000);
    Settle();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(Widget(), Qt::Key_Right, Qt::ShiftModifier);
    }
    QTest::keyClick(Widget(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(control.GetSelText(), longLine.substr(150000, 4));
    QTest::keyClick(Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longLine.substr(150000, 4));

    // A drag selects from the press to the pointer.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, LongLinePoint(150010) - QPoint(2, 0));
    QTest::mouseMove(view, LongLinePoint(150030) - QPoint(2, 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, LongLinePoint(150030) - QPoint(2, 0));
    EXPECT_EQ(Selection(), std::make_pair(kLineStart + 150010, kLineStart + 150030));
    EXPECT_EQ(control.GetSelText(), longLine.substr(150010, 20));
}

// Left, Right, Home, by words with Ctrl and selecting with Shift, go in the long line where Qt's
// own handling goes in the short line above it, which holds the same characters.
TEST_F(LongLineTest, CharacterWordAndLineMovesGoWhereTheyGoInAShortLine) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const struct {
        const char* name;
        long anchor;
        long caret;
        std::vector<Key> keys;
    } cases[] = {
        {"Right and Left", 40, 40, {{Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Left, {}}}},
        {"Left to the start", 2, 2, {{Qt::Key_Left, {}}, {Qt::Key_Left, {}}}},
        {"Ctrl+Right over words, commas and quotes",
         3,
         3,
         {{Qt::Key_Right, ctrl},
          {Qt::Key_Right, ctrl},
          {Qt::Key_Right, ctrl},
          {Qt::Key_Right, ctrl},
          {Qt::Key_Right, ctrl}}},
        {"Ctrl+Left back over them",
         60,
         60,
         {{Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}}},
        {"Shift+Right selects, Shift+Left gives back",
         100,
         100,
         {{Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Left, shift}}},
        {"Shift+Ctrl+Left selects words",
         80,
         80,
         {{Qt::Key_Left, ctrlShift}, {Qt::Key_Left, ctrlShift}}},
        {"Left collapses a selection to its start", 120, 110, {{Qt::Key_Left, {}}}},
        {"Right collapses a selection to its end", 110, 120, {{Qt::Key_Right, {}}}},
        {"Right after a selection made leftwards", 120, 110, {{Qt::Key_Right, {}}}},
        {"Ctrl+Right from a selection goes from the caret", 120, 110, {{Qt::Key_Right, ctrl}}},
        {"Home", 150, 150, {{Qt::Key_Home, {}}}},
        {"Shift+Home selects to the start", 150, 150, {{Qt::Key_Home, shift}}},
    };
    const QTextDocument* doc = Widget()->document();
    for (const auto& each : cases) {
        std::pair<long, long> results[2];
        for (int inLong = 0; inLong < 2; ++inLong) {
            const long start = inLong == 1 ? kLineStart : 0;
            control.SetSel(start + each.anchor, start + each.caret);
            Settle();
            for (const Key& key : each.keys) {
                QTest::keyClick(Widget(), key.key, key.modifiers);
            }
            const QTextCursor cursor = Widget()->textCursor();
            results[inLong] = {cursor.anchor() - start, cursor.position() - start};
            EXPECT_EQ(doc->findBlock(cursor.position()).blockNumber(), inLong) << each.name;
        }
        EXPECT_EQ(results[1], results[0]) << each.name;
        EXPECT_NE(results[0], std::make_pair(each.anchor, each.caret)) << each.name;
    }
}

// At the ends of the long line the caret goes to the neighbouring lines and to the ends of the
// text as Qt's handling takes it there from short lines; a focus change leaves the caret and the
// selection in the long line as they were.
TEST_F(LongLineTest, MovesAtTheEndsOfTheLongLineAndFocusChangesKeepTheCaret) {
    const long lineEnd = kLineStart + static_cast<long>(longLine.size());
    // The line break counts as one position; "end" follows it.
    const long textEnd = lineEnd + 4;
    const struct {
        const char* name;
        long anchor;
        long caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        long expectedAnchor;
        long expectedCaret;
    } cases[] = {
        {"Left at the start", kLineStart, kLineStart, Qt::Key_Left, {}, kShort, kShort},
        {"Right at the end", lineEnd, lineEnd, Qt::Key_Right, {}, lineEnd + 1, lineEnd + 1},
        {"Ctrl+Left at the start", kLineStart, kLineStart, Qt::Key_Left, Qt::ControlModifier,
         kShort, kShort},
        {"Shift+Right at the end", lineEnd, lineEnd, Qt::Key_Right, Qt::ShiftModifier, lineEnd,
         lineEnd + 1},
        {"End", kLineStart + 5, kLineStart + 5, Qt::Key_End, {}, lineEnd, lineEnd},
        {"Shift+End", kLineStart + 5, kLineStart + 5, Qt::Key_End, Qt::ShiftModifier,
         kLineStart + 5, lineEnd},
        {"Ctrl+End", kLineStart + 5, kLineStart + 5, Qt::Key_End, Qt::ControlModifier, textEnd,
         textEnd},
        {"Shift+Ctrl+Home", kLineStart + 5, kLineStart + 5, Qt::Key_Home,
         Qt::ControlModifier | Qt::ShiftModifier, kLineStart + 5, 0},
    };
    for (const auto& each : cases) {
        control.SetSel(each.anchor, each.caret);
        Settle();
        QTest::keyClick(Widget(), each.key, each.modifiers);
        const QTextCursor cursor = Widget()->textCursor();
        EXPECT_EQ(std::make_pair(static_cast<long>(cursor.anchor()),
                                 static_cast<long>(cursor.position())),
                  std::make_pair(each.expectedAnchor, each.expectedCaret))
            << each.name;
    }

    // A selection made with Shift in the middle of the long line survives the focus going away
    // and coming back, and the caret goes on from where it was.
    control.SetSel(kLineStart + 150000, kLineStart + 150000);
    Settle();
    QTest::keyClick(Widget(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(Widget(), Qt::Key_Right, Qt::ShiftModifier);
    QLineEdit other(Widget()->window());
    other.show();
    other.setFocus();
    Settle();
    EXPECT_FALSE(Widget()->hasFocus());
    Widget()->setFocus();
    Settle();
    EXPECT_TRUE(Widget()->hasFocus());
    EXPECT_EQ(Selection(), std::make_pair(kLineStart + 150000, kLineStart + 150002));
    QTest::keyClick(Widget(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(control.GetSelText(), longLine.substr(150000, 3));
    // The input method finds the caret and the anchor where the short line above has them.
    for (const auto query : {Qt::ImCursorRectangle, Qt::ImAnchorRectangle}) {
        control.SetSel(kLineStart + 20, kLineStart + 20);
        Settle();
        Widget()->horizontalScrollBar()->setValue(0);
        const QRect inLong = Widget()->inputMethodQuery(query).toRect();
        control.SetSel(20, 20);
        Settle();
        Widget()->horizontalScrollBar()->setValue(0);
        const QRect inShort = Widget()->inputMethodQuery(query).toRect();
        EXPECT_NEAR(inLong.left(), inShort.left(), 1) << query;
        EXPECT_EQ(inLong.height(), inShort.height()) << query;
        EXPECT_EQ(inLong.top(), inShort.bottom() + 1) << query;
    }
    // A click after the focus came back puts the caret under the pointer.
    QTest::mouseClick(Widget()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      LongLinePoint(150010) - QPoint(2, 0));
    EXPECT_EQ(Selection(), std::make_pair(kLineStart + 150010, kLineStart + 150010));
}

// Up and Down keep the column the caret had before the first of them (the text's characters all
// stand on the same grid), to, from and across the long line, until the caret moves otherwise.
TEST_F(LongLineTest, UpAndDownKeepTheCaretsColumn) {
    const long lineStarts[] = {0, kLineStart, kLineStart + static_cast<long>(longLine.size()) + 1};
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int line;  // where the caret is after the step
        long column;
    };
    struct Case {
        const char* what;
        int line;
        long column;
        std::vector<Step> steps;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const std::vector<Case> cases = {
        {"from the short line down and back",
         0,
         120,
         {{Qt::Key_Down, none, 1, 120},
          {Qt::Key_Down, none, 2, 3},
          {Qt::Key_Up, none, 1, 120},
          {Qt::Key_Up, none, 0, 120},
          {Qt::Key_Up, none, 0, 120}}},
        {"from far in the long line over shorter lines",
         1,
         150000,
         {{Qt::Key_Up, none, 0, 300},
          {Qt::Key_Down, none, 1, 150000},
          {Qt::Key_Down, none, 2, 3},
          {Qt::Key_Down, none, 2, 3},
          {Qt::Key_Up, none, 1, 150000}}},
        {"a move sideways takes the column it leaves",
         1,
         150000,
         {{Qt::Key_Up, none, 0, 300},
          {Qt::Key_Left, none, 0, 299},
          {Qt::Key_Down, none, 1, 299},
          {Qt::Key_Down, none, 2, 3},
          {Qt::Key_Up, none, 1, 299}}},
        {"typing takes the column it leaves",
         1,
         150000,
         {{Qt::Key_Down, none, 2, 3}, {Qt::Key_X, none, 2, 4}, {Qt::Key_Up, none, 1, 4}}},
    };
    // Shift selects from where the caret was; the caret far in the long line stands in view.
    control.SetSel(10, 10);
    QTest::keyClick(Widget(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::make_pair(10L, kLineStart + 10));
    control.SetSel(lineStarts[2] + 1, lineStarts[2] + 1);
    Settle();
    control.SetSel(kLineStart + 150000, kLineStart + 150000);
    QTest::keyClick(Widget(), Qt::Key_Up);
    QTest::keyClick(Widget(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(Selection(), std::make_pair(kLineStart + 150000, kLineStart + 150000));
    const QPoint caret = LongLinePoint(150000);
    EXPECT_GT(caret.x(), 0);
    EXPECT_LT(caret.x(), Widget()->viewport()->width());

    // Each case from the text as it was (the last one types).
    for (const Case& each : cases) {
        control.SetWindowText(text);
        const long start = lineStarts[each.line] + each.column;
        control.SetSel(start, start);
        Settle();
        for (std::size_t k = 0; k < each.steps.size(); ++k) {
            const Step& step = each.steps[k];
            QTest::keyClick(Widget(), step.key, step.modifiers);
            const long expected = lineStarts[step.line] + step.column;
            EXPECT_EQ(Selection(), std::make_pair(expected, expected))
                << each.what << ", step " << k + 1;
        }
    }
}

// After a key typed in the long line the caret is shown at once and its blinking starts again from
// there, whatever its phase was, as on a short line.
TEST_F(LongLineTest, TheCaretIsShownAfterAKeyAndBlinksOn) {
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(1000);
    Widget()->activateWindow();
    Widget()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Widget()));
    ASSERT_TRUE(Widget()->hasFocus());
    // Between the two blanks of " b select": nothing but the caret is drawn in its column.
    const long column = static_cast<long>(longLine.find(" select", 100000)) - 1;
    ASSERT_EQ(longLine.substr(static_cast<std::size_t>(column), 2), "b ");
    control.SetSel(kLineStart + column + 1, kLineStart + column + 1);
    Settle();
    // Whether the caret's column holds ink in most rows of the line: the caret is drawn.
    auto caretShown = [&](long at) {
        const QImage shown = Widget()->viewport()->grab().toImage();
        const QPoint middle = LongLinePoint(at);
        const QPoint next = LongLinePoint(at + 1);
        const int x = middle.x() - (next.x() - middle.x()) / 2;
        const int height = Widget()->cursorRect(QTextCursor(Widget()->document())).height();
        int inked = 0;
        for (int y = middle.y() - height / 2; y < middle.y() + height / 2; ++y) {
            bool ink = false;
            for (int dx = -2; dx <= 2; ++dx) {
                ink = ink || qGray(shown.pixel(std::clamp(x + dx, 0, shown.width() - 1),
                                               std::clamp(y, 0, shown.height() - 1))) < 128;
            }
            inked += ink ? 1 : 0;
        }
        return inked > height / 2;
    };
    auto waitFor = [&](bool shown, long at) {
        for (int i = 0; i < 300 && caretShown(at) != shown; ++i) {
            QTest::qWait(10);
        }
        return caretShown(at) == shown;
    };
    ASSERT_TRUE(waitFor(false, column + 1)) << "the caret never blinked off";
    // Late in the hidden half of the blink, which would end soon after the key.
    QTest::qWait(300);
    QElapsedTimer sinceKey;
    sinceKey.start();
    QTest::keyClick(Widget(), Qt::Key_Space);
    EXPECT_TRUE(caretShown(column + 2));
    QTest::qWait(250);
    const bool stillShown = caretShown(column + 2);
    // Only when this ran in less than the shown half of a blink does it tell anything.
    if (sinceKey.elapsed() < 450) {
        EXPECT_TRUE(stillShown) << "the blinking went on from its phase before the key";
    }
    EXPECT_TRUE(waitFor(false, column + 2)) << "the caret stopped blinking";
    EXPECT_TRUE(waitFor(true, column + 2)) << "the caret stopped blinking";
    QApplication::setCursorFlashTime(flashTime);
}

TEST_F(LongLineTest, TheLongLineLooksLikeAShortLineOfTheSameText) {
    // The caret steady and off both lines; the same characters selected and coloured in both.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    for (long lineStart : {0L, kLineStart}) {
        Colour(lineStart + 7, lineStart + 12, kRed);
        Colour(lineStart + 20, lineStart + 24, kBlue);
    }
    control.SetSel(static_cast<long>(text.size()), static_cast<long>(text.size()));
    Settle();
    QImage shown = Widget()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QApplication::setCursorFlashTime(flashTime);
    QTextCursor cursor(Widget()->document());
    const QRect shortLine = Widget()->cursorRect(cursor);
    const int height = shortLine.height();
    const QImage first = shown.copy(0, shortLine.top(), shown.width(), height);
    const QImage second = shown.copy(0, shortLine.top() + height, shown.width(), height);
    EXPECT_EQ(first, second);
    // Not blank: the text is painted, red and blue among it.
    int inked = 0;
    bool red = false;
    bool blue = false;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QColor colour = first.pixelColor(x, y);
            inked += first.pixel(x, y) != first.pixel(0, 0) ? 1 : 0;
            red = red || (colour.red() > 200 && colour.green() < 80 && colour.blue() < 80);
            blue = blue || (colour.blue() > 200 && colour.red() < 80 && colour.green() < 80);
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}
