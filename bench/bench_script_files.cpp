// The main window's Open and Save in a big script, in one run, sides interleaved round by round:
// - Ctrl+O and Ctrl+S after a keystroke in a 20 MB script against the same in a 20 KB script,
//   each timed from the key to the file dialog (the prompt service's file choice);
// - Open of a 20 MB script (key to the end of its repaint, the file dialog answering at once)
//   against a plain QPlainTextEdit's setPlainText of the same text with its repaint.
// Each ratio is the median of the rounds' ratios, with the smallest and largest. --quick runs at
// small sizes (a smoke run; the timings then mean little).

#include <QApplication>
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
#include "bench/support/SqlScriptGenerator.h"
#include "platform/PromptService.h"
#include "ui/CMainDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kRounds = 5;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintRatio(const char* name, const std::vector<double>& ratios, double limit,
                const std::string& detail) {
    std::printf("%s: %.2f (at most %.1f)  [median of %zu rounds, min %.2f, max %.2f; %s]\n", name,
                Median(ratios), limit, ratios.size(),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), detail.c_str());
}

// Notes when a file choice is asked for, and answers it with the path it was given, or cancels.
// The question whether to save the typed text first is answered No.
class TimingPrompts : public PromptService {
  public:
    int ShowMessage(CWnd*, const std::string& text, const std::string&, UINT) override {
        if (text.rfind("Save changes", 0) == 0) {
            return IDNO;
        }
        std::fprintf(stderr, "bench_script_files: unexpected message: %s\n", text.c_str());
        std::exit(1);
    }
    std::optional<std::string> ChooseFile(CWnd*, const std::vector<FileFilter>&,
                                          const std::string&) override {
        asked = Clock::now();
        return answer;
    }
    Clock::time_point asked;
    std::optional<std::string> answer;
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
        auto start = Clock::now();
        QTest::keyClick(Widget(), key, Qt::ControlModifier);
        double time = Milliseconds(m_prompts.asked - start);
        Settle();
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

    std::vector<double> openRatios, saveRatios, loadRatios;
    std::vector<double> openSmall, openLarge, saveSmall, saveLarge, loads, plains;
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
    }

    char detail[160];
    std::snprintf(detail, sizeof detail, "%.3f ms at %s, %.3f ms at 20 KB (medians)",
                  Median(openLarge), large, Median(openSmall));
    PrintRatio(
        (std::string("main window Ctrl+O to its dialog after a key, ") + large + " / 20 KB script")
            .c_str(),
        openRatios, 1.5, detail);
    std::snprintf(detail, sizeof detail, "%.3f ms at %s, %.3f ms at 20 KB (medians)",
                  Median(saveLarge), large, Median(saveSmall));
    PrintRatio(
        (std::string("main window Ctrl+S to its dialog after a key, ") + large + " / 20 KB script")
            .c_str(),
        saveRatios, 1.5, detail);
    std::snprintf(detail, sizeof detail, "Open %.1f ms, setPlainText %.1f ms (medians)",
                  Median(loads), Median(plains));
    PrintRatio((std::string("main window Open of a ") + large +
                " script / QPlainTextEdit setPlainText of it")
                   .c_str(),
               loadRatios, 1.3, detail);
    PromptService::Install(std::move(previous));
    return 0;
}
