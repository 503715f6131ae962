/*
 * Drives a live main window with synthetic key presses, menu triggers and resizes, and checks the
 * commands, texts and geometry that result. The fixture opens a new window for each test and
 * scripts its prompts, so a test that expects a question queues the answer before sending the key
 * that raises it. Commands are observed in an OnCommand override that records the id and then
 * passes it on, so the real handlers run too.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "res/resource.h"
#include "tests/support/ScriptedPromptService.h"
#include "ui/CMainDialog.h"
#include "util/Globals.h"

namespace {

// The main window with a record of the commands that reach it; one command can be made to throw.
class RecordingMainDialog : public CMainDialog {
  public:
    std::vector<UINT> commands;
    // Id of the command that throws. The default 0 makes nothing throw as long as no command with
    // id 0 is sent.
    UINT throwingCommand = 0;

  protected:
    BOOL OnCommand(UINT id, UINT notifyCode) override {
        // Calls with a nonzero notification code are left out of the record but still reach the
        // base class, so a test can compare the whole list with the commands it expects.
        if (notifyCode == 0) {
            commands.push_back(id);
        }
        // The id is already recorded at this point; the throw keeps the base class from handling
        // the command.
        if (id == throwingCommand) {
            throw std::runtime_error("the handler failed");
        }
        return CMainDialog::OnCommand(id, notifyCode);
    }
};

class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before Create so that the path is in place when the window first needs it. The two
        // literals are joined at compile time, so the macro must expand to a string literal.
        g_colorFile = QUILLMAR_SOURCE_DIR "/res/settings/color/color.ini";
        ASSERT_TRUE(m_dialog.Create(nullptr));
        m_dialog.ShowWindow(SW_SHOW);
        // Keys and geometry are dependable once the window is exposed. A failed ASSERT in SetUp
        // makes the test framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }

    QWidget* Window() { return m_dialog.GetSafeHwnd(); }
    QWidget* Editor() { return m_dialog.GetDlgItem(IDC_EDITOR); }

    // Declared before the dialog, so it is built first and destroyed last and the prompts stay
    // scripted for the window's whole life.
    ScopedPrompts m_prompts;
    RecordingMainDialog m_dialog;
};

TEST_F(MainDialogTest, MenuHoldsTheItemTextsInOrder) {
    auto* bar = Window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // An empty text stands for a separator. The spaces around the tabs are part of the compared
    // texts.
    std::vector<std::pair<QString, std::vector<QString>>> expected = {
        {"File", {"Open  \t Ctrl+ O", "Save \t Ctrl+S", "", "Close", "Exit  \t Alt+F4"}},
        {"DataBase", {"Connect \t Alt+C", "Disconnect \t Alt+D"}},
        {"SQL Query", {"Run \t Ctrl + F5", "Test"}},
        {"Edit", {"Insert Table \t Ctrl+Space", "Insert Field \t ' . '"}},
        {"Help", {"About \t Ctrl+F1"}},
    };
    QList<QAction*> menus = bar->actions();
    // The sizes are asserted first because the loops index the expected lists by the position in
    // the actual ones.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(menus[m]->text(), expected[m].first);
        QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->isSeparator() ? QString() : items[i]->text(),
                      expected[m].second[static_cast<std::size_t>(i)]);
            EXPECT_TRUE(items[i]->isEnabled());
        }
    }
}

TEST_F(MainDialogTest, CaptionStartsNotConnectedAndTheWindowHasItsIcon) {
    EXPECT_EQ(m_dialog.GetWindowText(), "Quillmar   :::  No DataBase conected");
    EXPECT_EQ(Window()->windowTitle(), "Quillmar   :::  No DataBase conected");
    EXPECT_FALSE(Window()->windowIcon().isNull());
}

TEST_F(MainDialogTest, AcceleratorsReachTheirCommands) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        UINT command;
    } cases[] = {
        {Qt::Key_C, Qt::AltModifier, ID_DATABASE_CONNECT},
        {Qt::Key_D, Qt::AltModifier, ID_DATABASE_DISCONNECT},
        {Qt::Key_O, Qt::ControlModifier, ID_FILE_OPEN},
        {Qt::Key_S, Qt::ControlModifier, ID_FILE_SAVE},
        {Qt::Key_F5, Qt::ControlModifier, ID_SQL_RUN},
        {Qt::Key_Space, Qt::ControlModifier, ID_EDIT_INSERT_TABLE},
        {Qt::Key_Period, Qt::NoModifier, ID_EDIT_INSERT_FIELD},
        {Qt::Key_Escape, Qt::NoModifier, ID_FILE_EXIT},
    };
    // The full stop typed changed the text: Esc, which is Exit, asks first.
    m_prompts->QueueMessageAnswer(IDCANCEL);
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison fails on a second command from one key as well
        // as on a missing one.
        m_dialog.commands.clear();
        QTest::keyClick(Editor(), c.key, c.modifiers);
        EXPECT_EQ(m_dialog.commands, std::vector<UINT>{c.command}) << "key " << c.key;
    }
    ASSERT_FALSE(m_prompts->messages.empty());
    EXPECT_EQ(m_prompts->messages.back().text, "Save changes to the SQL text?");
    EXPECT_TRUE(Window()->isVisible()) << "Cancel keeps the window";
}

TEST_F(MainDialogTest, FullStopFiresOnTheTypedCharacterWhateverTheKey) {
    // The events are built by hand so that key, modifier and text can disagree: first a keypad
    // point, then a comma key that yields a full stop. Both must give the command, so the text
    // decides.
    QKeyEvent keypadPoint(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, ".");
    QApplication::sendEvent(Editor(), &keypadPoint);
    QKeyEvent otherKey(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ".");
    QApplication::sendEvent(Editor(), &otherKey);
    EXPECT_EQ(m_dialog.commands, (std::vector<UINT>{ID_EDIT_INSERT_FIELD, ID_EDIT_INSERT_FIELD}));
}

TEST_F(MainDialogTest, OrdinaryKeysAndEnterReachTheEditor) {
    QTest::keyClicks(Editor(), "ab");
    QTest::keyClick(Editor(), Qt::Key_Return);
    QTest::keyClicks(Editor(), "c");
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "ab\r\nc");
    EXPECT_TRUE(m_dialog.commands.empty());
    EXPECT_TRUE(Window()->isVisible());
}

// The exception starts inside the delivery of a key event. It has to be caught before it reaches
// Qt's event loop, which does not support exceptions passing through it.
TEST_F(MainDialogTest, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
    m_dialog.throwingCommand = ID_FILE_OPEN;
    QTest::keyClick(Editor(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text, "the handler failed");

    QTest::keyClicks(Editor(), "still editing");
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "still editing");
    EXPECT_TRUE(Window()->isVisible());
}

TEST_F(MainDialogTest, TestCommandAndUnknownCommandsDoNothing) {
    m_dialog.Editor().SetWindowText("keep me");
    for (UINT command : {ID_SQL_TEST, 99999u}) {
        m_dialog.SendCommand(command);
    }
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "keep me");
    EXPECT_TRUE(m_prompts->messages.empty());
}

TEST_F(MainDialogTest, AboutBoxComesFromMenuAndCtrlF1) {
    auto closeAbout = [](QString* caption) {
        // The About box is modal, so the key or menu trigger does not return until it is closed.
        // The closer is therefore scheduled first and runs in the box's own event loop.
        QTimer::singleShot(0, [caption] {
            QWidget* modal = QApplication::activeModalWidget();
            // Without a modal window the caption stays empty, and the comparison fails instead of
            // a null pointer being used.
            if (modal != nullptr) {
                *caption = modal->windowTitle();
                QTest::keyClick(modal, Qt::Key_Return);
            }
        });
    };
    QString fromKeys;
    closeAbout(&fromKeys);
    QTest::keyClick(Editor(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(fromKeys, "About Quillmar");

    QString fromMenu;
    closeAbout(&fromMenu);
    auto* bar = Window()->findChild<QMenuBar*>();
    bar->actions().last()->menu()->actions().first()->trigger();
    EXPECT_EQ(fromMenu, "About Quillmar");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainDialogTest, EditorKeepsItsMarginsWhenTheWindowGrowsAndShrinksBack) {
    // Maximising and restoring reach the window as resizes; the offscreen platform has no window
    // manager to maximise with, so the test resizes directly.
    QRect original = Editor()->geometry();
    QSize originalWindow = Window()->size();
    QWidget* client = Editor()->parentWidget();
    int left = original.left();
    int top = original.top();
    // QRect::right() is the last pixel inside, hence the 1: with left 10 and width 100 it is 109,
    // and a client 120 wide leaves 120 - 109 - 1 = 10.
    EXPECT_EQ(client->width() - original.right() - 1, left);
    EXPECT_EQ(client->height() - original.bottom() - 1, left);

    Window()->resize(originalWindow + QSize(300, 200));
    // The resize reaches the editor through events, so the comparison is retried until it holds or
    // times out.
    QTRY_COMPARE(Editor()->width(), client->width() - 2 * left);
    EXPECT_EQ(Editor()->height(), client->height() - left - top);
    EXPECT_EQ(Editor()->width(), original.width() + 300);

    Window()->resize(originalWindow);
    QTRY_COMPARE(Editor()->geometry(), original);
}

// No text was typed, so no question is expected and no answer is queued.
TEST_F(MainDialogTest, SystemCloseEndsTheRun) {
    Window()->close();
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(static_cast<QDialog*>(Window())->result(), IDCANCEL);
}

}  // namespace
