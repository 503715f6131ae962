/*
 * Runs SQL typed into the editor against real ODBC sessions and checks what the results window,
 * the prompts and the database show afterwards. A text goes from the editor by Ctrl+F5 to the
 * statement kept in the results window, then to the shared recordset on the shared database, and
 * from there into the grid, which the tests read by cell. The database and recordset are globals
 * that outlive the window, so TearDown disconnects while the window still exists, and a test that
 * destroys the window closes them itself. Slow and locked calls are disturbed by timers that fire
 * during the call, under a guard against hanging.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/OdbcHandle.h"
#include "platform/CWinApp.h"
#include "platform/LongCall.h"
#include "platform/grid/GridKit.h"
#include "res/resource.h"
#include "results/CGXBrowseGridArrowRowHeader.h"
#include "results/Globals.h"
#include "tests/support/HangGuard.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/MdbExport.h"
#include "tests/support/ScriptedPromptService.h"
#include "tests/support/SqlScript.h"
#include "ui/CMainDialog.h"
#include "util/Globals.h"

namespace {

// The order is that of SELECT * on the table. Some tests also use the list to show that the
// headers of an earlier run are still in place.
const std::vector<std::string> kOrdersColumns = {
    "OrderID",     "CustomerID", "EmployeeID",     "OrderDate",  "RequiredDate",
    "ShippedDate", "ShipVia",    "Freight",        "ShipName",   "ShipAddress",
    "ShipCity",    "ShipRegion", "ShipPostalCode", "ShipCountry"};

// Owns the application object and one main window per test. The helpers reach the editor, the
// results window and the grid through that window, so they may be called only while m_dialog is
// set.
class RunQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The grid library is set up before the window is created, because the results window with
        // its grid is created together with the main window.
        GridKit::Initialize(0, 0, 0);
        g_colorFile = QUILLMAR_SOURCE_DIR "/res/settings/color/color.ini";
        // The application holds a plain pointer to a window the fixture owns, so TearDown must
        // clear it once the window is gone.
        m_application.m_pMainWnd = m_dialog.get();
        ASSERT_TRUE(m_dialog->Create(nullptr));
        m_dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog->GetSafeHwnd()));
    }
    void TearDown() override {
        // A test may have destroyed the window already; then there is nothing to send the command
        // to, and that test has closed the session on its own. Otherwise Disconnect must come
        // before the reset, while a window can still handle it.
        if (m_dialog) {
            m_dialog->SendCommand(ID_DATABASE_DISCONNECT);
        }
        m_dialog.reset();
        m_application.m_pMainWnd = nullptr;
        // Comes last, when the window and the grid inside it no longer exist.
        GridKit::ResetForTesting();
    }

    void ConnectNwind() {
        // The choice is queued before the command because Connect asks for a file while it runs.
        // The session works on a copy, so the shared test file is not the one opened.
        m_prompts->QueueFileChoice(m_odbc.CopyAccessFile("nwind.mdb"));
        m_dialog->SendCommand(ID_DATABASE_CONNECT);
        // A failed ASSERT in a helper returns from the helper alone; the calling test carries on.
        ASSERT_TRUE(g_database.IsOpen());
    }
    // A session on a SQLite file of the test's own, as Connect would leave it.
    void ConnectSqlite(const std::string& connect) {
        // Opens the database directly, without the Connect command and its prompts, so the
        // recordset has to be pointed at the database by hand.
        ASSERT_TRUE(g_database.OpenEx(connect.c_str()));
        g_resultRecordset.m_pDatabase = &g_database;
    }
    // Puts the text into the editor and presses Ctrl+F5 there.
    void Run(const std::string& text) {
        m_dialog->Editor().SetWindowText(text);
        // The key is delivered synchronously: when keyClick returns, the command has been handled
        // and its messages and rows can be checked.
        QTest::keyClick(Editor(), Qt::Key_F5, Qt::ControlModifier);
    }

    QWidget* Editor() { return m_dialog->GetDlgItem(IDC_EDITOR); }
    CResultsDialog& Results() { return m_dialog->ResultsWindow(); }
    CResultsGrid& Grid() { return Results().m_grid; }
    QAbstractScrollArea* GridWidget() {
        // The cast is unchecked and relies on the control with this id being a scroll area.
        return static_cast<QAbstractScrollArea*>(Results().GetDlgItem(IDC_RESULTS_GRID));
    }
    // A scroll area takes mouse events on its viewport, so clicks, drags and tooltips are sent
    // here while keys go to GridWidget(). Cell rectangles are used as viewport coordinates.
    QWidget* GridView() { return GridWidget()->viewport(); }
    std::vector<std::string> Headers() {
        std::vector<std::string> headers;
        // Row 0 holds the column headers and column 0 the row headers, so data starts at 1 in both
        // directions.
        for (ROWCOL column = 1; column <= Grid().CurrentColumnCount(); ++column) {
            headers.push_back(Grid().CellText(0, column));
        }
        return headers;
    }
    ROWCOL CurrentRow() {
        ROWCOL row = 0;
        ROWCOL column = 0;
        // Without a current cell the result is kNoRowCol, which cannot be mistaken for the header
        // row 0.
        return Grid().GetCurrentCell(row, column) ? row : kNoRowCol;
    }
    CGXStyle StyleOf(ROWCOL row, ROWCOL column) {
        CGXStyle style;
        Grid().LookupStyle(row, column, style);
        return style;
    }
    int MarkOfRow(ROWCOL row) {
        // A null result means that no control of this type is registered. It gives -1, to be told
        // apart from 0, which a row without a mark returns.
        auto* header = dynamic_cast<CGXBrowseGridArrowRowHeader*>(
            Grid().GetRegisteredControl(kControlBrowseRowHeader));
        return header != nullptr ? header->MarkOfRow(row) : -1;
    }
    // A click on a row header (row 0: the corner) with the modifiers.
    void ClickHeader(ROWCOL row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        RECT header = Grid().CellRect(row, 0);
        // The middle of the header keeps the click clear of the borders, where a press could start
        // a resize instead of a selection.
        QPoint centre(header.left + header.Width() / 2, header.top + header.Height() / 2);
        QTest::mouseClick(GridView(), Qt::LeftButton, modifiers, centre);
    }
    std::string SqliteWithTwoTables() {
        const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
        // The tables have five and four rows, so a row count tells which one is shown and whether
        // a record was deleted.
        SqlScript::Run(connect,
                       {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
                        "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three'), "
                        "(4, 'four'), (5, 'five')",
                        "CREATE TABLE u(id INTEGER PRIMARY KEY, name TEXT)",
                        "INSERT INTO u VALUES (1, 'u1'), (2, 'u2'), (3, 'u3'), (4, 'u4')"});
        return connect;
    }
    // Presses Esc in the editor, every `interval` once started, while a long call shows the wait
    // cursor; counts the presses.
    class EscWhileWaiting {
      public:
        EscWhileWaiting(RunQueryTest& test, std::chrono::milliseconds interval)
            : m_interval(interval) {
            // The timer can fire during the call only because the waiting code keeps processing
            // events. The connection has no receiver object and ends when the timer, its sender,
            // is destroyed with this object.
            QObject::connect(&m_timer, &QTimer::timeout, [this, &test] {
                const QCursor* cursor = QApplication::overrideCursor();
                // Both conditions matter: an Esc outside a waiting call would be taken as an
                // ordinary key, which closes the results or means Exit in the main window.
                if (LongCall::InProgress() && cursor != nullptr &&
                    cursor->shape() == Qt::WaitCursor) {
                    // Counted before the key is sent, so the press that ends the call is included.
                    ++m_presses;
                    QTest::keyClick(test.Editor(), Qt::Key_Escape);
                }
            });
        }
        void Start() {
            // The count restarts here, so one object can serve several cases in turn.
            m_presses = 0;
            m_timer.start(static_cast<int>(m_interval.count()));
        }
        void Stop() { m_timer.stop(); }
        int Presses() const { return m_presses; }

      private:
        QTimer m_timer;
        std::chrono::milliseconds m_interval;
        int m_presses = 0;
    };

    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const auto& message : m_prompts->messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    // Shared between tests, unlike the members below, which are made anew for each one.
    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    ScopedPrompts m_prompts;
    CWinApp m_application;
    // Declared last, so it would be destroyed first, while the prompts and the application object
    // still exist; normally TearDown has released it by then.
    std::unique_ptr<CMainDialog> m_dialog = std::make_unique<CMainDialog>();
};

TEST_F(RunQueryTest, RunShowsTheHeadersAndFirstRowsInTheWindowsFixedLook) {
    // Created hidden with the main window, where the main window puts it.
    ASSERT_TRUE(Results().IsWindow());
    EXPECT_FALSE(Results().IsWindowVisible());
    EXPECT_EQ(Results().GetWindowText(), "Show SQL");
    RECT placed;
    Results().GetWindowRect(&placed);
    // The position is fixed in screen coordinates, not relative to the main window.
    EXPECT_EQ(placed.left, 130);
    EXPECT_EQ(placed.top, 150);

    ConnectNwind();
    Run("SELECT * FROM Orders");
    ASSERT_TRUE(Results().IsWindowVisible());
    // The text after << is evaluated only when the check fails, and then there is at least one
    // message, so index 0 is valid.
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    EXPECT_EQ(Results().m_strQuery, "SELECT * FROM Orders");
    EXPECT_EQ(Headers(), kOrdersColumns);
    // Read from the shared file: a fresh copy would replace the file the session has open.
    const auto expected = MdbExport(QUILLMAR_TESTDATA_DIR "/nwind.mdb", "Orders");
    for (ROWCOL row = 1; row <= 3; ++row) {
        // Grid rows count from 1 and exported rows from 0. The values are optionals, and
        // dereferencing them relies on these two columns holding no NULL.
        EXPECT_EQ(Grid().CellText(row, 1), *expected[row - 1][0]);
        EXPECT_EQ(Grid().CellText(row, 2), *expected[row - 1][1]);
    }
    EXPECT_EQ(CurrentRow(), 1u);
    EXPECT_EQ(MarkOfRow(1), CGXBrowseGridArrowRowHeader::kArrow);
    // The count is that of the rows read so far. It grows when the user moves on: after Ctrl+End
    // below it equals the size of the exported table.
    EXPECT_EQ(Grid().CurrentRowCount(), 500u) << "the first block only";

    EXPECT_EQ(Grid().ColumnWidth(0), 20);
    for (ROWCOL column = 1; column <= Grid().CurrentColumnCount(); ++column) {
        EXPECT_EQ(Grid().ColumnWidth(column), 120) << kOrdersColumns[column - 1];
    }
    // One body cell and one header cell are sampled, because the two take their fonts from
    // different styles.
    const CGXStyle cell = StyleOf(2, 9);
    EXPECT_TRUE(cell.GetReadOnly());
    EXPECT_EQ(cell.GetFont().GetFaceName(), "MS Sans Serif");
    EXPECT_EQ(cell.GetFont().GetSize(), 8.0);
    EXPECT_EQ(cell.GetFont().GetWeight(), 400);
    const CGXStyle header = StyleOf(0, 3);
    EXPECT_EQ(header.GetFont().GetFaceName(), "MS Sans Serif");
    EXPECT_EQ(header.GetFont().GetWeight(), 400);
    // Zero turns resizing off; a later test sets kResizeDefault to show the difference.
    EXPECT_EQ(Grid().GetParam()->m_wColumnResize, 0);
    EXPECT_EQ(Grid().GetParam()->m_wRowResize, 0);

    // The arrow follows the current record; Ctrl+End reaches the last one, with no append row.
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    EXPECT_EQ(MarkOfRow(2), CGXBrowseGridArrowRowHeader::kArrow);
    EXPECT_EQ(MarkOfRow(1), 0);
    QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CurrentRow(), expected.size());
    EXPECT_EQ(Grid().CurrentRowCount(), expected.size());
    // No row for a new record follows the last one, so Ctrl+End stops at a real record.
    EXPECT_EQ(Grid().NewRecordRow(), kNoRowCol);
    EXPECT_EQ(Grid().CellText(CurrentRow(), 1), *expected.back()[0]);

    // The record navigation commands go through the grid.
    EXPECT_FALSE(Grid().IsCommandEnabled(CGXBrowserGrid::kRecordNext));
    Grid().SendCommand(CGXBrowserGrid::kRecordFirst);
    EXPECT_EQ(CurrentRow(), 1u);
    Grid().SendCommand(CGXBrowserGrid::kRecordNext);
    EXPECT_EQ(CurrentRow(), 2u);
}

TEST_F(RunQueryTest, TypingChangesNothingAndBordersCannotBeDragged) {
    ConnectNwind();
    Run("SELECT * FROM Shippers");
    ASSERT_TRUE(Results().IsWindowVisible());
    const std::string before = Grid().CellText(1, 2);
    // The letters go to the grid. They must not edit the cell, and they must not pass through to
    // the main window's editor, which is checked too.
    QTest::keyClicks(GridWidget(), "changed");
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    EXPECT_EQ(Grid().CellText(1, 1), "1");
    EXPECT_EQ(Grid().CellText(1, 2), before);
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), "SELECT * FROM Shippers");
    ASSERT_TRUE(Results().IsWindowVisible());

    // Drags on the border between the first two column headers, and between two row headers.
    auto dragColumnBorder = [this] {
        // The press lands one pixel inside the header's right edge, near enough to count as the
        // border; the release 40 pixels further would widen the column.
        RECT header = Grid().CellRect(0, 1);
        QPoint start(header.right - 1, header.top + header.Height() / 2);
        QTest::mousePress(GridView(), Qt::LeftButton, {}, start);
        QTest::mouseMove(GridView(), start + QPoint(40, 0));
        QTest::mouseRelease(GridView(), Qt::LeftButton, {}, start + QPoint(40, 0));
    };
    auto dragRowBorder = [this] {
        // The row's border is its lower edge, so the drag starts one pixel above it and goes down
        // by 15.
        RECT header = Grid().CellRect(1, 0);
        QPoint start(header.left + header.Width() / 2, header.bottom - 1);
        QTest::mousePress(GridView(), Qt::LeftButton, {}, start);
        QTest::mouseMove(GridView(), start + QPoint(0, 15));
        QTest::mouseRelease(GridView(), Qt::LeftButton, {}, start + QPoint(0, 15));
    };
    const int rowHeight = Grid().RowHeight(1);
    dragColumnBorder();
    dragRowBorder();
    EXPECT_EQ(Grid().ColumnWidth(1), 120);
    EXPECT_EQ(Grid().RowHeight(1), rowHeight);

    // The same drags change the sizes where resizing is allowed.
    Grid().GetParam()->m_wColumnResize = kResizeDefault;
    Grid().GetParam()->m_wRowResize = kResizeDefault;
    dragColumnBorder();
    dragRowBorder();
    EXPECT_GT(Grid().ColumnWidth(1), 120);
    EXPECT_GT(Grid().RowHeight(1), rowHeight);
}

TEST_F(RunQueryTest, ResizingKeepsTheGridsMargins) {
    ConnectNwind();
    Run("SELECT * FROM Shippers");
    QWidget* window = Results().GetSafeHwnd();
    QWidget* grid = GridWidget();
    const int left = grid->x();
    const int top = grid->y();
    for (QSize size : {QSize(1000, 700), QSize(500, 300)}) {
        window->resize(size);
        // Gives the resize events time to reach the grid before its geometry is read.
        QTest::qWait(10);
        RECT client;
        Results().GetClientRect(&client);
        EXPECT_EQ(grid->x(), left);
        EXPECT_EQ(grid->y(), top);
        // The bottom margin is compared with the left one as well, while the top keeps its own
        // value. The 1 is needed because QRect's right() and bottom() name the last pixel inside.
        EXPECT_EQ(client.Width() - grid->geometry().right() - 1, left) << "right margin";
        EXPECT_EQ(client.Height() - grid->geometry().bottom() - 1, left) << "bottom margin";
    }
}

TEST_F(RunQueryTest, EscapeOrEnterHidesTheWindowAndClosesTheResult) {
    ConnectNwind();
    // The second pass also shows that a run works again after the window was hidden and its result
    // closed.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Enter");
        Run("SELECT * FROM Orders");
        ASSERT_TRUE(Results().IsWindowVisible());
        ASSERT_TRUE(g_resultRecordset.IsOpen());
        // The keys are meant for the results window; with the focus in the editor, Esc would be
        // the main window's Exit.
        GridWidget()->setFocus();
        QTest::keyClick(GridWidget(), key);
        EXPECT_FALSE(Results().IsWindowVisible());
        EXPECT_FALSE(g_resultRecordset.IsOpen());
        // Only the records go with the closed result; the grid keeps the column layout it had.
        EXPECT_EQ(Headers(), kOrdersColumns) << "the columns stay until the next run";
    }
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), "SELECT * FROM Orders");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(RunQueryTest, AFailingStatementShowsTheDriversTextAndOpensNoResultsWindow) {
    ConnectNwind();
    // The driver's message: its SQLSTATE and the cause, by name or by the text near it.
    struct Case {
        const char* failing;
        const char* message;
    } cases[] = {
        {"SELECT Nope FROM Orders", "[42S22] [Quillmar][Access Driver]Unknown column 'Nope'"},
        {"SELECT * FROM Nope",
         "[42S02] [Quillmar][Access Driver]Cannot find the table or query 'Nope'"},
        {"SELECT FROM WHERE", "[42000] [Quillmar][Access Driver]Syntax error near 'FROM WHERE'"},
        {"SELECT *;;",
         "[42000] [Quillmar][Access Driver]SELECT * needs a table in its FROM clause"},
        {"DELETE FROM Orders",
         "[42000] [Quillmar][Access Driver]The driver opens Access files read-only and does not "
         "run DELETE statements"},
    };
    for (const Case& c : cases) {
        const char* failing = c.failing;
        SCOPED_TRACE(failing);
        // A good statement comes first in every case, so there is an open result and a visible
        // window for the failing one to take away.
        Run("SELECT * FROM Orders");
        ASSERT_TRUE(Results().IsWindowVisible());
        // Leaves just the failing statement's message to be counted.
        m_prompts->messages.clear();
        Run(failing);
        ASSERT_EQ(m_prompts->messages.size(), 1u);
        EXPECT_EQ(m_prompts->messages[0].text, c.message);
        EXPECT_FALSE(Results().IsWindowVisible()) << "no window of empty rows";
        EXPECT_FALSE(g_resultRecordset.IsOpen());
        EXPECT_EQ(m_dialog->Editor().GetWindowText(), failing);
    }
}

TEST_F(RunQueryTest, ALockedDatabaseShowsTheWaitCursorAndKeepsTheWindowAlive) {
    // The SQLite driver waits for a lock as long as its Timeout (milliseconds) says; it takes no
    // notice of SQLCancel while it waits.
    const std::string path = m_odbc.NewPath(".db");
    // After three seconds of waiting the driver gives up by itself, so this run ends with an error
    // and needs no cancelling.
    const std::string connect = IsolatedOdbc::SqliteConnect(path) + ";Timeout=3000";
    SqlScript::Run(connect, {"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (1)"});
    ConnectSqlite(connect);
    // Another session holds the database locked, as another program would.
    CDatabase locker;
    ASSERT_TRUE(locker.OpenEx(connect.c_str()));
    // Declared after the connection it belongs to, so the statement handle is freed before the
    // connection closes.
    OdbcHandle lockStatement;
    ASSERT_TRUE(SQL_SUCCEEDED(lockStatement.Allocate(SQL_HANDLE_STMT, locker.GetConnection())));
    // A writable array, because SQLExecDirect takes its text through a pointer to non-const.
    SQLCHAR begin[] = "BEGIN EXCLUSIVE";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(lockStatement.Get(), begin, SQL_NTS)));

    int ticks = 0;
    int ticksWithWaitCursor = 0;
    QTimer watch;
    // Runs from the event processing inside the waiting call. Each tick tries to do harm with a
    // key and a close request; the checks after the run show that neither had an effect.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        const QCursor* cursor = QApplication::overrideCursor();
        if (LongCall::InProgress() && cursor != nullptr && cursor->shape() == Qt::WaitCursor) {
            ++ticksWithWaitCursor;
        }
        // Taken by the wait: it neither types into the editor nor closes a window.
        QTest::keyClick(Editor(), Qt::Key_X);
        m_dialog->GetSafeHwnd()->close();
    });
    // Two moments apart, so that the wait cursor has had time to appear before the first tick.
    watch.start(static_cast<int>(LongCall::kMoment.count()) * 2);
    {
        // Sixty seconds is far beyond the three-second lock timeout, so the guard acts on a real
        // hang and not on a slow machine.
        HangGuard guard("Run on a locked database", std::chrono::seconds(60));
        Run("SELECT * FROM t");
    }
    watch.stop();
    EXPECT_GE(ticksWithWaitCursor, 2) << "the window went on working during the call";
    // The timer runs just around the call, so a tick without the wait cursor would mean that the
    // window took input as if nothing were going on.
    EXPECT_EQ(ticksWithWaitCursor, ticks);
    // Override cursors are stacked in Qt, so a null pointer shows that what was set has been taken
    // back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_NE(m_prompts->messages[0].text.find("locked"), std::string::npos)
        << m_prompts->messages[0].text;
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), "SELECT * FROM t");
    EXPECT_TRUE(m_dialog->GetSafeHwnd()->isVisible());
}

// The SQLite driver waiting for a lock takes no notice of SQLCancel: Esc lets the window go on
// after a moment, closing the session, while the driver's call ends on its own.
TEST_F(RunQueryTest, EscOnALockedDatabaseGivesTheCallUpAndClosesTheSession) {
    const std::string path = m_odbc.NewPath(".db");
    // Longer than the time Esc needs to give the call up, so the driver is still waiting when the
    // window goes on.
    const std::string connect = IsolatedOdbc::SqliteConnect(path) + ";Timeout=5000";
    SqlScript::Run(connect, {"CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (1), (2)"});
    ConnectSqlite(connect);
    CDatabase locker;
    ASSERT_TRUE(locker.OpenEx(connect.c_str()));
    OdbcHandle lockStatement;
    ASSERT_TRUE(SQL_SUCCEEDED(lockStatement.Allocate(SQL_HANDLE_STMT, locker.GetConnection())));
    SQLCHAR begin[] = "BEGIN EXCLUSIVE";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(lockStatement.Get(), begin, SQL_NTS)));

    EscWhileWaiting esc(*this, LongCall::kMoment);
    esc.Start();
    {
        // Covers the window's return from Run, not the end of the driver's call, which has a guard
        // of its own below.
        HangGuard guard("Esc on a locked database", std::chrono::seconds(15));
        Run("DELETE FROM t");
    }
    esc.Stop();
    EXPECT_GE(esc.Presses(), 1);
    // Cancelling did not reach the driver, so its call was left behind on another thread. The
    // count stays at 1 until that call returns.
    EXPECT_EQ(LongCall::AbandonedRunning(), 1) << "the window went on before the driver's call";
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"The database did not answer; the connection was closed."});
    // The abandoned call may still use the connection, so the session cannot be used again and is
    // closed with it.
    EXPECT_FALSE(g_database.IsOpen());
    EXPECT_FALSE(g_resultRecordset.IsOpen());
    EXPECT_NE(m_dialog->GetWindowText().find("disconected"), std::string::npos);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), "DELETE FROM t");

    // The window works while the given-up call waits: another database runs.
    m_prompts->messages.clear();
    // The shared database object is opened again on a different file, while the old call still
    // waits on the locked one.
    ConnectSqlite(SqliteWithTwoTables());
    Run("SELECT * FROM u");
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(Grid().CurrentRowCount(), 4u);

    // While the lock is held the call ends with the driver's "locked", freeing its handles on
    // its own thread (the sanitizers watch); nothing was deleted.
    {
        HangGuard guard("the given-up call's end", std::chrono::seconds(60));
        // The wait keeps events flowing, and the guard ends it if the count does not come down.
        while (LongCall::AbandonedRunning() != 0) {
            QTest::qWait(50);
        }
    }
    // The lock is released only after the abandoned call has ended. Released earlier, the DELETE
    // could still get through and the count below would not be 2.
    SQLCHAR rollback[] = "ROLLBACK";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(lockStatement.Get(), rollback, SQL_NTS)));
    EXPECT_EQ(SqlScript::Query(connect, "SELECT COUNT(*) FROM t")[0][0], "2");
}

// Rows that come slowly (cross joins whose rows lie far apart): reading them shows the wait cursor,
// and Esc stops the reading: the records read before stay in the grid as the whole result, and
// the user is told once. Each join's first rows come at once; after them the driver takes minutes
// for the next. The first stalls while Run reads the first screen, the second on Ctrl+End.
TEST_F(RunQueryTest, EscStopsASlowReadAndTheRecordsReadBeforeStay) {
    struct Case {
        const char* sql;
        bool ctrlEnd;
        // A lower bound and not an exact count, since how far the reading gets before Esc depends
        // on the machine's speed.
        ROWCOL fewestRecords;  // those that come at once
    };
    // The first sum, 40992, is 4 * 10248, and 10248 is the lowest order number the checks below
    // accept, so the matching rows are combinations of that one order's lines. The second
    // condition matches many rows early, enough for the first block of 500.
    const Case cases[] = {
        {"SELECT a.OrderID, b.ProductID, c.ProductID AS c, d.ProductID AS d FROM [Order Details] "
         "AS a, [Order Details] AS b, [Order Details] AS c, [Order Details] AS d WHERE a.OrderID "
         "+ b.OrderID + c.OrderID + d.OrderID = 40992",
         false, 1},
        {"SELECT a.OrderID, b.OrderID AS b, c.OrderID AS c FROM [Order Details] AS a, [Order "
         "Details] AS b, [Order Details] AS c WHERE a.OrderID + b.OrderID + c.OrderID < 30900",
         true, 500},
    };
    ConnectNwind();
    EscWhileWaiting esc(*this, 2 * LongCall::kMoment);
    // Presses at half the interval, so that even a short wait in the part where none is expected
    // would be noticed.
    EscWhileWaiting shortEsc(*this, LongCall::kMoment);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        m_prompts->messages.clear();
        // This statement has to deliver its first block undisturbed, so it runs before the Esc
        // timer starts; the stall comes with Ctrl+End.
        if (c.ctrlEnd) {
            Run(c.sql);
            ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
            ASSERT_EQ(Grid().CurrentRowCount(), 500u) << "the first block, before the stall";
        }
        esc.Start();
        {
            HangGuard guard("Esc on a slow read", std::chrono::seconds(60));
            if (c.ctrlEnd) {
                QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
            } else {
                Run(c.sql);
            }
            // Lets events still queued after the call run while the guard is active.
            QTest::qWait(50);
        }
        esc.Stop();
        EXPECT_GE(esc.Presses(), 1) << "no wait cursor";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Unlike the locked SQLite file, this driver obeys the cancel, so no call is left running
        // and the session can be kept.
        EXPECT_EQ(LongCall::AbandonedRunning(), 0);
        ASSERT_TRUE(Results().IsWindowVisible());
        ASSERT_TRUE(g_resultRecordset.IsOpen());
        const ROWCOL records = Grid().CurrentRowCount();
        EXPECT_GE(records, c.fewestRecords);
        // The number in the message must equal the grid's own count, whatever it turned out to be.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                      "Reading the records was cancelled: the grid shows the " +
                                      std::to_string(records) + " records read before."});
        // The result ends there: Ctrl+End goes to its last record without reading on, and every
        // record read shows its values.
        m_prompts->messages.clear();
        // The timer acts as a detector here: no press means that moving to the end and back caused
        // no waiting call.
        shortEsc.Start();
        QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(GridWidget(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(50);
        shortEsc.Stop();
        EXPECT_EQ(shortEsc.Presses(), 0);
        EXPECT_EQ(CurrentRow(), records);
        EXPECT_EQ(Grid().CurrentRowCount(), records);
        EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
        // The first and the last record are the ones most likely to show an incomplete read.
        for (ROWCOL row : {ROWCOL{1}, records}) {
            // An empty cell would make stoi throw and fail the test, so this also checks that the
            // record has values.
            const int first = std::stoi(Grid().CellText(row, 1));
            EXPECT_GE(first, 10248);
            // In the second case b and c are at least 10248 each, so a must be below 30900 - 2 *
            // 10248 = 10404. In the first case a can only be 10248.
            EXPECT_LE(first, c.ctrlEnd ? 10404 : 10248);
        }
    }
    // The session goes on.
    Run("SELECT * FROM Shippers");
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    EXPECT_EQ(Grid().CurrentRowCount(), 3u);
}

// Esc before a result's first row (a sort of rows the driver takes minutes to make) stops the
// statement: the user is told it was cancelled, no results window opens, and the session goes on.
TEST_F(RunQueryTest, EscBeforeTheFirstRowCancelsTheStatement) {
    ConnectNwind();
    EscWhileWaiting esc(*this, 2 * LongCall::kMoment);
    esc.Start();
    {
        HangGuard guard("Esc before the first row", std::chrono::seconds(60));
        // Sorting by a computed value over a three-way join means that the rows must be made and
        // ordered before the first one can be returned, so Esc arrives with no record read.
        Run("SELECT a.OrderID, b.OrderID AS b, c.OrderID AS c FROM [Order Details] AS a, [Order "
            "Details] AS b, [Order Details] AS c ORDER BY a.OrderID * b.ProductID - c.Quantity");
        QTest::qWait(50);
    }
    esc.Stop();
    EXPECT_GE(esc.Presses(), 1) << "no wait cursor";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The text differs from that of a cancelled read: there are no earlier records to keep, so no
    // grid is shown.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Running the statement was cancelled."});
    ASSERT_FALSE(m_prompts->messages.empty());
    // The mask takes the icon bits out of the style; a cancel the user asked for is shown as
    // information and not as an error.
    EXPECT_EQ(m_prompts->messages[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_FALSE(Results().IsWindowVisible());
    EXPECT_FALSE(g_resultRecordset.IsOpen());

    m_prompts->messages.clear();
    Run("SELECT * FROM Shippers");
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    EXPECT_EQ(Grid().CurrentRowCount(), 3u);
}

// Run says why it runs nothing: no database, or a text of blanks, semicolons and comments alone.
TEST_F(RunQueryTest, RunWithoutADatabaseOrWithNothingToRunSaysSo) {
    Run("SELECT * FROM Orders");
    EXPECT_FALSE(Results().IsWindowVisible()) << "no database";
    // The text was not even handed to the results window.
    EXPECT_EQ(Results().m_strQuery, "");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Connect to a database first (Alt+C)."});
    EXPECT_EQ(m_prompts->messages[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), "SELECT * FROM Orders");
    ConnectNwind();
    // Each text has nothing left but blanks and semicolons once its comments are taken out. The
    // last one shows that two slashes start a comment here as well.
    for (const char* nothing :
         {"", ";", " ;\r\n ; ", "   \r\n\t", "/* c */", "-- x\r\n;", "// only a note"}) {
        SCOPED_TRACE(nothing);
        // The messages of the previous case would otherwise be compared with this one's.
        m_prompts->messages.clear();
        Run(nothing);
        EXPECT_FALSE(Results().IsWindowVisible());
        EXPECT_FALSE(g_resultRecordset.IsOpen()) << "nothing was sent";
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Nothing to run."});
        EXPECT_EQ(m_dialog->Editor().GetWindowText(), nothing);
    }
}

TEST_F(RunQueryTest, RunWhileShownRunsTheNewTextAtOnce) {
    ConnectNwind();
    Run("SELECT * FROM Orders");
    ASSERT_TRUE(Results().IsWindowVisible());
    // One trailing semicolon, with blanks and line ends after it, is taken off.
    const char* shippers = "SELECT * FROM Shippers ;\r\n  \r\n";
    Run(shippers);
    // Other names and fewer columns than before, so the layout of the previous result must have
    // been replaced.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ShipperID", "CompanyName", "Phone"}));
    EXPECT_EQ(Grid().CurrentRowCount(), 3u);
    EXPECT_EQ(Results().m_strQuery, shippers) << "the editor's text, as it is, holds no comment";
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), shippers);

    // Run pressed again and again: each press runs the text once more from a closed result.
    for (int press = 0; press < 10; ++press) {
        // The key is sent without setting the text again, so the same editor content is run while
        // its earlier result is still open.
        QTest::keyClick(Editor(), Qt::Key_F5, Qt::ControlModifier);
    }
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(Grid().CurrentRowCount(), 3u);
    // The current cell is back on the first record after the last press, as after a first run.
    EXPECT_EQ(CurrentRow(), 1u);
    EXPECT_TRUE(g_resultRecordset.IsOpen());
}

TEST_F(RunQueryTest, DisconnectOrClosingTheMainWindowWhileTheResultsAreShown) {
    ConnectNwind();
    Run("SELECT * FROM Orders");
    ASSERT_TRUE(Results().IsWindowVisible());
    QTest::keyClick(Editor(), Qt::Key_D, Qt::AltModifier);
    ASSERT_FALSE(g_database.IsOpen());
    EXPECT_TRUE(Results().IsWindowVisible()) << "Disconnect does not hide it";
    EXPECT_EQ(Grid().CurrentRowCount(), 0u) << "no records without a result";
    // Forces a paint while there is no open result; drawing must not try to read from the closed
    // recordset. The two keys after it test moving in the same state.
    GridWidget()->grab();
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
    Run("SELECT * FROM Employees");
    // The old headers are still there, which shows that the refused run did not touch the grid.
    EXPECT_EQ(Headers(), kOrdersColumns) << "no database: nothing runs";
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Connect to a database first (Alt+C)."});
    m_prompts->messages.clear();

    // The main window goes while the results are shown and the result is open: the grid's
    // window and the grid are released without touching each other (the sanitizers watch).
    ConnectNwind();
    Run("SELECT * FROM Orders");
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    ASSERT_TRUE(Results().IsWindowVisible());
    ASSERT_TRUE(g_resultRecordset.IsOpen());
    // From here on m_dialog is null, so TearDown sends no Disconnect and the helpers must not be
    // called. The test closes the globals itself, the recordset before the database it reads from.
    m_dialog.reset();
    EXPECT_TRUE(g_database.IsOpen()) << "closing the window is no Disconnect";
    g_resultRecordset.Close();
    g_database.Close();
}

// Whole rows selected on their row headers and Delete: the records go where the result can be
// changed, and nothing happens (and nothing is said) where it cannot.
TEST_F(RunQueryTest, DeleteOnRowsSelectedByTheirHeadersDeletesOnlyWhatCanBeChanged) {
    // The first row is clicked plainly, which replaces an earlier selection; the others are added
    // with Ctrl. The list must not be empty, because front() is read for each row.
    auto selectRows = [this](std::vector<ROWCOL> rows) {
        for (ROWCOL row : rows) {
            RECT header = Grid().CellRect(row, 0);
            QPoint centre(header.left + header.Width() / 2, header.top + header.Height() / 2);
            QTest::mouseClick(GridView(), Qt::LeftButton,
                              row == rows.front() ? Qt::NoModifier : Qt::ControlModifier, centre);
        }
    };

    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    SqlScript::Run(connect, {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
                             "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three'), "
                             "(4, 'four'), (5, 'five')"});
    ConnectSqlite(connect);
    Run("SELECT id, name FROM t");
    ASSERT_EQ(Grid().CurrentRowCount(), 5u);
    // Row numbers and ids agree at this point: rows 2 and 4 hold 'two' and 'four'.
    selectRows({2, 4});
    // Delete asks first, No being the default; only Yes deletes.
    m_prompts->QueueMessageAnswer(IDNO);
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    ASSERT_EQ(MessageTexts(),
              (std::vector<std::string>{"Delete 2 record(s)? This cannot be undone."}));
    // With the Yes and No buttons the second one is No, so pressing Enter by habit deletes
    // nothing.
    EXPECT_EQ(m_prompts->messages[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // Read from the database and not from the grid, to see what is really stored. The values are
    // optionals, so that NULL and an empty text stay apart.
    EXPECT_EQ(SqlScript::Query(connect, "SELECT count(*) FROM t"),
              (std::vector<std::vector<std::optional<std::string>>>{{"5"}}));
    EXPECT_EQ(Grid().CurrentRowCount(), 5u);
    m_prompts->messages.clear();
    m_prompts->QueueMessageAnswer(IDYES);
    // The rows are not selected again: answering No must have left the selection as it was.
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(SqlScript::Query(connect, "SELECT id FROM t ORDER BY id"),
              (std::vector<std::vector<std::optional<std::string>>>{{"1"}, {"3"}, {"5"}}));
    // The grid closes the gaps: ids 1, 3 and 5 now stand in rows 1, 2 and 3.
    ASSERT_EQ(Grid().CurrentRowCount(), 3u);
    EXPECT_EQ(Grid().CellText(1, 2), "one");
    EXPECT_EQ(Grid().CellText(2, 2), "three");
    EXPECT_EQ(Grid().CellText(3, 2), "five");
    EXPECT_TRUE(Results().IsWindowVisible());
    // A run of rows counts each of its records.
    m_prompts->messages.clear();
    selectRows({1});
    RECT third = Grid().CellRect(3, 0);
    // Shift extends the selection from row 1 to row 3 as one range. The question must say 3, the
    // number of records, and not 1, the number of ranges.
    QTest::mouseClick(GridView(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(third.left + third.Width() / 2, third.top + third.Height() / 2));
    m_prompts->QueueMessageAnswer(IDNO);
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Delete 3 record(s)? This cannot be undone."}));
    EXPECT_EQ(Grid().CurrentRowCount(), 3u);
    m_prompts->messages.clear();
    // Ends this session fully before the shared database object is opened on the Access file.
    QTest::keyClick(GridWidget(), Qt::Key_Escape);
    g_resultRecordset.Close();
    g_database.Close();

    const std::string nwind = m_odbc.CopyAccessFile("nwind.mdb");
    // Taken before the session opens the file, and compared afterwards with a second export of the
    // same copy.
    const auto shippers = MdbExport(nwind, "Shippers");
    m_prompts->QueueFileChoice(nwind);
    m_dialog->SendCommand(ID_DATABASE_CONNECT);
    ASSERT_TRUE(g_database.IsOpen());
    Run("SELECT * FROM Shippers");
    ASSERT_EQ(Grid().CurrentRowCount(), shippers.size());
    selectRows({1, 2});
    // No answer is queued, since no question is expected for a result that cannot be changed; the
    // empty message list at the end confirms it.
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    EXPECT_EQ(Grid().CurrentRowCount(), shippers.size());
    EXPECT_EQ(Grid().CellText(1, 2), *shippers[0][1]);
    EXPECT_EQ(MdbExport(nwind, "Shippers"), shippers);
    EXPECT_TRUE(Results().IsWindowVisible());
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
}

// Results the Access test files do not hold, from a SQLite file.
TEST_F(RunQueryTest, WideLongNullAndRightToLeftResults) {
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    std::string create = "CREATE TABLE wide(";
    std::string values = "INSERT INTO wide VALUES(";
    // Makes the columns c1 to c300, each holding its own number, so a cell shows by its value
    // which column it came from. The separator is left out before the first.
    for (int i = 1; i <= 300; ++i) {
        create += (i > 1 ? ", c" : "c") + std::to_string(i) + " INTEGER";
        values += (i > 1 ? ", " : "") + std::to_string(i);
    }
    SqlScript::Run(
        connect,
        {create + ")", values + ")",
         "CREATE TABLE kinds(i INTEGER, r REAL, t TEXT, b BLOB, d DATE, ts TIMESTAMP, n NUMERIC, "
         "bit BIT)",
         "INSERT INTO kinds VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
         "INSERT INTO kinds VALUES(-5, 2.5, 'שלום עולם', x'00FF', '2003-05-01', "
         "'2003-05-01 12:30:00', 12.25, 1)",
         "CREATE TABLE long(t TEXT)", "INSERT INTO long VALUES(printf('%.32767c', 'a'))",
         "INSERT INTO long VALUES(printf('%.1000000c', 'é'))"});
    ConnectSqlite(connect);

    Run("SELECT * FROM wide");
    ASSERT_EQ(Grid().CurrentColumnCount(), 300u);
    EXPECT_EQ(Grid().ColumnWidth(300), 120);
    EXPECT_EQ(Grid().CellText(1, 300), "300");
    QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
    ROWCOL row = 0;
    ROWCOL column = 0;
    ASSERT_TRUE(Grid().GetCurrentCell(row, column));
    EXPECT_EQ(column, 300u);
    // The leftmost visible column: with columns of 120 pixels only a few fit beside the last one.
    EXPECT_GT(Grid().LeftColumn(), 290u) << "scrolled to the last column";
    QScrollBar* bar = GridWidget()->horizontalScrollBar();
    // The scroll bar may appear only after a later layout pass, so the test waits up to two
    // seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, 2000));
    EXPECT_EQ(bar->value(), bar->maximum());

    Run("SELECT * FROM kinds");
    ASSERT_EQ(Grid().CurrentRowCount(), 2u);
    for (ROWCOL c = 1; c <= Grid().CurrentColumnCount(); ++c) {
        // NULL is shown as an empty cell for every column type in the table; the header's text
        // names the type's column on failure.
        EXPECT_EQ(Grid().CellText(1, c), "") << "NULL in " << Grid().CellText(0, c);
    }
    EXPECT_EQ(Grid().CellText(2, 1), "-5");
    EXPECT_EQ(Grid().CellText(2, 2), "2.5");
    EXPECT_EQ(Grid().CellText(2, 3), "שלום עולם");
    GridWidget()->grab();

    Run("SELECT t FROM long");
    // Exactly at the limit: 32767 characters come whole and without an ellipsis.
    EXPECT_EQ(Grid().CellText(1, 1), std::string(32767, 'a'));
    std::string cut;
    // The letter takes two bytes in UTF-8, so the expected text is 65534 bytes long. The limit
    // therefore counts characters, and the cut does not split one.
    for (int i = 0; i < 32767; ++i) {
        cut += "é";
    }
    EXPECT_EQ(Grid().CellText(2, 1), cut + "\u2026")
        << "a memo is cut at 32767 characters, and says so with an ellipsis";
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    // Painting the cut text with the second row current must work as well.
    GridWidget()->grab();
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
}

// The window's cells are read-only even where the result could be changed (a SQLite table with
// a key, whose rows Delete removes): typing, Delete in a cell and a paste change nothing.
TEST_F(RunQueryTest, AWritableResultStaysReadOnlyInTheWindow) {
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    SqlScript::Run(connect, {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
                             "INSERT INTO t VALUES (1, 'one'), (2, 'two')"});
    ConnectSqlite(connect);
    Run("SELECT id, name FROM t");
    ASSERT_EQ(Grid().CurrentRowCount(), 2u);
    // Makes sure that the later checks test the window's own protection and not a result that is
    // read-only anyway.
    ASSERT_TRUE(Grid().RecordsEditable()) << "a result that could be changed";
    // Queries the file again at each call, apart from what the grid has in memory.
    const auto stored = [&] { return SqlScript::Query(connect, "SELECT id, name FROM t"); };
    const auto before = stored();

    ASSERT_TRUE(Grid().PlaceCurrentCell(1, 2));
    QTest::keyClicks(GridWidget(), "changed");
    // Moving to another row gives a pending edit the chance to be stored, so a change that was
    // wrongly accepted would show in the final comparison. The same is done after Delete and after
    // the paste.
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    ASSERT_TRUE(Grid().PlaceCurrentCell(1, 2));
    // A cell is current but no row is selected by its header, so Delete must neither clear the
    // text nor ask about the record.
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    QApplication::clipboard()->setText("pasted");
    ASSERT_TRUE(Grid().PlaceCurrentCell(2, 2));
    QTest::keyClick(GridWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(GridWidget(), Qt::Key_Up);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(Grid().CellText(1, 2), "one");
    EXPECT_EQ(Grid().CellText(2, 2), "two");
    EXPECT_EQ(Grid().GetBrowseParam()->m_nEditMode, 0);
}

// Dragging a selected column header moves the column: the results window lets the user reorder
// the columns, each keeping its field's values.
TEST_F(RunQueryTest, DraggingAColumnHeaderReordersTheColumns) {
    ConnectNwind();
    Run("SELECT * FROM Shippers");
    ASSERT_TRUE(Results().IsWindowVisible());
    const auto shippers = MdbExport(m_odbc.CopyAccessFile("nwind.mdb"), "Shippers");
    ASSERT_EQ(Headers(), (std::vector<std::string>{"ShipperID", "CompanyName", "Phone"}));
    // The distance is counted from the column's left edge and may go beyond its width: with
    // columns of 120 pixels, 200 from the first column's edge lies in the second one and 300 in
    // the third.
    auto headerPoint = [this](ROWCOL column, int fromLeft) {
        RECT header = Grid().CellRect(0, column);
        return QPoint(header.left + fromLeft, header.top + header.Height() / 2);
    };
    // The click selects the column; the press that follows on the selected header starts the move.
    QTest::mouseClick(GridView(), Qt::LeftButton, {}, headerPoint(1, 30));
    QTest::mousePress(GridView(), Qt::LeftButton, {}, headerPoint(1, 40));
    for (int x : {60, 200, 300}) {
        // Built by hand so that the event reports the left button as held, which is how a move
        // during a drag looks.
        QMouseEvent move(QEvent::MouseMove, headerPoint(1, x),
                         GridView()->mapToGlobal(headerPoint(1, x)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(GridView(), &move);
    }
    // The target is the column before which the moved one is put; with three columns, 4 means the
    // end.
    EXPECT_EQ(Grid().ColumnMoveTarget(), 4u) << "after the last column";
    QTest::mouseRelease(GridView(), Qt::LeftButton, {}, headerPoint(1, 300));
    EXPECT_EQ(Headers(), (std::vector<std::string>{"CompanyName", "Phone", "ShipperID"}));
    for (ROWCOL row = 1; row <= shippers.size(); ++row) {
        // The exported fields keep their order, so the name (field 1) is now looked for in column
        // 1 and the id (field 0) in column 3.
        EXPECT_EQ(Grid().CellText(row, 1), *shippers[row - 1][1]);
        EXPECT_EQ(Grid().CellText(row, 3), *shippers[row - 1][0]);
    }
    EXPECT_EQ(Grid().ColumnWidth(3), 120);
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
}

// Rows selected in one result never stand selected in the next: Esc and a Run of another table,
// a Run while the window is shown, and a selection of everything by the corner.
TEST_F(RunQueryTest, ANewResultStartsWithNothingSelectedAndTheFirstCellCurrent) {
    const std::string connect = SqliteWithTwoTables();
    ConnectSqlite(connect);
    Run("SELECT id, name FROM u");
    ASSERT_EQ(Grid().CurrentRowCount(), 4u);
    ClickHeader(1);
    ClickHeader(3, Qt::ShiftModifier);
    // Shift joins rows 1 to 3 into a single range of whole rows.
    ASSERT_EQ(Grid().SelectionRanges().Count(), 1u);
    ASSERT_TRUE(Grid().SelectionRanges()[0].IsRows());
    QTest::keyClick(GridWidget(), Qt::Key_Escape);
    ASSERT_FALSE(Results().IsWindowVisible());

    Run("SELECT id, name FROM t");
    ASSERT_TRUE(Results().IsWindowVisible());
    EXPECT_TRUE(Grid().SelectionRanges().IsEmpty());
    EXPECT_EQ(CurrentRow(), 1u);
    ROWCOL row = 0;
    ROWCOL column = 0;
    ASSERT_TRUE(Grid().GetCurrentCell(row, column));
    EXPECT_EQ(column, 1u);
    // If the rows of the old result were still selected, this key would ask about, or delete,
    // records of the new table. The count must stay at 5.
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    EXPECT_EQ(SqlScript::Query(connect, "SELECT count(*) FROM t"),
              (std::vector<std::vector<std::optional<std::string>>>{{"5"}}));

    // Everything selected by the corner, then Run again while the window is shown.
    ClickHeader(0);
    // The corner selects the whole table, which also counts as a selection of rows and so would
    // let Delete act on them.
    ASSERT_TRUE(Grid().SelectionRanges().AnyRowSelection());
    // Moves the current cell off the first row, so that finding it on row 1 after the run shows a
    // reset.
    QTest::keyClick(GridWidget(), Qt::Key_Down);
    Run("SELECT id, name FROM u");
    EXPECT_TRUE(Grid().SelectionRanges().IsEmpty());
    EXPECT_EQ(CurrentRow(), 1u);
    ClickHeader(0);
    // The text is unchanged, so the selection must be dropped for a repeated statement too and not
    // just for a new table.
    QTest::keyClick(Editor(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(Grid().SelectionRanges().IsEmpty()) << "the same text run again";
    QTest::keyClick(GridWidget(), Qt::Key_Delete);
    EXPECT_EQ(SqlScript::Query(connect, "SELECT count(*) FROM u"),
              (std::vector<std::vector<std::optional<std::string>>>{{"4"}}));
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    QTest::keyClick(GridWidget(), Qt::Key_Escape);
    g_resultRecordset.Close();
    g_database.Close();
}

// What the editor shows as a comment is not sent; a selection runs alone; the editor's text
// stays. The results window keeps the statement as sent for running it again; the recordset runs
// it without a closing semicolon.
TEST_F(RunQueryTest, CommentsAreNotRunAndASelectionRunsAlone) {
    ConnectNwind();
    struct Case {
        // A comment is replaced by one blank: in the first case the comment's blank and the one
        // after it give two. In the fourth case the sent text ends in a semicolon, two blanks and
        // a line break, and what runs has lost them all. Without a semicolon, as in the second
        // case, the trailing blanks stay.
        const char* text;
        const char* sent;
        const char* ran;
    } cases[] = {
        {"/* c */ SELECT * FROM Shippers", "  SELECT * FROM Shippers", "  SELECT * FROM Shippers"},
        {"SELECT * FROM Shippers -- x", "SELECT * FROM Shippers  ", "SELECT * FROM Shippers  "},
        {"SELECT * // all\r\nFROM Shippers;", "SELECT *  \r\nFROM Shippers;",
         "SELECT *  \r\nFROM Shippers"},
        {"SELECT * FROM Shippers; -- done\r\n", "SELECT * FROM Shippers;  \r\n",
         "SELECT * FROM Shippers"},
        {"SELECT * FROM/* a\r\nb */Shippers", "SELECT * FROM \r\nShippers",
         "SELECT * FROM \r\nShippers"},
        {"SELECT * FROM Shippers WHERE CompanyName <> '/* kept */ -- kept'",
         "SELECT * FROM Shippers WHERE CompanyName <> '/* kept */ -- kept'",
         "SELECT * FROM Shippers WHERE CompanyName <> '/* kept */ -- kept'"},
        // A byte-order mark that opens a script saved by another editor is no part of the SQL.
        {"\xef\xbb\xbfSELECT * FROM Shippers", "SELECT * FROM Shippers", "SELECT * FROM Shippers"},
        {"\xef\xbb\xbf/* c */SELECT * FROM Shippers;", " SELECT * FROM Shippers;",
         " SELECT * FROM Shippers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Run(c.text);
        // The comments are taken out of a statement the driver then accepts, so an unexpected
        // message would point to a text damaged on the way.
        EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
        EXPECT_EQ(Results().m_strQuery, c.sent);
        EXPECT_EQ(g_resultRecordset.GetDefaultSQL(), c.ran);
        EXPECT_EQ(Grid().CurrentRowCount(), 3u);
        EXPECT_EQ(Headers(), (std::vector<std::string>{"ShipperID", "CompanyName", "Phone"}));
        EXPECT_EQ(m_dialog->Editor().GetWindowText(), c.text);
    }

    // A selection made with Shift+arrows: only it runs, and it stays selected.
    const std::string text = "SELECT * FROM Orders\r\nSELECT * FROM Shippers\r\n";
    m_dialog->Editor().SetWindowText(text);
    // A line break takes one position in the control: the first line has 20 characters, so the
    // second starts at 21. Its 22 characters end at 43, the end checked below.
    m_dialog->Editor().SetSel(21, 21);
    Editor()->setFocus();
    // The selection is made by keys, as a user would, and reaches the end of the line without its
    // line break.
    QTest::keyClick(Editor(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(Editor(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(Results().m_strQuery, "SELECT * FROM Shippers");
    EXPECT_EQ(g_resultRecordset.GetDefaultSQL(), "SELECT * FROM Shippers");
    EXPECT_EQ(Grid().CurrentRowCount(), 3u);
    long start = 0;
    long end = 0;
    // Read after the run, to show that running left the selection alone.
    m_dialog->Editor().GetSel(start, end);
    EXPECT_EQ(start, 21);
    EXPECT_EQ(end, 43);
    EXPECT_EQ(m_dialog->Editor().GetWindowText(), text);
    // Without a selection, the whole text (here two statements, which the driver refuses).
    m_dialog->Editor().SetSel(0, 0);
    // An empty selection counts as none, even with the caret at the start of the text.
    QTest::keyClick(Editor(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(Results().m_strQuery, text);
    EXPECT_EQ(MessageTexts().size(), 1u);
}

// After Run the whole text has the colours a full colouring gives, whatever the typing before it
// left: Run leaves the recolouring out only where the colours are those already.
TEST_F(RunQueryTest, RunLeavesTheColoursOfAFullColouringAfterAnyEdit) {
    ConnectSqlite(SqliteWithTwoTables());
    CRichEditCtrl& editor = m_dialog->Editor();
    // The colour and weight of every position, line breaks too.
    auto colours = [&] {
        std::vector<std::pair<COLORREF, DWORD>> shown;
        // Positions are read singly, because a range with mixed formats would not give a colour
        // for each of them. Reading moves the selection.
        for (long i = 0; i < editor.GetTextLength(); ++i) {
            editor.SetSel(i, i + 1);
            CHARFORMAT format;
            editor.GetSelectionCharFormat(format);
            // The other effect bits are masked out, so that only weight and automatic colour are
            // compared with the colour itself.
            shown.emplace_back(format.crTextColor, format.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR));
        }
        return shown;
    };
    auto type = [&](const char* keys) { QTest::keyClicks(Editor(), keys); };
    auto key = [&](Qt::Key pressed) { QTest::keyClick(Editor(), pressed); };
    struct Edit {
        const char* what;
        const char* text;
        long caret;
        // Called once the text is coloured and the caret is placed; the edit goes through real
        // keys, so the editor's own recolouring while typing takes part.
        std::function<void()> make;
    } edits[] = {
        {"a keyword made inside a line", "selec a from t\r\nwhere b", 5, [&] { type("t"); }},
        {"a word typed in a line comment", "a -- c\r\nselect b", 6, [&] { type("d"); }},
        {"a block comment opened", "select a\r\nfrom t\r\nwhere b", 6, [&] { type(" /*"); }},
        {"a quote opened", "select a\r\nfrom t", 6, [&] { type(" '"); }},
        {"a line comment's start deleted", "a -- c\r\nselect b", 4,
         [&] { key(Qt::Key_Backspace), key(Qt::Key_Backspace); }},
        {"a backslash carrying a line comment on", "x -- c\r\nselect b", 6, [&] { type("\\"); }},
        {"typing inside a block comment over lines", "/* a\r\nselect\r\n*/ from", 7,
         [&] { type("x"); }},
        {"a line break in a keyword", "selectx y\r\nfrom", 6, [&] { key(Qt::Key_Return); }},
        {"lines joined", "select\r\nfrom t", 8, [&] { key(Qt::Key_Backspace); }},
        {"typing in the last line, inside an open comment", "from\r\nselect /* b", 18,
         [&] { type("x"); }},
        {"a keystroke undone", "select a\r\nfrom t", 6,
         [&] { type(" /*"), QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        editor.SetWindowText(edit.text);
        // Starts from correct colours, so a difference found after the run comes from the edit or
        // from the run.
        m_dialog->RecolorAll();
        editor.SetSel(edit.caret, edit.caret);
        edit.make();
        const std::string typed = editor.GetWindowText();
        // Whether the statement succeeds does not matter here, and several of these texts are not
        // valid SQL; just the text and its colours are compared.
        QTest::keyClick(Editor(), Qt::Key_F5, Qt::ControlModifier);
        EXPECT_EQ(editor.GetWindowText(), typed);
        // Must be taken before the next RecolorAll, which replaces the colours with the ones to
        // compare against.
        const auto afterRun = colours();
        m_dialog->RecolorAll();
        EXPECT_EQ(afterRun, colours());
    }
}

// A statement that changes rows says how many, as information, and opens no results window.
TEST_F(RunQueryTest, AStatementWithoutAResultSetTellsTheRowsItChanged) {
    const std::string connect = SqliteWithTwoTables();
    ConnectSqlite(connect);
    // Matches ids 1, 2 and 3 of the five rows, hence the three rows in the message.
    Run("UPDATE t SET name = 'x' WHERE id <= 3");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"3 rows changed."});
    EXPECT_EQ(m_prompts->messages[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_FALSE(Results().IsWindowVisible());
    // Counts the changed rows in the file, so the message is not the only evidence.
    EXPECT_EQ(SqlScript::Query(connect, "SELECT count(*) FROM t WHERE name = 'x'"),
              (std::vector<std::vector<std::optional<std::string>>>{{"3"}}));
    m_prompts->messages.clear();
    Run("DELETE FROM u WHERE id = 4");
    // A single row takes the singular, while none at all takes the plural below.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"1 row changed."});

    // While a result is shown: the window goes, its result being gone.
    m_prompts->messages.clear();
    Run("SELECT id, name FROM t");
    ASSERT_TRUE(Results().IsWindowVisible());
    // The highest id in the table is 4, so no row matches; the statement still succeeds and
    // replaces the result that was shown.
    Run("UPDATE u SET name = 'y' WHERE id > 10");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"0 rows changed."});
    EXPECT_FALSE(Results().IsWindowVisible());
    g_database.Close();
}

// A cut cell or header shows its whole text in a tooltip; a value cut on reading says so there;
// long binaries show, and copy, a placeholder; Ctrl+C quotes what a spreadsheet would split.
TEST_F(RunQueryTest, TooltipsPlaceholdersAndCopiedQuoting) {
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    const std::string longName = "a_column_name_far_wider_than_one_hundred_and_twenty_pixels";
    SqlScript::Run(connect,
                   {"CREATE TABLE v(id INTEGER, " + longName + " TEXT, b LONGVARBINARY, memo TEXT)",
                    "INSERT INTO v VALUES (1, 'short', x'151C2F00', printf('%.40000c', 'm'))",
                    "INSERT INTO v VALUES (2, 'a text far too long for the column''s 120 pixels "
                    "<b>not bold</b>', x'00FF', 'tab' || char(9) || 'and \"quote\"')",
                    "INSERT INTO v VALUES (3, 'two' || char(10) || 'lines', NULL, 'x')"});
    ConnectSqlite(connect);
    Run("SELECT * FROM v");
    ASSERT_EQ(Grid().CurrentRowCount(), 3u);
    GridWidget()->grab();
    auto tipAt = [this](ROWCOL row, ROWCOL column) {
        // A tooltip left from the previous call would be taken for this one's, so it is hidden
        // first and the test waits until it is gone.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const RECT cell = Grid().CellRect(row, column);
        const QPoint centre(cell.left + cell.Width() / 2, cell.top + cell.Height() / 2);
        // The help event is sent directly, which avoids resting the mouse over the cell for the
        // tooltip delay.
        QHelpEvent help(QEvent::ToolTip, centre, GridView()->mapToGlobal(centre));
        QApplication::sendEvent(GridView(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The conversion escapes markup, so the tags in the second row's text are expected to appear
    // as typed and not to turn the text bold.
    auto plain = [](const std::string& text) {
        return Qt::convertFromPlainText(QString::fromStdString(text));
    };
    EXPECT_EQ(tipAt(1, 2), "") << "a text that fits has no tooltip";
    EXPECT_EQ(tipAt(1, 1), "");
    EXPECT_EQ(tipAt(0, 2), plain(longName)) << "a cut header";
    EXPECT_EQ(tipAt(2, 2),
              plain("a text far too long for the column's 120 pixels <b>not bold</b>"));
    // This text is short enough for the column's width; it is the hidden second line that calls
    // for a tooltip.
    EXPECT_EQ(tipAt(3, 2), plain("two\nlines")) << "a second line is not shown in the cell";
    // 40,000 characters: the cell and its copy end in an ellipsis, and the tooltip says why.
    const std::string memo = Grid().CellText(1, 4);
    EXPECT_EQ(memo, std::string(32767, 'm') + "\u2026");
    // Two limits work together: the cell keeps 32767 of the 40,000 characters, and the tooltip
    // shows the first 1000 of those with a note about the cut in the cell.
    EXPECT_EQ(tipAt(1, 4), plain(std::string(1000, 'm') + "\u2026\n(cut at 32,767 characters)"));
    EXPECT_EQ(tipAt(3, 4), "");

    // Long binaries show and copy their kind and size; NULL stays empty.
    EXPECT_EQ(Grid().CellText(1, 3), "(OLE object, 4 bytes)");
    EXPECT_EQ(Grid().CellText(2, 3), "(binary data, 2 bytes)");
    // A placeholder is made only for a value that exists, so NULL is not shown as an object of 0
    // bytes.
    EXPECT_EQ(Grid().CellText(3, 3), "");
    auto copied = [this] {
        // If Ctrl+C did nothing, this marker would come back instead of the result of an earlier
        // copy.
        QApplication::clipboard()->setText("not copied");
        QTest::keyClick(GridWidget(), Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text().toStdString();
    };
    auto clickCell = [this](ROWCOL row, ROWCOL column, Qt::KeyboardModifiers modifiers = {}) {
        const RECT cell = Grid().CellRect(row, column);
        QTest::mouseClick(GridView(), Qt::LeftButton, modifiers,
                          QPoint(cell.left + cell.Width() / 2, cell.top + cell.Height() / 2));
    };
    clickCell(1, 3);
    // The clipboard gets the same text as the cell shows, not the bytes.
    EXPECT_EQ(copied(), "(OLE object, 4 bytes)");

    // Quoted as spreadsheets read it, values only for every kind of selection.
    clickCell(2, 2);
    clickCell(3, 4, Qt::ShiftModifier);
    // The block covers rows 2 and 3 and columns 2 to 4. A field with a tab, quote or line break is
    // put in quotes and its own quotes are doubled; the others are copied as they are. The NULL in
    // row 3 leaves an empty field, seen as two tabs in a row.
    EXPECT_EQ(copied(),
              "a text far too long for the column's 120 pixels <b>not bold</b>\t"
              "(binary data, 2 bytes)\t\"tab\tand \"\"quote\"\"\"\n"
              "\"two\nlines\"\t\tx");
    ClickHeader(3);
    // A row selected by its header includes the first column, so the copy starts with the id 3,
    // which the block above did not cover.
    EXPECT_EQ(copied(), "3\t\"two\nlines\"\t\tx") << "a whole row, no header line";
    // The recordset is still open at this point; the session is closed through the database
    // itself, and TearDown then sends Disconnect to a window without one.
    g_database.Close();
}

}  // namespace
