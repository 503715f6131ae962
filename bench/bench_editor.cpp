// The SQL editor's colouring against the work it cannot avoid, measured in one run:
// - a keystroke with the recolouring of its line in a 20 MB script against the same in a 20 KB
//   script (typing must not cost more in a long script);
// - RecolorAll of a 10 MB script against loading the same text into the editor uncoloured.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "bench/support/SqlScriptGenerator.h"
#include "ui/CMainDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::unique_ptr<CMainDialog> OpenWindow() {
    auto dialog = std::make_unique<CMainDialog>();
    dialog->Create();
    dialog->GetSafeHwnd()->show();
    QApplication::processEvents();
    return dialog;
}

// Mean time of one keystroke with the recolouring of its line, typed into a line in the middle
// of a script of `bytes` bytes: words with keywords among them, and line breaks made and joined
// again (which change the number of lines). The slowest 1% are left out as the machine's noise.
double KeystrokeMilliseconds(std::size_t bytes, int keystrokes) {
    auto dialog = OpenWindow();
    CRichEditCtrl& editor = dialog->Editor();
    editor.SetWindowText(GenerateSqlScript(bytes));
    dialog->RecolorAll();
    QApplication::processEvents();
    auto* widget = static_cast<QPlainTextEdit*>(editor.GetSafeHwnd());
    widget->setFocus();
    int line = editor.GetLineCount() / 2;
    long lineEnd = editor.LineIndex(line) + editor.LineLength(editor.LineIndex(line));
    editor.SetSel(lineEnd, lineEnd);
    QApplication::processEvents();

    std::vector<Qt::Key> keys;
    for (char c : std::string("select a from b")) {
        keys.push_back(c == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(Qt::Key_A + (c - 'a')));
    }
    keys.insert(keys.end(), {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Return});
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        Qt::Key key = keys[static_cast<std::size_t>(i) % keys.size()];
        auto start = Clock::now();
        QTest::keyClick(widget, key);
        times.push_back(Milliseconds(Clock::now() - start));
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    times.resize(times.size() - times.size() / 100);
    double sum = 0;
    for (double time : times) {
        sum += time;
    }
    return sum / static_cast<double>(times.size());
}

struct LoadAndRecolor {
    double load;
    double recolor;
};

// Median times of loading a script of `bytes` bytes into the editor uncoloured, and of
// colouring it whole right after.
LoadAndRecolor LoadAndRecolorMilliseconds(std::size_t bytes, int runs) {
    std::string script = GenerateSqlScript(bytes);
    auto dialog = OpenWindow();
    CRichEditCtrl& editor = dialog->Editor();
    std::vector<double> loads;
    std::vector<double> recolors;
    for (int run = 0; run < runs; ++run) {
        editor.SetWindowText("");
        QApplication::processEvents();
        DWORD mask = editor.SetEventMask(0);
        auto start = Clock::now();
        editor.SetWindowText(script);
        loads.push_back(Milliseconds(Clock::now() - start));
        editor.SetEventMask(mask);
        QApplication::processEvents();

        start = Clock::now();
        dialog->RecolorAll();
        recolors.push_back(Milliseconds(Clock::now() - start));
        QApplication::processEvents();
    }
    return {Median(loads), Median(recolors)};
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QApplication application(argc, argv);
    g_colorFile = std::string(QUILLMAR_SOURCE_DIR) + "/res/settings/color/color.ini";

    const std::size_t small = 20 * 1024;
    const std::size_t large = quick ? 200 * 1024 : 20 * 1024 * 1024;
    const int keystrokes = quick ? 36 : 540;
    double smallKey = KeystrokeMilliseconds(small, keystrokes);
    double largeKey = KeystrokeMilliseconds(large, keystrokes);
    std::printf("editor keystroke, %s script / 20 KB script: %.2f (at most 1.5)\n",
                quick ? "200 KB" : "20 MB", largeKey / smallKey);
    std::printf(
        "  one keystroke with its line's recolouring (mean of %d): %.3f ms at 20 KB, "
        "%.3f ms at %s\n",
        keystrokes, smallKey, largeKey, quick ? "200 KB" : "20 MB");

    const std::size_t script = quick ? 500 * 1024 : 10 * 1024 * 1024;
    const int runs = quick ? 1 : 3;
    LoadAndRecolor times = LoadAndRecolorMilliseconds(script, runs);
    std::printf("editor RecolorAll / uncoloured load, %s script: %.2f (at most 2)\n",
                quick ? "500 KB" : "10 MB", times.recolor / times.load);
    std::printf("  load %.1f ms, RecolorAll %.1f ms (median of %d)\n", times.load, times.recolor,
                runs);
    return 0;
}
