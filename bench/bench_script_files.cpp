// The main window's Open and Save in a big script, in one run, sides interleaved round by round:
// - Ctrl+O and Ctrl+S after a keystroke in a 20 MB script against the same in a 20 KB script,
//   each timed from the key to the first dialog (the offer to save the changed text, declined,
//   or the file choice);
// - Ctrl+F5 (Run) after a keystroke in a 20 MB script against the same in a 20 KB script, each
//   timed from the key to the statement reaching the driver manager's SQLExecDirect, on the
//   SQLite driver (which is then given a one-row SELECT: what the driver makes of a script is not
//   the window's cost); printed for information, with no bound: the 20 MB statement is read out
//   of the editor and stripped of comments, work in proportion to its size that a 20 KB one has
//   not;
// - the same Run in the 20 MB script against the least any editor does to hand its text to a
//   driver: a plain QPlainTextEdit's toPlainText() of the same text and its toUtf8();
// - Open of a 20 MB script (key to the end of its repaint, the file dialog answering at once)
//   against a plain QPlainTextEdit's setPlainText of the same text with its repaint.
// Each ratio is the median of the rounds' ratios, with the smallest and largest. --quick runs at
// small sizes (a smoke run; the timings then mean little).

#include <dlfcn.h>

#include <QApplication>
#include <QByteArray>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "bench/support/FigureBounds.h"
#include "bench/support/FigureLine.h"
#include "bench/support/RoundPairs.h"
#include "bench/support/SqlScriptGenerator.h"
#include "db/Odbc.h"
#include "platform/PromptService.h"
#include "platform/grid/GridKit.h"
#include "tests/support/IsolatedOdbc.h"
#include "ui/CMainDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

// When the last statement reached the driver manager, and its size.
std::optional<Clock::time_point> g_statementReached;
std::size_t g_statementBytes = 0;

}  // namespace

// The program's calls of SQLExecDirect come here first: the time and size are noted, and the
// driver manager's own function runs a one-row SELECT in the statement's place.
extern "C" SQLRETURN SQLExecDirect(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
    using DriverManagerCall = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    static const auto driverManager =
        reinterpret_cast<DriverManagerCall>(dlsym(RTLD_NEXT, "SQLExecDirect"));
    if (!g_statementReached) {
        g_statementReached = Clock::now();
    }
    g_statementBytes = length == SQL_NTS ? std::strlen(reinterpret_cast<const char*>(text))
                                         : static_cast<std::size_t>(length);
    static SQLCHAR oneRow[] = "SELECT 1";
    return driverManager(statement, oneRow, SQL_NTS);
}

namespace {

constexpr unsigned kRounds = 5;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Notes when a file choice is asked for, and answers it with the path it was given, or cancels.
class TimingPrompts : public PromptService {
  public:
    // The offer to save a changed text is the first dialog a command shows; it is declined.
    int ShowMessage(CWnd*, const std::string& text, const std::string&, UINT) override {
        if (text == "Save changes to the SQL text?") {
            Asked();
            return IDNO;
        }
        // What follows the statement is not timed: the window may say what it makes of it.
        if (g_statementReached) {
            return IDOK;
        }
        std::fprintf(stderr, "bench_script_files: unexpected message: %s\n", text.c_str());
        std::exit(1);
    }
    std::optional<std::string> ChooseFile(CWnd*, const std::vector<FileFilter>&,
                                          const std::string&) override {
        Asked();
        return answer;
    }
    // The first dialog since `asked` was reset.
    void Asked() {
        if (!asked) {
            asked = Clock::now();
        }
    }
    std::optional<Clock::time_point> asked;
    std::optional<std::string> answer;
    // The size of the script a Run is to send, at least.
    std::size_t scriptBytes = 0;
};

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// Runs `input`, then events until the widget's viewport has painted; answers the time.
double UntilPainted(QWidget* viewport, const std::function<void()>& input) {
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    viewport->installEventFilter(&paints);
    auto start = Clock::now();
    input();
    while (!paints.seen) {
        QApplication::processEvents();
    }
    double time = Milliseconds(Clock::now() - start);
    viewport->removeEventFilter(&paints);
    Settle();
    return time;
}

// A main window holding a script that was just typed into.
class Window {
  public:
    Window(TimingPrompts& prompts, const std::string& path) : m_prompts(prompts), m_path(path) {
        m_dialog.Create();
        m_dialog.GetSafeHwnd()->show();
        Widget()->setFocus();
        Settle();
    }

    QPlainTextEdit* Widget() {
        return static_cast<QPlainTextEdit*>(m_dialog.Editor().GetSafeHwnd());
    }

    // Open of the script file, from the key to the end of the repaint.
    double Open() {
        m_prompts.answer = m_path;
        return UntilPainted(Widget()->viewport(),
                            [&] { QTest::keyClick(Widget(), Qt::Key_O, Qt::ControlModifier); });
    }

    // A keystroke, then the command's key: the time to its file dialog, which is cancelled.
    double ToDialog(Qt::Key key) {
        QTest::keyClick(Widget(), Qt::Key_X);
        Settle();
        m_prompts.answer.reset();
        m_prompts.asked.reset();
        auto start = Clock::now();
        QTest::keyClick(Widget(), key, Qt::ControlModifier);
        double time = Milliseconds(*m_prompts.asked - start);
        Settle();
        return time;
    }

    // A keystroke, then Run: the time to the statement reaching the driver.
    double ToDriver() {
        QTest::keyClick(Widget(), Qt::Key_Space);
        Settle();
        g_statementReached.reset();
        auto start = Clock::now();
        QTest::keyClick(Widget(), Qt::Key_F5, Qt::ControlModifier);
        if (!g_statementReached || g_statementBytes < m_prompts.scriptBytes / 2) {
            std::fprintf(stderr, "bench_script_files: Run did not send the script\n");
            std::exit(1);
        }
        double time = Milliseconds(*g_statementReached - start);
        Settle();
        g_statementReached.reset();
        return time;
    }

  private:
    TimingPrompts& m_prompts;
    std::string m_path;
    CMainDialog m_dialog;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QApplication application(argc, argv);
    QApplication::setCursorFlashTime(0);
    GridKit::Initialize(0, 0, 0);
    g_colorFile = std::string(QUILLMAR_SOURCE_DIR) + "/res/settings/color/color.ini";
    auto owned = std::make_unique<TimingPrompts>();
    TimingPrompts& prompts = *owned;
    auto previous = PromptService::Install(std::move(owned));

    const std::size_t smallBytes = 20 * 1024;
    const std::size_t largeBytes = quick ? 500 * 1024 : 20 * 1024 * 1024;
    const char* large = quick ? "500 KB" : "20 MB";
    QTemporaryDir folder;
    const std::string smallPath = folder.filePath("small.sql").toStdString();
    const std::string largePath = folder.filePath("large.sql").toStdString();

    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    if (!g_database.OpenEx(IsolatedOdbc::SqliteConnect(odbc.NewPath(".db")).c_str(), 0)) {
        std::fprintf(stderr, "bench_script_files: the SQLite driver refused the connection\n");
        return 1;
    }
    g_resultRecordset.m_pDatabase = &g_database;

    std::vector<double> openRatios, saveRatios, loadRatios, runRatios, runFloorRatios;
    std::vector<double> openSmall, openLarge, saveSmall, saveLarge, loads, plains, runSmall,
        runLarge, floors;
    for (unsigned round = 0; round < kRounds; ++round) {
        std::string largeScript = GenerateSqlScript(largeBytes, round + 1);
        WriteFile(smallPath, GenerateSqlScript(smallBytes, round + 1));
        WriteFile(largePath, largeScript);
        Window small(prompts, smallPath);
        Window big(prompts, largePath);
        small.Open();
        double load = big.Open();
        QPlainTextEdit plain;
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.resize(big.Widget()->size());
        plain.show();
        Settle();
        QString text = QString::fromUtf8(largeScript.data(), static_cast<int>(largeScript.size()));
        double plainLoad = UntilPainted(plain.viewport(), [&] { plain.setPlainText(text); });
        loads.push_back(load);
        plains.push_back(plainLoad);
        loadRatios.push_back(load / plainLoad);

        double o1 = small.ToDialog(Qt::Key_O);
        double o2 = big.ToDialog(Qt::Key_O);
        double s1 = small.ToDialog(Qt::Key_S);
        double s2 = big.ToDialog(Qt::Key_S);
        openSmall.push_back(o1);
        openLarge.push_back(o2);
        saveSmall.push_back(s1);
        saveLarge.push_back(s2);
        openRatios.push_back(o2 / o1);
        saveRatios.push_back(s2 / s1);

        prompts.scriptBytes = smallBytes;
        double r1 = small.ToDriver();
        prompts.scriptBytes = largeBytes;
        double r2 = big.ToDriver();
        runSmall.push_back(r1);
        runLarge.push_back(r2);
        runRatios.push_back(r2 / r1);
        // The plain editor holds the same text: reading it out whole and encoding it is the
        // floor of any Run.
        auto floorStart = Clock::now();
        QByteArray bytes = plain.toPlainText().toUtf8();
        double floor = Milliseconds(Clock::now() - floorStart);
        if (bytes.size() < static_cast<qsizetype>(largeBytes / 2)) {
            std::fprintf(stderr, "bench_script_files: the plain editor lost the script\n");
            return 1;
        }
        floors.push_back(floor);
        runFloorRatios.push_back(r2 / floor);
        if (g_resultRecordset.IsOpen()) {
            g_resultRecordset.Close();
        }
    }

    char detail[160];
    std::snprintf(detail, sizeof detail, "%.3f ms at %s, %.3f ms at 20 KB (medians)",
                  RoundPairs::Median(openLarge), large, RoundPairs::Median(openSmall));
    PrintRatios(
        (std::string("main window Ctrl+O to its dialog after a key, ") + large + " / 20 KB script")
            .c_str(),
        openRatios, 1.5, detail);
    std::snprintf(detail, sizeof detail, "%.3f ms at %s, %.3f ms at 20 KB (medians)",
                  RoundPairs::Median(saveLarge), large, RoundPairs::Median(saveSmall));
    PrintRatios(
        (std::string("main window Ctrl+S to its dialog after a key, ") + large + " / 20 KB script")
            .c_str(),
        saveRatios, 1.5, detail);
    std::snprintf(detail, sizeof detail, "%.3f ms at %s, %.3f ms at 20 KB (medians)",
                  RoundPairs::Median(runLarge), large, RoundPairs::Median(runSmall));
    PrintRatiosForInformation(
        (std::string("main window Ctrl+F5 to the statement reaching the driver after a key, ") +
         large + " / 20 KB script")
            .c_str(),
        runRatios, detail);
    std::snprintf(detail, sizeof detail, "%.3f ms at %s, toPlainText and toUtf8 %.3f ms (medians)",
                  RoundPairs::Median(runLarge), large, RoundPairs::Median(floors));
    PrintRatios((std::string("main window Ctrl+F5 to the statement reaching the driver after a "
                             "key, ") +
                 large + " script / QPlainTextEdit toPlainText and toUtf8 of it")
                    .c_str(),
                runFloorRatios, 1.5, detail);
    std::snprintf(detail, sizeof detail, "Open %.1f ms, setPlainText %.1f ms (medians)",
                  RoundPairs::Median(loads), RoundPairs::Median(plains));
    PrintRatios((std::string("main window Open of a ") + large +
                 " script / QPlainTextEdit setPlainText of it")
                    .c_str(),
                loadRatios, 1.3, detail);
    g_database.Close();
    PromptService::Install(std::move(previous));
    return FigureBounds::ExitCode("bench_script_files", quick);
}
