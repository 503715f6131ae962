// The results grid through the real path, measured in one run: Run in the main window (or
// Ctrl+End on the grid) to the end of the grid's last paint, offscreen, in a 1280 x 800 results
// window. Each figure is the median of rounds in which its two sides take turns:
// - opening a million-row result against a thousand-row one, the SQLite driver made to step rows
//   as asked and the recordset scrolling in its client cache (as with the Access driver);
// - Ctrl+End on the million rows against a bare block-cursor loop on the same connection (every
//   column bound with SQLBindCol to a row array of 256 rows);
// - a full repaint at the bottom against one at the top;
// - the resident memory that Ctrl+End adds, against the bytes of the values, at 10,000, 100,000
//   and 1,000,000 rows;
// - the first screen and Ctrl+End against Qt's QSqlQueryModel in a QTableView over its ODBC
//   plugin (fetchMore until canFetchMore is false, then the last screen), on the million rows
//   with the driver's default cursor; the grid's first screen + Ctrl+End on the forward-only path
//   (the path every Access result takes) against the peer's on its own scrollable path; and on
//   Order Details of nwind.mdb where the peer cannot run (the Access drivers have no scrollable
//   cursor) and the grid's times are printed alone.
// --quick runs the same code at small sizes (a smoke run; the timings then mean little).

#include <malloc.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "bench/support/BlockFetchLoop.h"
#include "bench/support/FigureBounds.h"
#include "bench/support/FigureLine.h"
#include "bench/support/RoundPairs.h"
#include "db/Odbc.h"
#include "db/OdbcCheck.h"
#include "db/OdbcHandle.h"
#include "platform/CWinApp.h"
#include "platform/grid/GridKit.h"
#include "res/resource.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/ScriptedPromptService.h"
#include "tests/support/SqlScript.h"
#include "ui/CMainDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double>(end - start).count();
}

// Runs the events that are waiting, the paints among them, until none are left.
void Settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The process's resident memory.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// When the paints of the widgets it watches end: it lets each paint run inside its own filter
// and notes the time after it.
class PaintClock : public QObject {
  public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    void Reset() { m_painted = false; }
    // Seconds from the start to the end of the last paint since Reset; throws when there was
    // none.
    double SecondsFrom(Clock::time_point start) const {
        if (!m_painted) {
            throw std::runtime_error("nothing was painted");
        }
        return SecondsSince(start, m_lastEnd);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_inside) {
            return false;
        }
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        m_lastEnd = Clock::now();
        m_painted = true;
        return true;
    }

  private:
    bool m_inside = false;
    bool m_painted = false;
    Clock::time_point m_lastEnd;
};

// The program's main window with its results window, as start-up leaves them, driven by its
// commands and keys.
class ResultsWindow {
  public:
    ResultsWindow(int width, int height) {
        g_colorFile = QUILLMAR_SOURCE_DIR "/res/settings/color/color.ini";
        m_application.m_pMainWnd = m_dialog.get();
        if (!m_dialog->Create(nullptr)) {
            throw std::runtime_error("the main window could not be made");
        }
        m_dialog->ShowWindow(SW_SHOW);
        Results().GetSafeHwnd()->resize(width, height);
        m_clock.Watch(GridWidget()->viewport());
        Settle();
    }
    ~ResultsWindow() {
        Hide();
        g_database.Close();
        m_dialog.reset();
        m_application.m_pMainWnd = nullptr;
    }
    ResultsWindow(const ResultsWindow&) = delete;
    ResultsWindow& operator=(const ResultsWindow&) = delete;

    void Connect(const std::string& connect, DWORD options) {
        Hide();
        if (!g_database.OpenEx(connect.c_str(), options)) {
            throw std::runtime_error("the connection was refused: " + connect);
        }
        g_resultRecordset.m_pDatabase = &g_database;
    }
    // Run with the window hidden (so that showing it runs the text), to the end of the grid's
    // last paint.
    double FirstScreen(const std::string& sql) {
        Hide();
        m_dialog->Editor().SetWindowText(sql);
        m_clock.Reset();
        const auto start = Clock::now();
        m_dialog->SendCommand(ID_SQL_RUN);
        Settle();
        CheckNothingShown();
        return m_clock.SecondsFrom(start);
    }
    // Ctrl+End on the grid: every record reached, the last screen painted.
    double CtrlEnd() {
        m_clock.Reset();
        const auto start = Clock::now();
        QTest::keyClick(GridWidget(), Qt::Key_End, Qt::ControlModifier);
        Settle();
        CheckNothingShown();
        const double seconds = m_clock.SecondsFrom(start);
        if (Grid().KnownRecordCount() == CGXBrowserGrid::kUnknownCount ||
            CurrentRow() != Grid().CurrentRowCount()) {
            throw std::runtime_error("Ctrl+End did not reach the last record");
        }
        return seconds;
    }
    void CtrlHome() {
        QTest::keyClick(GridWidget(), Qt::Key_Home, Qt::ControlModifier);
        Settle();
    }
    // Seconds of one full repaint of the grid, the mean of `count`.
    double Repaint(int count) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            GridWidget()->viewport()->repaint();
        }
        return SecondsSince(start) / count;
    }
    void Hide() {
        if (Results().IsWindowVisible()) {
            Results().ShowWindow(SW_HIDE);
            Settle();
        }
    }

    long Records() { return Grid().KnownRecordCount(); }
    ROWCOL CurrentRow() {
        ROWCOL row = 0;
        ROWCOL column = 0;
        return Grid().GetCurrentCell(row, column) ? row : kNoRowCol;
    }
    QSize WindowSize() { return Results().GetSafeHwnd()->size(); }
    QRect GridGeometry() { return GridWidget()->geometry(); }
    QSize GridViewSize() { return GridWidget()->viewport()->size(); }

  private:
    CResultsDialog& Results() { return m_dialog->ResultsWindow(); }
    CResultsGrid& Grid() { return Results().m_grid; }
    QAbstractScrollArea* GridWidget() {
        return static_cast<QAbstractScrollArea*>(Results().GetDlgItem(IDC_RESULTS_GRID));
    }
    // A message box or a warning means that the work was not done as measured.
    void CheckNothingShown() {
        if (!m_prompts->messages.empty()) {
            const std::string text = m_prompts->messages.front().text;
            m_prompts->messages.clear();
            throw std::runtime_error("the program said: " + text);
        }
        if (!Grid().WarningText().empty()) {
            throw std::runtime_error("the grid warned: " + Grid().WarningText());
        }
    }

    ScopedPrompts m_prompts;
    CWinApp m_application;
    std::unique_ptr<CMainDialog> m_dialog = std::make_unique<CMainDialog>();
    PaintClock m_clock;
};

// Qt's own table view over QSqlQueryModel and the QODBC plugin, in a window of the same size
// with the view where the results window has its grid.
class PeerTable {
  public:
    PeerTable(const QSize& windowSize, const QRect& viewGeometry, const std::string& connect) {
        m_window.resize(windowSize);
        m_view = new QTableView(&m_window);
        m_view->setGeometry(viewGeometry);
        m_view->setModel(&m_model);
        m_clock.Watch(m_view->viewport());
        m_clock.Watch(m_view->horizontalHeader()->viewport());
        m_clock.Watch(m_view->verticalHeader()->viewport());
        QSqlDatabase database = QSqlDatabase::addDatabase("QODBC", kConnectionName);
        database.setDatabaseName(QString::fromStdString(connect));
        if (!database.open()) {
            throw std::runtime_error("QODBC could not connect: " +
                                     database.lastError().text().toStdString());
        }
    }
    ~PeerTable() {
        Hide();
        delete m_view;
        QSqlDatabase::database(kConnectionName, false).close();
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    PeerTable(const PeerTable&) = delete;
    PeerTable& operator=(const PeerTable&) = delete;

    // Empty when the model can show the query's result, else the reason it gives.
    std::string Refusal(const std::string& sql) {
        Hide();
        m_model.setQuery(QString::fromStdString(sql), QSqlDatabase::database(kConnectionName));
        std::string reason = m_model.lastError().isValid()
                                 ? m_model.lastError().text().toStdString()
                                 : (m_model.rowCount() == 0 ? "no rows" : "");
        Hide();
        return reason;
    }
    double FirstScreen(const std::string& sql) {
        Hide();
        m_clock.Reset();
        const auto start = Clock::now();
        m_model.setQuery(QString::fromStdString(sql), QSqlDatabase::database(kConnectionName));
        m_window.show();
        Settle();
        if (m_model.lastError().isValid() || m_model.rowCount() == 0) {
            throw std::runtime_error("the peer shows no rows: " +
                                     m_model.lastError().text().toStdString());
        }
        return m_clock.SecondsFrom(start);
    }
    // Every row fetched as the model does it, the last one made current and the last screen
    // painted.
    double CtrlEnd() {
        m_clock.Reset();
        const auto start = Clock::now();
        while (m_model.canFetchMore()) {
            m_model.fetchMore();
        }
        const QModelIndex last = m_model.index(m_model.rowCount() - 1, 0);
        m_view->setCurrentIndex(last);
        m_view->scrollTo(last);
        Settle();
        m_rows = m_model.rowCount();
        return m_clock.SecondsFrom(start);
    }
    int Rows() const { return m_rows; }
    // Hides the window and lets the result go.
    void Hide() {
        m_window.hide();
        m_model.clear();
        Settle();
    }

  private:
    static constexpr const char* kConnectionName = "peer";

    QWidget m_window;
    QTableView* m_view = nullptr;
    QSqlQueryModel m_model;
    PaintClock m_clock;
    // The rows the last Ctrl+End reached.
    int m_rows = 0;
};

void MakeTable(const std::string& connect, long rows) {
    SqlScript::Run(
        connect,
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, name VARCHAR(20), amount DOUBLE, d TIMESTAMP, "
         "qty INTEGER, city VARCHAR(24), code VARCHAR(8), price DOUBLE)",
         "INSERT INTO t SELECT x, printf('name%07d', x), x * 0.25, "
         "datetime('2003-05-01 12:30:00', '+' || (x % 100000) || ' minutes'), x % 1000, "
         "printf('city %d', x % 5000), printf('C%05d', x % 100000), (x % 977) * 1.5 FROM "
         "(WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " +
             std::to_string(rows - 1) + ") SELECT x FROM c)"});
}

void PrintMemory(long rows, double ratio, std::size_t addedBytes, std::size_t valueBytes) {
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "resident memory added %.2f MB, values %.2f MB, first round",
                  static_cast<double>(addedBytes) / 1e6, static_cast<double>(valueBytes) / 1e6);
    PrintFigure("ctrl_end_memory_vs_value_bytes_" + std::to_string(rows / 1000) + "k", ratio, 1.5,
                detail);
}

// The figures on the SQLite driver made to step rows as asked: the recordset takes its client
// cache path, as it does for the Access driver.
void MeasureForwardOnly(ResultsWindow& window, const std::string& bigConnect,
                        const std::string& smallConnect, long bigRows, int rounds) {
    const std::string forwardOnly = ";StepAPI=1";
    const std::string sql = "SELECT * FROM t";
    const int repaints = 20;
    RoundPairs opening;
    RoundPairs ctrlEnd;
    RoundPairs repaint;
    double memoryRatio = 0;
    std::size_t addedBytes = 0;
    std::size_t valueBytes = 0;

    for (int round = 0; round < rounds; ++round) {
        double small = 0;
        auto measureSmall = [&] {
            window.Connect(smallConnect + forwardOnly, CDatabase::useCursorLib);
            small = window.FirstScreen(sql);
        };
        if (round % 2 == 1) {
            measureSmall();
        }
        window.Connect(bigConnect + forwardOnly, CDatabase::useCursorLib);
        const double big = window.FirstScreen(sql);
        if (round % 2 == 0) {
            measureSmall();
            window.Connect(bigConnect + forwardOnly, CDatabase::useCursorLib);
            window.FirstScreen(sql);
        }
        opening.Add(big, small);

        double bareSeconds = 0;
        BlockFetchResult bare;
        auto measureBare = [&] {
            const auto start = Clock::now();
            bare = BlockFetchLoop(g_database.GetConnection(), sql);
            bareSeconds = SecondsSince(start);
            if (bare.rows != bigRows) {
                throw std::runtime_error("the bare loop read " + std::to_string(bare.rows) +
                                         " rows");
            }
        };
        if (round % 2 == 1) {
            measureBare();
        }
        const std::size_t before = ResidentBytes();
        const double ours = window.CtrlEnd();
        const std::size_t after = ResidentBytes();
        if (window.Records() != bigRows) {
            throw std::runtime_error("Ctrl+End reached " + std::to_string(window.Records()) +
                                     " records of " + std::to_string(bigRows));
        }
        if (round % 2 == 0) {
            measureBare();
        }
        ctrlEnd.Add(ours, bareSeconds);
        // Every record is known now, so that Ctrl+Home and Ctrl+End only move the view; the view
        // stands at the bottom.
        double top = 0;
        double bottom = 0;
        if (round % 2 == 0) {
            window.CtrlHome();
            top = window.Repaint(repaints);
            window.CtrlEnd();
            bottom = window.Repaint(repaints);
        } else {
            bottom = window.Repaint(repaints);
            window.CtrlHome();
            top = window.Repaint(repaints);
        }
        repaint.Add(bottom, top);

        // Measured in the first round only, before the bare loop: later rounds reuse the memory
        // the first one freed.
        if (round == 0) {
            addedBytes = after > before ? after - before : 0;
            valueBytes = bare.valueBytes;
            memoryRatio = static_cast<double>(addedBytes) / static_cast<double>(valueBytes);
        }
    }
    window.Hide();

    PrintRoundPairs("open_first_screen_1m_vs_1k", opening, 1.2, "big", "small", "s");
    PrintRoundPairs("ctrl_end_vs_block_fetch", ctrlEnd, 1.2, "Ctrl+End", "block loop", "s");
    PrintRoundPairs("repaint_bottom_vs_top", repaint, 1.2, "bottom", "top", "s");
    PrintMemory(bigRows, memoryRatio, addedBytes, valueBytes);
}

// The heap (malloc's small and mapped blocks in use) that Ctrl+End adds on the forward-only path,
// on a result of its own size, against the bytes of its values: unlike the resident memory, it
// does not hide what reuses memory freed before.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void MeasureMemory(ResultsWindow& window, const std::string& connect, long rows) {
    window.Connect(connect + ";StepAPI=1", CDatabase::useCursorLib);
    const std::string sql = "SELECT * FROM t";
    // Read once before, untimed: the database's page cache, which the connection keeps (up to
    // about 2 MB) whatever reads it, is then not counted as the grid's.
    const BlockFetchResult values = BlockFetchLoop(g_database.GetConnection(), sql);
    window.FirstScreen(sql);
    const std::size_t before = HeapInUse();
    window.CtrlEnd();
    const std::size_t after = HeapInUse();
    if (window.Records() != rows) {
        throw std::runtime_error("Ctrl+End reached " + std::to_string(window.Records()) +
                                 " records of " + std::to_string(rows));
    }
    window.Hide();
    const std::size_t added = after > before ? after - before : 0;
    const double heapRatio = static_cast<double>(added) / static_cast<double>(values.valueBytes);
    char detail[160];
    std::snprintf(detail, sizeof detail, "heap added %.2f MB, values %.2f MB",
                  static_cast<double>(added) / 1e6, static_cast<double>(values.valueBytes) / 1e6);
    PrintFigure("ctrl_end_heap_vs_value_bytes_" + std::to_string(rows / 1000) + "k", heapRatio, 1.5,
                detail);
}

// The grid's own figures where the peer has nothing to set against them.
void PrintWithoutPeer(ResultsWindow& window, const std::string& firstName,
                      const std::string& lastName, const std::string& sql, int rounds,
                      const std::string& reason) {
    std::vector<double> ourFirst;
    std::vector<double> ourLast;
    for (int round = 0; round < rounds; ++round) {
        ourFirst.push_back(window.FirstScreen(sql));
        ourLast.push_back(window.CtrlEnd());
    }
    window.Hide();
    for (const auto& [figure, seconds] : {std::pair{firstName, RoundPairs::Median(ourFirst)},
                                          std::pair{lastName, RoundPairs::Median(ourLast)}}) {
        std::printf("%s: not measured  [%s; grid %.4f s, median of %d rounds]\n", figure.c_str(),
                    reason.c_str(), seconds, rounds);
    }
    std::fflush(stdout);
}

// Our first screen and Ctrl+End against the peer's on the same connection string.
void MeasureAgainstPeer(ResultsWindow& window, const char* name, const std::string& connect,
                        const std::string& sql, int rounds) {
    window.Connect(connect, 0);
    const std::string firstName = std::string(name) + "_first_screen_vs_qt";
    const std::string lastName = std::string(name) + "_ctrl_end_vs_qt";
    // QSqlQueryModel refuses forward-only queries, and the plugin's request for a static cursor
    // fails on a driver without one (the MDB Tools driver): the peer cannot run there. (Its
    // connect to that driver also trips AddressSanitizer inside the driver manager's
    // SQLDriverConnectW, so it is not tried.)
    if (!g_database.CanScroll()) {
        PrintWithoutPeer(window, firstName, lastName, sql, rounds,
                         "the driver has no scrollable cursor, which QSqlQueryModel needs");
        return;
    }
    PeerTable peer(window.WindowSize(), window.GridGeometry(), connect);
    if (const std::string refusal = peer.Refusal(sql); !refusal.empty()) {
        PrintWithoutPeer(window, firstName, lastName, sql, rounds,
                         "the peer cannot show the result: " + refusal);
        return;
    }
    RoundPairs first;
    RoundPairs last;
    for (int round = 0; round < rounds; ++round) {
        double ourFirst = 0;
        double ourLast = 0;
        double theirFirst = 0;
        double theirLast = 0;
        long ourRecords = 0;
        auto ours = [&] {
            ourFirst = window.FirstScreen(sql);
            ourLast = window.CtrlEnd();
            ourRecords = window.Records();
            window.Hide();
        };
        // Each side lets its result go as soon as it is done with it, so that neither executes
        // while the other's million rows are still held.
        auto theirs = [&] {
            theirFirst = peer.FirstScreen(sql);
            theirLast = peer.CtrlEnd();
            peer.Hide();
        };
        if (round % 2 == 0) {
            ours();
            theirs();
        } else {
            theirs();
            ours();
        }
        if (peer.Rows() != ourRecords) {
            throw std::runtime_error("the peer shows " + std::to_string(peer.Rows()) +
                                     " rows, the grid " + std::to_string(ourRecords));
        }
        first.Add(ourFirst, theirFirst);
        last.Add(ourLast, theirLast);
    }
    PrintRoundPairs(firstName, first, 1.0, "grid", "QTableView", "s");
    PrintRoundPairs(lastName, last, 1.0, "grid", "QTableView", "s");
}

// The grid's first screen and Ctrl+End on the forward-only path, the one every Access result
// takes, against the peer's on its own scrollable path over the same table. Beside it, for
// information, the floor of that figure: the bare block-cursor loop over the same forward-only
// cursor against the same peer. Reaching the last record on that path means having the driver
// step through every row, which the peer's static cursor did once, in its execute.
void MeasureForwardOnlyAgainstPeer(ResultsWindow& window, const std::string& connect,
                                   const std::string& sql, int rounds) {
    window.Connect(connect, 0);
    PeerTable peer(window.WindowSize(), window.GridGeometry(), connect);
    window.Connect(connect + ";StepAPI=1", CDatabase::useCursorLib);
    RoundPairs both;
    RoundPairs floor;
    for (int round = 0; round < rounds; ++round) {
        double ourSeconds = 0;
        double theirSeconds = 0;
        double bareSeconds = 0;
        long ourRecords = 0;
        auto bare = [&] {
            const auto start = Clock::now();
            const BlockFetchResult result = BlockFetchLoop(g_database.GetConnection(), sql);
            bareSeconds = SecondsSince(start);
            if (result.rows != ourRecords) {
                throw std::runtime_error("the bare loop read " + std::to_string(result.rows) +
                                         " rows, the grid " + std::to_string(ourRecords));
            }
        };
        auto ours = [&] {
            ourSeconds = window.FirstScreen(sql);
            ourSeconds += window.CtrlEnd();
            ourRecords = window.Records();
            window.Hide();
        };
        auto theirs = [&] {
            theirSeconds = peer.FirstScreen(sql);
            theirSeconds += peer.CtrlEnd();
            peer.Hide();
        };
        if (round % 2 == 0) {
            ours();
            bare();
            theirs();
        } else {
            theirs();
            ours();
            bare();
        }
        if (peer.Rows() != ourRecords) {
            throw std::runtime_error("the peer shows " + std::to_string(peer.Rows()) +
                                     " rows, the grid " + std::to_string(ourRecords));
        }
        both.Add(ourSeconds, theirSeconds);
        floor.Add(bareSeconds, theirSeconds);
    }
    PrintRoundPairs("sqlite_forward_only_first_screen_plus_ctrl_end_vs_qt", both, 1.0,
                    "grid forward-only", "QTableView scrollable", "s");
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "bare loop forward-only %.4g s, QTableView scrollable %.4g s (medians); the "
                  "least any reader of every row on this path takes",
                  RoundPairs::Median(floor.Ours()), RoundPairs::Median(floor.Theirs()));
    PrintRatiosForInformation("sqlite_forward_only_bare_block_loop_vs_qt", floor.Ratios(), detail);
}

// The offscreen platform says on every showing of a window that it cannot raise it.
void DropRaiseNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains("does not support raise()")) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const long bigRows = quick ? 5000 : 1000000;
    const long smallRows = quick ? 600 : 1000;
    const int rounds = quick ? 5 : 7;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(DropRaiseNotices);
    QApplication application(argc, argv);
    // As start-up sets them: the grid kit with its grid-line settings, and the locale.
    GridKit::Initialize(1536, 0, 0);
    GridKit::SetGridLineSettings(1, PS_DOT, TRUE);
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_TIME, "");
    try {
        IsolatedOdbc& odbc = IsolatedOdbc::Shared();
        const std::string bigConnect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
        const std::string smallConnect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
        MakeTable(bigConnect, bigRows);
        MakeTable(smallConnect, smallRows);

        ResultsWindow window(1280, 800);
        // Once, so that the first round does not pay for the first showing of the window.
        window.Connect(smallConnect, 0);
        window.FirstScreen("SELECT * FROM t");
        std::printf(
            "bench_grid: SQLite rows %ld and %ld, %d rounds%s; results window %dx%d, "
            "grid view %dx%d\n",
            bigRows, smallRows, rounds, quick ? " (quick)" : "", window.WindowSize().width(),
            window.WindowSize().height(), window.GridViewSize().width(),
            window.GridViewSize().height());
        std::fflush(stdout);
        MeasureForwardOnly(window, bigConnect, smallConnect, bigRows, rounds);
        for (long rows : {10000L, 100000L}) {
            if (rows < bigRows) {
                const std::string connect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
                MakeTable(connect, rows);
                MeasureMemory(window, connect, rows);
            }
        }
        MeasureMemory(window, bigConnect, bigRows);
        MeasureAgainstPeer(window, "sqlite", bigConnect, "SELECT * FROM t",
                           quick ? rounds : 2 * rounds - 3);
        MeasureForwardOnlyAgainstPeer(window, bigConnect, "SELECT * FROM t",
                                      quick ? rounds : 2 * rounds - 3);
        const std::string nwind = IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb"));
        MeasureAgainstPeer(window, "access_order_details", nwind, "SELECT * FROM [Order Details]",
                           quick ? rounds : 2 * rounds + 1);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_grid: %s\n", error.what());
        return 1;
    }
    return FigureBounds::ExitCode("bench_grid", quick);
}
