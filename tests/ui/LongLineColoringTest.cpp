#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "ui/CMainDialog.h"
#include "util/Globals.h"

namespace {

// A window whose editor is typed into, and one that colours each text afresh to compare with.
class LongLineColoringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousColorFile = g_colorFile;
        g_colorFile = std::string(QUILLMAR_SOURCE_DIR) + "/res/settings/color/color.ini";
        typed = Open();
        fresh = Open();
        static_cast<QPlainTextEdit*>(typed->Editor().GetSafeHwnd())->setFocus();
    }
    void TearDown() override {
        typed.reset();
        fresh.reset();
        g_colorFile = previousColorFile;
    }

    static std::unique_ptr<CMainDialog> Open() {
        auto dialog = std::make_unique<CMainDialog>();
        dialog->Create();
        dialog->GetSafeHwnd()->show();
        return dialog;
    }
    QWidget* TypedWidget() { return typed->Editor().GetSafeHwnd(); }

    // The colour and weight of positions [from, to) when they are the same all over it.
    static bool Uniform(CRichEditCtrl& editor, long from, long to, CHARFORMAT& format) {
        editor.SetSel(from, to);
        const DWORD same = editor.GetSelectionCharFormat(format);
        return (same & CFM_COLOR) != 0 && (same & CFM_BOLD) != 0;
    }
    // The first position in [from, to) whose colour or weight differs between the two editors,
    // or -1.
    static long FirstDifference(CRichEditCtrl& a, CRichEditCtrl& b, long from, long to) {
        CHARFORMAT first;
        CHARFORMAT second;
        const bool uniformA = Uniform(a, from, to, first);
        const bool uniformB = Uniform(b, from, to, second);
        if (uniformA && uniformB) {
            const bool same = first.crTextColor == second.crTextColor &&
                              (first.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR)) ==
                                  (second.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR));
            return same ? -1 : from;
        }
        if (to - from == 1) {
            return from;
        }
        const long middle = from + (to - from) / 2;
        const long left = FirstDifference(a, b, from, middle);
        return left >= 0 ? left : FirstDifference(a, b, middle, to);
    }
    // Compares the typed editor's colours with those of its text coloured afresh.
    void ExpectColouredAfresh(const std::string& step) {
        CHARRANGE kept;
        typed->Editor().GetSel(kept);
        fresh->Editor().SetWindowText(typed->Editor().GetWindowText());
        fresh->RecolorAll();
        const long length = typed->Editor().GetTextLength();
        ASSERT_EQ(fresh->Editor().GetTextLength(), length);
        const long difference = FirstDifference(typed->Editor(), fresh->Editor(), 0, length + 1);
        EXPECT_EQ(difference, -1) << step << ": "
                                  << typed->Editor().GetTextRange(std::max(0L, difference - 20),
                                                                  difference + 20);
        typed->Editor().SetSel(kept);
    }

    std::string previousColorFile;
    std::unique_ptr<CMainDialog> typed;
    std::unique_ptr<CMainDialog> fresh;
};

// The control positions that UTF-8 text takes: one a character, two outside the Basic
// Multilingual Plane.
long Positions(const std::string& text) {
    long positions = 0;
    for (unsigned char c : text) {
        positions += (c & 0xC0) == 0x80 ? 0 : ((c & 0xF8) == 0xF0 ? 2 : 1);
    }
    return positions;
}

// A line of about 200 KB: its first half with block comments, its second half without, quoted
// texts with characters of two, three and four bytes.
std::string LongLine() {
    std::string line;
    while (line.size() < 100 * 1024) {
        line += "select a, b from t where c = 'café' /* note */ and count(d) = 1; ";
    }
    while (line.size() < 200 * 1024) {
        line += "insert into t values ('€ x', \"q\", `g`, '\xF0\x9F\x98\x80', 2) union select 3; ";
    }
    return line;
}

TEST_F(LongLineColoringTest, TypingInTheMiddleColoursAsColouringTheWholeTextAfresh) {
    const std::string line = LongLine();
    // A statement in the middle of each half.
    const long statements[] = {Positions(line.substr(0, line.find("select", 50 * 1024))),
                               Positions(line.substr(0, line.find("insert", 150 * 1024)))};
    struct Edit {
        const char* what;
        long offset;  // from the start of a statement's "select"/"insert"
        bool secondHalf;
        std::vector<Qt::Key> keys;
    };
    const std::vector<Edit> edits = {
        {"inside a keyword", 3, false, {Qt::Key_X, Qt::Key_Backspace, Qt::Key_Delete}},
        {"before and after a keyword", 0, false, {Qt::Key_X, Qt::Key_Space, Qt::Key_Backspace}},
        {"opening and closing a quote",
         7,
         false,
         {Qt::Key_Apostrophe, Qt::Key_B, Qt::Key_Apostrophe, Qt::Key_Backspace}},
        {"opening a comment that a later one closes",
         7,
         false,
         {Qt::Key_Slash, Qt::Key_Asterisk, Qt::Key_S, Qt::Key_Backspace, Qt::Key_Backspace}},
        {"opening a comment that swallows the rest",
         7,
         true,
         {Qt::Key_Slash, Qt::Key_Asterisk, Qt::Key_S, Qt::Key_Space, Qt::Key_Backspace}},
        {"a line comment", 7, true, {Qt::Key_Minus, Qt::Key_Minus, Qt::Key_E, Qt::Key_Backspace}},
        {"inside a quoted text", 24, true, {Qt::Key_Apostrophe, Qt::Key_Z, Qt::Key_Delete}},
        {"closing a comment early and opening it again",
         40,
         false,
         {Qt::Key_Asterisk, Qt::Key_Slash, Qt::Key_Backspace, Qt::Key_Backspace}},
        {"deleting a quote's opening and typing it again",
         30,
         false,
         {Qt::Key_Backspace, Qt::Key_Apostrophe, Qt::Key_Delete, Qt::Key_Apostrophe}},
        {"a double quote left open",
         0,
         true,
         {Qt::Key_QuoteDbl, Qt::Key_A, Qt::Key_Space, Qt::Key_QuoteDbl}},
    };
    for (const Edit& edit : edits) {
        typed->Editor().SetWindowText(line);
        typed->RecolorAll();
        const long statement = statements[edit.secondHalf ? 1 : 0];
        ASSERT_EQ(typed->Editor().GetTextRange(statement, statement + 6),
                  edit.secondHalf ? "insert" : "select")
            << edit.what;
        const long caret = statement + edit.offset;
        typed->Editor().SetSel(caret, caret);
        ExpectColouredAfresh(std::string(edit.what) + ", before typing");
        for (std::size_t k = 0; k < edit.keys.size(); ++k) {
            QTest::keyClick(TypedWidget(), edit.keys[k]);
            ExpectColouredAfresh(std::string(edit.what) + ", key " + std::to_string(k + 1));
        }
    }
}

// The first key after RecolorAll colours around the edit, as the keys after it do: colours far from
// it stay as they were.
TEST_F(LongLineColoringTest, TheFirstKeyAfterRecolouringAllColoursAroundTheEdit) {
    const std::string line = LongLine();
    typed->Editor().SetWindowText(line);
    typed->RecolorAll();
    const long caret = Positions(line.substr(0, line.find("select", 50 * 1024))) + 3;
    const long far = caret + 20 * 1024;
    CHARFORMAT marked;
    marked.cbSize = sizeof marked;
    marked.dwMask = CFM_COLOR;
    marked.crTextColor = RGB(1, 2, 3);
    typed->Editor().SetSel(far, far + 5);
    typed->Editor().SetSelectionCharFormat(marked);
    typed->Editor().SetSel(caret, caret);
    QTest::keyClick(TypedWidget(), Qt::Key_X);

    fresh->Editor().SetWindowText(typed->Editor().GetWindowText());
    fresh->RecolorAll();
    EXPECT_EQ(FirstDifference(typed->Editor(), fresh->Editor(), caret - 2000, caret + 2000), -1);
    CHARFORMAT format;
    ASSERT_TRUE(Uniform(typed->Editor(), far + 1, far + 6, format));
    EXPECT_EQ(format.crTextColor, RGB(1, 2, 3));
}

// A long line after a line that leaves a quoted text or a comment open is coloured on its own at
// each key, as a line after one that leaves nothing open is.
TEST_F(LongLineColoringTest, ALongLineAfterAnOpenConstructIsColouredOnItsOwn) {
    // The half without comments, which nothing in it closes.
    const std::string whole = LongLine();
    const std::string line = whole.substr(whole.find("insert"));
    const long caret = Positions(line.substr(0, line.find("insert", 50 * 1024))) + 7;
    // The same line before it, but leaving nothing open: the long line's colours are its own.
    const std::string closed = "-- open";
    for (const std::string open : {"/* open", "'open  ", "\"open  "}) {
        typed->Editor().SetWindowText(open + "\r\n" + line);
        const long lineStart = typed->Editor().LineIndex(1);
        ASSERT_EQ(lineStart, static_cast<long>(open.size()) + 1) << open;
        // The caret in the long line when all is coloured, as after Open.
        typed->Editor().SetSel(lineStart + caret, lineStart + caret);
        typed->RecolorAll();
        const std::vector<Qt::Key> keys = {Qt::Key_X, Qt::Key_Apostrophe, Qt::Key_Backspace,
                                           Qt::Key_Slash, Qt::Key_Asterisk};
        for (std::size_t k = 0; k < keys.size(); ++k) {
            QTest::keyClick(TypedWidget(), keys[k]);
            std::string text = typed->Editor().GetWindowText();
            text.replace(0, closed.size(), closed);
            fresh->Editor().SetWindowText(text);
            fresh->RecolorAll();
            const long end = typed->Editor().GetTextLength();
            EXPECT_EQ(FirstDifference(typed->Editor(), fresh->Editor(), lineStart, end + 1), -1)
                << open << ", key " << k + 1;
        }
    }
}

// Deleting the end of a comment makes it run to the next one's end, and typing inside the longer
// comment and after it keeps the colours of the whole text.
TEST_F(LongLineColoringTest, DeletingACommentsEndAndTypingInsideIt) {
    const std::string line = LongLine();
    typed->Editor().SetWindowText(line);
    typed->RecolorAll();
    const long position = Positions(line.substr(0, line.find("*/", 60 * 1024) + 2));
    ASSERT_EQ(typed->Editor().GetTextRange(position - 2, position), "*/");
    typed->Editor().SetSel(position, position);
    const std::vector<std::pair<Qt::Key, long>> steps = {
        {Qt::Key_Backspace, 0}, {Qt::Key_Backspace, 0},  {Qt::Key_X, -10},
        {Qt::Key_Backspace, 0}, {Qt::Key_Slash, 30},     {Qt::Key_Asterisk, 0},
        {Qt::Key_Backspace, 0}, {Qt::Key_Asterisk, -40}, {Qt::Key_Slash, 0},
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].second != 0) {
            long start = 0;
            long end = 0;
            typed->Editor().GetSel(start, end);
            typed->Editor().SetSel(start + steps[k].second, start + steps[k].second);
        }
        QTest::keyClick(TypedWidget(), steps[k].first);
        ExpectColouredAfresh("step " + std::to_string(k + 1));
    }
}

}  // namespace
