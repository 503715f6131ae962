/*
 * Drives the SQL editor of a real CMainDialog through Qt key events and menu commands, then checks
 * the text, the colour of its characters, the caret and view, and the bytes written to disk. The
 * fixture points g_colorFile at a settings file before it creates the window, and each test gets
 * its own temporary folder. Files reach the dialog through scripted prompts: a test queues the
 * answers first, sends the command, then inspects the recorded questions and file dialogs. Colours
 * turns the editor's formatting into a string with one letter per position, so that expected
 * colourings can be written next to the text they belong to.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "res/resource.h"
#include "tests/support/ScriptedPromptService.h"
#include "ui/CMainDialog.h"
#include "util/Globals.h"

namespace {

// Binary mode keeps CR LF pairs and Ctrl+Z as they are on disk. A file that cannot be opened reads
// as an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on disk before
// the dialog is told to open the file.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// One letter per position of the editor's text, as the user sees it: d bold steel blue
// (directives), K blue (keywords), P dark blue (pragmas), S ochre (strings), C light grey
// (comments), . black; every coloured character must be in Courier New Cyr, 10 points. Reads
// positions [from, to), to -1 being the end.
std::string Colours(CRichEditCtrl& editor, long from = 0, long to = -1) {
    // COLORREF keeps blue in the high byte and red in the low one: 0x00FF0000 is pure blue, and
    // 0x000261B1 is red B1, green 61, blue 02. The letters are upper case here because bold is
    // what lowers them.
    static const std::map<COLORREF, char> letters = {{0x00985205, 'D'}, {0x00FF0000, 'K'},
                                                     {0x00C80000, 'P'}, {0x000261B1, 'S'},
                                                     {0x00C8C8C8, 'C'}, {0x00000000, '.'}};
    // Reading a format means selecting the character, so the caller's selection is kept here and
    // put back at the end. A start and end pair does not say at which end the caret stood, so
    // tests that care about the direction of a selection look at the cursor before they call this.
    CHARRANGE kept;
    editor.GetSel(kept);
    std::string shown;
    // Positions count a line break as one, although GetWindowText returns it as CR LF. In the
    // expected strings a line therefore has one letter more than its visible characters, the last
    // one standing for the break.
    long length = to < 0 ? editor.GetTextLength() : to;
    for (long i = from; i < length; ++i) {
        editor.SetSel(i, i + 1);
        CHARFORMAT format;
        editor.GetSelectionCharFormat(format);
        // With CFE_AUTOCOLOR set the colour field carries no meaning, so the position shows as '-'
        // and its font goes unchecked. A '-' in a result means text that was given no explicit
        // colour.
        if ((format.dwEffects & CFE_AUTOCOLOR) != 0) {
            shown += '-';
            continue;
        }
        EXPECT_STREQ(format.szFaceName, "Courier New Cyr") << "at " << i;
        // Heights are in twips, 20 to the point, so 200 is 10 points.
        EXPECT_EQ(format.yHeight, 200) << "at " << i;
        auto found = letters.find(format.crTextColor);
        char letter = found != letters.end() ? found->second : '?';
        // Adding 32 turns an ASCII capital into its small letter: bold 'D' shows as 'd'. The same
        // sum gives odd characters for the other two marks, so bold black appears as 'N' and a
        // bold unknown colour as '_', and neither can pass for a plain one.
        shown += (format.dwEffects & CFE_BOLD) != 0 ? static_cast<char>(letter + 32) : letter;
    }
    editor.SetSel(kept);
    return shown;
}

class EditorColoringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previousColorFile = g_colorFile;
        g_colorFile = std::string(QUILLMAR_SOURCE_DIR) + "/res/settings/color/color.ini";
        OpenWindow();
    }
    // The window goes first, while g_colorFile still has the test's value; the global is then
    // restored for whatever runs next in the process.
    void TearDown() override {
        dialog.reset();
        g_colorFile = previousColorFile;
    }

    // Also called in the middle of a test to start afresh. The old dialog is destroyed before the
    // new one is built, so the two do not exist together, and any pointer taken from the old
    // window is dangling afterwards. Key events need the exposed window and the focus set at the
    // end.
    void OpenWindow() {
        dialog.reset();
        dialog = std::make_unique<CMainDialog>();
        dialog->Create();
        dialog->GetSafeHwnd()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->GetSafeHwnd()));
        Widget()->setFocus();
    }

    CRichEditCtrl& Editor() { return dialog->Editor(); }
    // The cast is unchecked and relies on the editor's handle being a QPlainTextEdit. It is looked
    // up on each call, so it stays right after OpenWindow has replaced the dialog.
    QPlainTextEdit* Widget() { return static_cast<QPlainTextEdit*>(Editor().GetSafeHwnd()); }
    std::string Path(const char* name) { return folder.filePath(name).toStdString(); }

    // Loads the text as Open does: into the editor, then coloured whole.
    void Load(const std::string& text) {
        // No file command is involved, so the text counts as unsaved: a test that calls Load and
        // then Open must also queue an answer to the question about saving.
        Editor().SetWindowText(text);
        dialog->RecolorAll();
    }
    void PutCaret(long position) { Editor().SetSel(position, position); }
    void Open(const std::string& path) {
        // The choice must be queued before the command is sent, because the file dialog is
        // answered while SendCommand runs. With nothing queued the dialog counts as cancelled.
        prompts->QueueFileChoice(path);
        dialog->SendCommand(ID_FILE_OPEN);
    }
    void Save(const std::string& path) {
        prompts->QueueFileChoice(path);
        dialog->SendCommand(ID_FILE_SAVE);
    }

    QTemporaryDir folder;
    std::string previousColorFile;
    // Declared before dialog, so it is destroyed after it and outlives the window that asks the
    // questions.
    ScopedPrompts prompts;
    std::unique_ptr<CMainDialog> dialog;
};

TEST_F(EditorColoringTest, TypingColoursTheWordsAsTheyAreTyped) {
    QTest::keyClicks(Widget(), "select a from b where c = 'x' and count(d)");
    EXPECT_EQ(Colours(Editor()), "dddddd...KKKK...KKKKK.....SSS.KKK.PPPPP...");
}

TEST_F(EditorColoringTest, AfterAKeystrokeOnlyTheCaretsLineIsColoured) {
    // Load colours the text as a whole, so the block comment opened on the fourth line reaches
    // over the select on the fifth, which comes out as C and not as a directive.
    Load("select\r\nx\r\nselect\r\n/* a\r\nselect\r\n*/");
    EXPECT_EQ(Colours(Editor()),
              "dddddd."
              ".."
              "dddddd."
              "CCCCC"
              "CCCCCCC"
              "CC");
    // An opened block comment colours to the end of its line only.
    PutCaret(8);
    QTest::keyClicks(Widget(), " /*");
    EXPECT_EQ(Colours(Editor()),
              "dddddd."
              "..CCC"
              "dddddd."
              "CCCCC"
              "CCCCCCC"
              "CC");
    // Typing inside a block comment that spans lines colours that line on its own.
    PutCaret(30);
    QTest::keyClick(Widget(), Qt::Key_Space);
    EXPECT_EQ(Colours(Editor()),
              "dddddd."
              "..CCC"
              "dddddd."
              "CCCCC"
              "dddddd.C"
              "CC");
}

TEST_F(EditorColoringTest, PastedLinesKeepTheFormatTheyArrivedWithExceptTheCaretsLine) {
    Load("// c");
    PutCaret(4);
    // The pasted text takes the comment format at the caret. The caret ends on the third line, so
    // that line alone is coloured anew, while the second stays grey although it reads select.
    QApplication::clipboard()->setText("select\nselect\nselect");
    QTest::keySequence(Widget(), QKeySequence::Paste);
    EXPECT_EQ(Editor().GetWindowText(), "// cselect\r\nselect\r\nselect");
    EXPECT_EQ(Colours(Editor()),
              "CCCCCCCCCCC"
              "CCCCCCC"
              "dddddd");
}

TEST_F(EditorColoringTest, DeletingUndoingAndRedoingRecolour) {
    Load("selectx y");
    EXPECT_EQ(Colours(Editor()), ".........");
    PutCaret(6);
    QTest::keyClick(Widget(), Qt::Key_Delete);
    EXPECT_EQ(Colours(Editor()), "dddddd..");
    // A single Undo must bring the x back, so recolouring may not add an undo step of its own.
    // Both Undo and Redo must also recolour the line, since select is a directive only without the
    // x.
    QTest::keySequence(Widget(), QKeySequence::Undo);
    EXPECT_EQ(Editor().GetWindowText(), "selectx y");
    EXPECT_EQ(Colours(Editor()), ".........");
    QTest::keySequence(Widget(), QKeySequence::Redo);
    EXPECT_EQ(Editor().GetWindowText(), "select y");
    EXPECT_EQ(Colours(Editor()), "dddddd..");
}

TEST_F(EditorColoringTest, TheSelectionAndTheViewSurviveTheRecolouring) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "select a\r\nfrom b\r\n";
    }
    Load(text);
    // Each pass of the loop adds 16 positions, 9 for "select a" and its break and 7 for "from b"
    // and its own, so this is 1600. The caret then goes to offset 12, after "fro", and ten steps
    // left take it to offset 2, after "se".
    const long lineStart = 100 * 16;  // "select a" of the 51st statement
    PutCaret(lineStart + 12);
    // Selected backwards over a line break, then the view scrolled away from it.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(Widget(), Qt::Key_Left, Qt::ShiftModifier);
    }
    Widget()->verticalScrollBar()->setValue(0);
    // Sends the change notification by hand, with no edit behind it, so that recolouring runs
    // while the caret is far outside the view. Code that scrolled to the caret or rebuilt the
    // selection forwards would fail the checks below.
    dialog->SendCommand(IDC_EDITOR, EN_CHANGE);
    QApplication::processEvents();
    long start = 0;
    long end = 0;
    Editor().GetSel(start, end);
    EXPECT_EQ(start, lineStart + 2);
    EXPECT_EQ(end, lineStart + 12);
    QTextCursor cursor = Widget()->textCursor();
    // GetSel gives the lower position first whatever the direction, so only the Qt cursor can show
    // that the selection still runs backwards, with its anchor at the higher end.
    EXPECT_EQ(cursor.anchor(), lineStart + 12);
    EXPECT_EQ(cursor.position(), lineStart + 2);
    EXPECT_EQ(Widget()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Colours(Editor()).substr(lineStart, 16),
              "dddddd..."
              "KKKK...");

    // Typing over the selection leaves the caret after the typed text.
    QTest::keyClicks(Widget(), "X");
    Editor().GetSel(start, end);
    EXPECT_EQ(start, lineStart + 3);
    EXPECT_EQ(end, lineStart + 3);
    EXPECT_EQ(Widget()->textCursor().position(), lineStart + 3);
    EXPECT_EQ(Colours(Editor()).substr(lineStart, 6), "......");
}

// Colouring the whole text (as Run does) keeps the caret, the selection and the view.
TEST_F(EditorColoringTest, RecolouringAllKeepsTheCaretTheSelectionAndTheView) {
    std::string text;
    for (int line = 0; line < 300; ++line) {
        text += "select a, b from t where c = 'x' /* note */ and d = " + std::to_string(line) +
                " and a very long line goes on past the right edge of the editor's view\r\n";
    }
    Load(text);
    // The text ends in a line break, so Ctrl+End lands on an empty last line. Two steps up reach a
    // long line, whose end lies past the right edge and scrolls the view sideways.
    QTest::keyClick(Widget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Widget(), Qt::Key_Up);
    QTest::keyClick(Widget(), Qt::Key_Up);
    QTest::keyClick(Widget(), Qt::Key_End);
    QTest::keyClick(Widget(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(Widget(), Qt::Key_Left, Qt::ShiftModifier);
    QApplication::processEvents();
    long start = -1;
    long end = -1;
    Editor().GetSel(start, end);
    ASSERT_LT(start, end);
    const long caret = Editor().GetCaretPosition();
    ASSERT_EQ(caret, start) << "a selection made backwards";
    const int vertical = Widget()->verticalScrollBar()->value();
    const int horizontal = Widget()->horizontalScrollBar()->value();
    // Both bars must have moved from zero, or the checks for an unchanged view would pass even if
    // recolouring reset it.
    ASSERT_GT(vertical, 0);
    ASSERT_GT(horizontal, 0);
    dialog->SendCommand(ID_SQL_RUN);  // no database: it only says so
    // Called directly as well, so the check covers a full recolouring however far Run gets without
    // a database.
    dialog->RecolorAll();
    QApplication::processEvents();
    long afterStart = -1;
    long afterEnd = -1;
    Editor().GetSel(afterStart, afterEnd);
    EXPECT_EQ(afterStart, start);
    EXPECT_EQ(afterEnd, end);
    EXPECT_EQ(Widget()->textCursor().position(), caret);
    EXPECT_EQ(Widget()->verticalScrollBar()->value(), vertical);
    EXPECT_EQ(Widget()->horizontalScrollBar()->value(), horizontal);
    // EN_CHANGE is sent only while this bit is in the event mask. Were it left cleared after
    // recolouring, later typing would no longer be coloured.
    EXPECT_EQ(Editor().GetEventMask() & ENM_CHANGE, ENM_CHANGE);
}

TEST_F(EditorColoringTest, TheSettingsFileDecidesTheKeywords) {
    // 1018 letters, a comma and "select" make 1025 characters. The cut at 1023 leaves 1018 + 1 +
    // 4, so the last word of the list is "sele": that is coloured as a keyword and "select" is
    // not.
    std::string longList = std::string(1018, 'x') + ",select";  // cut to "...,sele"
    struct Case {
        const char* name;
        std::string settings;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"empty lists and a missing section", "[KEYWORK]\nC=\n[DIRECTIVES]\nC=select\n",
         "SNF select from", "PPP.dddddd....."},
        {"a space after a comma is part of the word",
         "[KEYWORK]\nC=from, where\n[DIRECTIVES]\nC=\n[PRAGMAS]\nC=\n", "from x where",
         "KKKK........"},
        {"a repeated word takes the last list",
         "[KEYWORK]\nC=from,from,max\n[DIRECTIVES]\nC=max\n[PRAGMAS]\nC=from\n", "from max",
         "PPPP.ddd"},
        {"a value is cut at 1023 characters",
         "[KEYWORK]\nC=" + longList + "\n[DIRECTIVES]\nC=\n[PRAGMAS]\nC=\n", "select sele",
         ".......KKKK"},
        {"keywords in UTF-8 and in other bytes",
         "[KEYWORK]\nC=ВЫБРАТЬ,\xe9t\xe9\n[DIRECTIVES]\nC=\n[PRAGMAS]\nC=\n", "ВЫБРАТЬ \xe9t\xe9 x",
         "KKKKKKK.KKK.."},
    };
    for (const Case& c : cases) {
        WriteBytes(Path("color.ini"), c.settings);
        // Set before OpenWindow, so that the dialog of each case is created with that case's
        // settings file.
        g_colorFile = Path("color.ini");
        OpenWindow();
        Load(c.text);
        EXPECT_EQ(Colours(Editor()), c.expected) << c.name;
    }
}

TEST_F(EditorColoringTest, OpenThenSaveGivesTheSameBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string saved;
    };
    // The literal with Ctrl+Z is split because the f of "from" is a hex digit and would be read as
    // part of the escape. The strings with a NUL are given their length, 18, since a plain literal
    // would end at the NUL. Opening supplies a missing final line end, and an empty file stays
    // empty.
    const Case cases[] = {
        {"CR LF lines", "select a\r\nfrom b\r\n", "select a\r\nfrom b\r\n"},
        {"no final line end", "select a\r\nfrom b", "select a\r\nfrom b\r\n"},
        {"LF lines", "select a\nfrom b\n", "select a\r\nfrom b\r\n"},
        // A CR that ends no line stays a byte of its line; only a final line end is added.
        {"lone CRs", "select a\rfrom b\r", "select a\rfrom b\r\r\n"},
        {"a lone CR among CR LF lines", "select 'a\rb'\r\nfrom c\r\n",
         "select 'a\rb'\r\nfrom c\r\n"},
        {"CR before CR LF", "select a\r\r\n", "select a\r\r\n"},
        {"a Ctrl+Z ends the text",
         "select a\r\n\x1a"
         "from b\r\n",
         "select a\r\n"},
        {"NUL bytes", std::string("select\0a\r\nfrom b\r\n", 18),
         std::string("select\0a\r\nfrom b\r\n", 18)},
        {"other bytes than UTF-8", "select '\xe9t\xe9'\r\n", "select '\xe9t\xe9'\r\n"},
        {"an empty file", "", ""},
    };
    for (const Case& c : cases) {
        WriteBytes(Path("in.sql"), c.bytes);
        Open(Path("in.sql"));
        Save(Path("out"));
        EXPECT_EQ(ReadBytes(Path("out")), c.saved) << c.name;
    }
    // One window serves all the cases, so this also shows that a text just opened or saved raises
    // no question when the next file is opened.
    EXPECT_TRUE(prompts->messages.empty());
    // The chosen name is used as it is: no extension is added to "out".
    EXPECT_FALSE(QFile::exists(folder.filePath("out.sql")));
}

TEST_F(EditorColoringTest, OpenUsesItsFilterAndColoursTheWholeText) {
    Load("old text");
    WriteBytes(Path("script.sql"), "select a\n/* b\nc */ from 'd'\n");
    // Answers the question raised by the text from Load; No lets Open go on to its file dialog.
    prompts->QueueMessageAnswer(IDNO);
    Open(Path("script.sql"));
    ASSERT_EQ(prompts->messages.size(), 1u) << "the question whether to save the typed text";
    ASSERT_EQ(prompts->fileChoices.size(), 1u);
    EXPECT_EQ(prompts->fileChoices[0].title, "Read SQL file");
    ASSERT_EQ(prompts->fileChoices[0].filters.size(), 2u);
    EXPECT_EQ(prompts->fileChoices[0].filters[0].description, "SQL File (*.sql)");
    EXPECT_EQ(prompts->fileChoices[0].filters[0].pattern, "*.sql");
    EXPECT_EQ(prompts->fileChoices[0].filters[1].description, "All Files (*.*)");
    EXPECT_EQ(prompts->fileChoices[0].filters[1].pattern, "*.*");
    EXPECT_EQ(Editor().GetWindowText(), "select a\r\n/* b\r\nc */ from 'd'\r\n");
    EXPECT_EQ(Colours(Editor()),
              "dddddd..."
              "CCCCC"
              "CCCC.KKKK.SSS.");
    EXPECT_EQ(dialog->Text(), Editor().GetWindowText());
    long start = -1;
    long end = -1;
    Editor().GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST_F(EditorColoringTest, TheExchangeKeepsTheTextInStepWithoutReplacingIt) {
    // Typing, then Save twice: the typed text is written each time, and the exchange does not
    // replace the editor's text, whose undo history therefore stays.
    QTest::keyClicks(Widget(), "select x");
    Save(Path("one.sql"));
    Save(Path("two.sql"));
    EXPECT_EQ(ReadBytes(Path("one.sql")), "select x");
    EXPECT_EQ(ReadBytes(Path("two.sql")), "select x");
    EXPECT_EQ(dialog->Text(), "select x");
    QTest::keySequence(Widget(), QKeySequence::Undo);
    EXPECT_EQ(Editor().GetWindowText(), "");
    // The undo is a change like any other: the next exchange takes it.
    dialog->SendCommand(ID_FILE_OPEN);
    EXPECT_EQ(dialog->Text(), "");
    QTest::keyClicks(Widget(), "from y");
    Save(Path("three.sql"));
    EXPECT_EQ(ReadBytes(Path("three.sql")), "from y");
}

TEST_F(EditorColoringTest, AnOpenedTextWithOtherLineBreaksIsColouredAsTheEditorShowsIt) {
    // Lone LFs become line breaks in the editor and lone CRs stay characters of their lines: the
    // colours must stand where the editor's own text puts them, and the text taken next is the
    // editor's.
    WriteBytes(Path("cr.sql"), "select 'a\nb' /* c\nd */ from\r\n-- e\rf\n");
    Open(Path("cr.sql"));
    // Read before Load replaces the text, so that the colours from opening the file can be
    // compared with those from colouring the editor's own text. Had they been computed on the
    // file's bytes, where a lone LF is one character and not two, they could be shifted.
    std::string opened = Colours(Editor());
    std::string shown = Editor().GetWindowText();
    EXPECT_EQ(shown, "select 'a\r\nb' /* c\r\nd */ from\r\n-- e\rf\r\n");
    Load(shown);
    EXPECT_EQ(opened, Colours(Editor()));
    Save(Path("out.sql"));
    EXPECT_EQ(ReadBytes(Path("out.sql")), shown);
}

TEST_F(EditorColoringTest, CancellingOpenOrSaveChangesNothing) {
    Load("select 'x'");
    PutCaret(3);
    prompts->QueueMessageAnswer(IDNO);
    dialog->SendCommand(ID_FILE_OPEN);
    dialog->SendCommand(ID_FILE_SAVE);
    // Both file dialogs were shown and cancelled, but only Open asks about unsaved text; Save goes
    // straight to its dialog.
    EXPECT_EQ(prompts->fileChoices.size(), 2u);
    EXPECT_EQ(prompts->messages.size(), 1u) << "the question before Open";
    EXPECT_EQ(Editor().GetWindowText(), "select 'x'");
    EXPECT_EQ(Colours(Editor()), "dddddd.SSS");
    QApplication::processEvents();
    EXPECT_EQ(Widget()->textCursor().position(), 3);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(EditorColoringTest, AFileThatCannotBeReadIsReportedAndTheEditorKeepsItsText) {
    Load("select 'x'");
    prompts->QueueMessageAnswer(IDNO);
    Open(Path("missing.sql"));
    ASSERT_EQ(prompts->messages.size(), 2u) << "the question to save, then the failure";
    EXPECT_NE(prompts->messages[1].text.find(std::strerror(ENOENT)), std::string::npos)
        << prompts->messages[1].text;
    EXPECT_EQ(Editor().GetWindowText(), "select 'x'");
    EXPECT_EQ(Colours(Editor()), "dddddd.SSS");
}

TEST_F(EditorColoringTest, SaveWritesTheTypedTextThroughASaveDialog) {
    // The old contents are longer than the new ones, so a save that did not truncate the file
    // would leave a tail behind.
    WriteBytes(Path("old.sql"), "old contents that are longer\r\n");
    QTest::keyClicks(Widget(), "select x");
    QTest::keyClick(Widget(), Qt::Key_Return);
    QTest::keyClicks(Widget(), "from y");
    Save(Path("old.sql"));
    // Return is written as CR LF, but typed text gets no final line end: one is added on opening a
    // file, not on saving.
    EXPECT_EQ(ReadBytes(Path("old.sql")), "select x\r\nfrom y");
    EXPECT_TRUE(prompts->messages.empty());
    ASSERT_EQ(prompts->fileChoices.size(), 1u);
    EXPECT_TRUE(prompts->fileChoices[0].save) << "the dialog that asks before replacing a file";
    EXPECT_EQ(prompts->fileChoices[0].title, "Write SQL file");
    ASSERT_EQ(prompts->fileChoices[0].filters.size(), 2u);
    EXPECT_EQ(prompts->fileChoices[0].filters[0].description, "SQL File (Untitled.sql)");
    EXPECT_EQ(prompts->fileChoices[0].filters[0].pattern, "Untitled.sql");
    EXPECT_EQ(prompts->fileChoices[0].filters[1].description, "All Files (*.*)");
    EXPECT_EQ(prompts->fileChoices[0].filters[1].pattern, "*.*");
}

// Text typed since the last Open or Save is offered for saving before Exit (Esc), the close box,
// Open and Close throw it away: Yes saves (through the save dialog), No goes on, Cancel stops.
TEST_F(EditorColoringTest, UnsavedTextIsOfferedForSavingBeforeItIsLost) {
    auto* window = static_cast<QDialog*>(dialog->GetSafeHwnd());
    // Counts the save questions since the last call and clears all recorded messages, so each step
    // starts from zero. The file choices are not cleared and add up over the test. The checks
    // inside use EXPECT, since ASSERT needs a function that returns nothing.
    auto questions = [this] {
        int count = 0;
        for (const auto& message : prompts->messages) {
            if (message.text == "Save changes to the SQL text?") {
                EXPECT_EQ(message.style, MB_YESNOCANCEL | MB_ICONQUESTION);
                ++count;
            }
        }
        prompts->messages.clear();
        return count;
    };
    QTest::keyClicks(Widget(), "select 1");
    prompts->QueueMessageAnswer(IDCANCEL);
    QTest::keyClick(Widget(), Qt::Key_Escape);
    EXPECT_EQ(questions(), 1);
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps the program running";
    prompts->QueueMessageAnswer(IDCANCEL);
    window->close();
    EXPECT_EQ(questions(), 1);
    EXPECT_TRUE(window->isVisible());

    // Yes, but the save dialog is cancelled: nothing is lost, the program goes on.
    prompts->QueueMessageAnswer(IDYES);
    QTest::keyClick(Widget(), Qt::Key_Escape);
    EXPECT_EQ(questions(), 1);
    ASSERT_EQ(prompts->fileChoices.size(), 1u);
    EXPECT_TRUE(prompts->fileChoices[0].save);
    EXPECT_TRUE(window->isVisible());

    // Open: Cancel asks for no file; Yes saves, then opens.
    WriteBytes(Path("other.sql"), "select 2\r\n");
    prompts->QueueMessageAnswer(IDCANCEL);
    QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(prompts->fileChoices.size(), 1u);
    EXPECT_EQ(Editor().GetWindowText(), "select 1");
    prompts->QueueMessageAnswer(IDYES);
    // The queue is used in order: the save dialog takes first.sql, then the open dialog takes
    // other.sql. The other way round would save the typed text over the file about to be opened.
    prompts->QueueFileChoice(Path("first.sql"));
    prompts->QueueFileChoice(Path("other.sql"));
    QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(ReadBytes(Path("first.sql")), "select 1");
    EXPECT_EQ(Editor().GetWindowText(), "select 2\r\n");

    // The text as opened, and as saved, is no change: Open and Exit ask nothing.
    prompts->QueueFileChoice(Path("first.sql"));
    QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(questions(), 0);
    // The file was saved without a final line end and gets one on opening. That added break must
    // not count as a change, or the next step would ask.
    EXPECT_EQ(Editor().GetWindowText(), "select 1\r\n");
    QTest::keyClick(Widget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Widget(), "-- more");
    prompts->QueueFileChoice(Path("first.sql"));
    QTest::keyClick(Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBytes(Path("first.sql")), "select 1\r\n-- more");

    // File > Close asks, then empties the editor; what is empty is no change either.
    QTest::keyClicks(Widget(), " typed");
    prompts->QueueMessageAnswer(IDNO);
    dialog->SendCommand(ID_FILE_CLOSE);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(Editor().GetWindowText(), "");
    EXPECT_EQ(ReadBytes(Path("first.sql")), "select 1\r\n-- more") << "No writes nothing";
    dialog->SendCommand(ID_FILE_CLOSE);
    EXPECT_EQ(questions(), 0);
    QTest::keyClick(Widget(), Qt::Key_Escape);
    EXPECT_EQ(questions(), 0);
    EXPECT_FALSE(window->isVisible()) << "Exit ends the program";
    EXPECT_EQ(window->result(), IDCANCEL);

    // Yes on the close box saves the text and ends the program.
    OpenWindow();
    // OpenWindow destroyed the previous dialog, so the window pointer has to be fetched again
    // before use.
    window = static_cast<QDialog*>(dialog->GetSafeHwnd());
    QTest::keyClicks(Widget(), "select 3");
    prompts->QueueMessageAnswer(IDYES);
    prompts->QueueFileChoice(Path("third.sql"));
    window->close();
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(ReadBytes(Path("third.sql")), "select 3");
    EXPECT_FALSE(window->isVisible());

    // A save that fails keeps the program running, with its reason shown.
    OpenWindow();
    window = static_cast<QDialog*>(dialog->GetSafeHwnd());
    QTest::keyClicks(Widget(), "select 4");
    prompts->QueueMessageAnswer(IDYES);
    prompts->QueueFileChoice(Path("no folder/x.sql"));
    QTest::keyClick(Widget(), Qt::Key_Escape);
    ASSERT_EQ(prompts->messages.size(), 2u);
    EXPECT_NE(prompts->messages[1].text.find(std::strerror(ENOENT)), std::string::npos);
    EXPECT_TRUE(window->isVisible());
    prompts->messages.clear();
}

// A text of the saved length is compared with the saved one: a character typed over another is
// a change, and one undone back to the saved text is none.
TEST_F(EditorColoringTest, ATextOfTheSavedLengthIsAChangeOnlyWhenItDiffers) {
    WriteBytes(Path("same.sql"), "select 1\r\n");
    prompts->QueueFileChoice(Path("same.sql"));
    QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Editor().GetWindowText(), "select 1\r\n");
    // Selects the "1", which is position 7 after the six letters and the space, so typing 2
    // replaces it and the length stays the same.
    Editor().SetSel(7, 8);
    QTest::keyClicks(Widget(), "2");
    ASSERT_EQ(Editor().GetWindowText(), "select 2\r\n");
    prompts->QueueMessageAnswer(IDCANCEL);
    QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text, "Save changes to the SQL text?");
    prompts->messages.clear();

    QTest::keySequence(Widget(), QKeySequence::Undo);
    ASSERT_EQ(Editor().GetWindowText(), "select 1\r\n");
    // No file is queued here, so Open ends at its cancelled file dialog; what counts is that no
    // question came before it.
    QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(prompts->messages.empty()) << "the text is the saved one again";
}

TEST_F(EditorColoringTest, SaveFailuresAreReported) {
    Load("select x");
    Save(Path("no folder/x.sql"));
    // The folder itself is given as the file name, which fails with EISDIR, while the missing
    // directory above fails with ENOENT. Each failure gives one message and leaves the text alone.
    Save(folder.path().toStdString());
    ASSERT_EQ(prompts->messages.size(), 2u);
    EXPECT_NE(prompts->messages[0].text.find(std::strerror(ENOENT)), std::string::npos)
        << prompts->messages[0].text;
    EXPECT_NE(prompts->messages[1].text.find(std::strerror(EISDIR)), std::string::npos)
        << prompts->messages[1].text;
    EXPECT_EQ(Editor().GetWindowText(), "select x");
}

// An opened script's lines show their colours wherever the view is scrolled to, as lines
// coloured while in view do.
TEST_F(EditorColoringTest, AfterOpenEveryLineShowsItsColoursWhenScrolledTo) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // Every seventh entry takes two lines and opens a block comment on the first, so the 3000
        // entries make 3429 lines and some colours depend on the line above.
        text += i % 7 == 3 ? "/* a note\r\nover lines */ select 'x' from t -- " + std::to_string(i)
                           : "select a, count(b) from t where c = 'x' and d = " + std::to_string(i);
        text += "\r\n";
    }
    WriteBytes(Path("view.sql"), text);
    Open(Path("view.sql"));
    ASSERT_TRUE(prompts->messages.empty());

    // The same text coloured with the view already where it is to be shown.
    CMainDialog other;
    other.Create();
    other.GetSafeHwnd()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.GetSafeHwnd()));
    auto* otherWidget = static_cast<QPlainTextEdit*>(other.Editor().GetSafeHwnd());
    other.Editor().SetWindowText(text);
    QApplication::processEvents();
    // The pictures are compared pixel by pixel, which means something only if both views have the
    // same size.
    ASSERT_EQ(otherWidget->viewport()->size(), Widget()->viewport()->size());
    // The vertical bar of a QPlainTextEdit counts lines, not pixels, so these are lines far below
    // what was in view when the file was opened.
    for (int line : {1500, 2990}) {
        SCOPED_TRACE(line);
        otherWidget->verticalScrollBar()->setValue(line);
        QApplication::processEvents();
        // Coloured after scrolling, so the lines being grabbed are in view at that moment; this is
        // the reference for the window that was coloured while showing the top.
        other.RecolorAll();
        Widget()->verticalScrollBar()->setValue(line);
        QApplication::processEvents();
        ASSERT_EQ(otherWidget->verticalScrollBar()->value(),
                  Widget()->verticalScrollBar()->value());
        const QImage shown =
            Widget()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected =
            otherWidget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == expected);
        // Two views without any colour would be equal as well, so pixels of the pure keyword blue
        // and comment grey are counted too. Smoothed glyph edges have blended colours and are not
        // counted.
        int keyword = 0;
        int comment = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                keyword += shown.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
                comment += shown.pixel(x, y) == qRgb(0xC8, 0xC8, 0xC8) ? 1 : 0;
            }
        }
        EXPECT_GT(keyword, 50);
        EXPECT_GT(comment, 50);
    }
}

TEST_F(EditorColoringTest, ATwentyMegabyteScriptLoadsWholeAndIsColoured) {
    std::string line = "select a, b from t where c = 'x' /* note */ and d = 1\r\n";
    std::string text;
    while (text.size() < 20u * 1024 * 1024) {
        text += line;
    }
    text += "// the end";
    WriteBytes(Path("big.sql"), text);
    Open(Path("big.sql"));
    EXPECT_TRUE(prompts->messages.empty());
    std::string loaded = Editor().GetWindowText();
    EXPECT_EQ(loaded.size(), text.size() + 2);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 20 MB strings on a failure.
    // The two extra bytes are the line end added on opening.
    EXPECT_TRUE(loaded == text + "\r\n");
    // The division drops the 10 characters of the closing comment. A line is 55 bytes, so 381301
    // lines are needed to pass 20 MB.
    long lines = static_cast<long>(text.size() / line.size());
    long length = Editor().GetTextLength();
    // Each line takes 54 positions, its CR LF counting as one; the closing comment adds 10 and its
    // break 1.
    EXPECT_EQ(length, lines * static_cast<long>(line.size() - 1) + 10 + 1);
    // The last statement and the comment after it.
    EXPECT_EQ(Colours(Editor(), length - 11 - 54, length),
              "dddddd......KKKK...KKKKK.....SSS.CCCCCCCCCC.KKK......."
              "CCCCCCCCCCC");
}

}  // namespace
