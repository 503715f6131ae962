// The SQL editor's typing and colouring, measured in one run:
// - keystrokes in a 20 MB script against keystrokes in a 20 KB script. A keystroke is timed from
//   its key event to the end of the repaint it causes (the paint event of the editor's viewport
//   has run). Both scripts take the same inputs, one after the other: typing at the start, at
//   the end and in the middle of the text, the first keystroke after loading, the first line
//   break after loading and the first keystroke after each caret jump (Ctrl+End, Ctrl+Home and a
//   click). Every keystroke counts: the worst one at 20 MB and the median one are compared with
//   the median keystroke at 20 KB. The caret jumps themselves are shown beside the figures;
//   they are no keystrokes of typing. Beside them, a fixed piece of work timed after each
//   keystroke on both sides shows the spread of the machine's own timing: its worst time against
//   its median is what the same work every time gives;
// - RecolorAll of a 10 MB script against loading the same text into the editor uncoloured, each
//   with its repaint.
// A figure is the median of its ratio over 5 rounds, printed with the rounds' minimum and maximum.
// - a keystroke in the middle of a 1 MB line against one in a 20 KB script of short lines, and
//   opening a 20 MB one-line script against opening a 20 MB script of short lines; beside them,
//   for information, a click, Right and Left after a keystroke in the long line against the same
//   in the 20 KB script.
// --quick runs at small sizes (a smoke run: it checks that the benchmark works, not the timing);
// --long-line runs the long line's figures alone.

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "bench/support/FigureBounds.h"
#include "bench/support/FigureLine.h"
#include "bench/support/RoundPairs.h"
#include "bench/support/SqlScriptGenerator.h"
#include "ui/CMainDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double WorstOverMedian(const std::vector<double>& times) {
    return *std::max_element(times.begin(), times.end()) / RoundPairs::Median(times);
}

// The same work every time: a chain of multiplications, about as long as a keystroke here.
double TimeFixedWork() {
    auto start = Clock::now();
    std::uint64_t x = 1;
    for (int i = 0; i < 300000; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        // Each step's value is taken as unknown: the compiler cannot shorten the chain.
        asm volatile("" : "+r"(x));
    }
    return Milliseconds(Clock::now() - start);
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_editor: %s\n", why.c_str());
    std::exit(1);
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_count;
        }
        return false;
    }

  private:
    int m_count = 0;
};

// A main window whose editor's inputs are timed, each from its event to the end of the repaint it
// causes.
class TimedEditor {
  public:
    TimedEditor() : m_dialog(std::make_unique<CMainDialog>()) {
        m_dialog->Create();
        m_dialog->GetSafeHwnd()->show();
        m_widget = static_cast<QPlainTextEdit*>(m_dialog->Editor().GetSafeHwnd());
        m_paints = std::make_unique<PaintCounter>(m_widget->viewport());
        Focus();
    }

    CMainDialog& Dialog() { return *m_dialog; }
    CRichEditCtrl& Editor() { return m_dialog->Editor(); }

    // Gives the window and its editor the focus, as the user's window has it while typing.
    void Focus() {
        m_widget->window()->activateWindow();
        m_widget->setFocus();
        Settle();
    }

    // Runs `input` and the events it leads to until the viewport has painted; answers the time.
    double Time(const std::function<void()>& input) {
        int paints = m_paints->Count();
        auto start = Clock::now();
        input();
        while (m_paints->Count() == paints) {
            QApplication::processEvents();
            if (Clock::now() - start > std::chrono::seconds(60)) {
                Fail("an input was never repainted");
            }
        }
        double time = Milliseconds(Clock::now() - start);
        Settle();
        return time;
    }

    double Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return Time([&] { QTest::keyClick(m_widget, key, modifiers); });
    }

    // Loads a script as Open does: the text, then RecolorAll.
    void Load(const std::string& script) {
        Time([&] {
            Editor().SetWindowText(script);
            m_dialog->RecolorAll();
        });
    }

    // Brings a line into view with the scroll bar, as a user drags it, and clicks at its start;
    // answers the time of the click.
    double ClickLine(int line) {
        m_widget->verticalScrollBar()->setValue(std::max(0, line - 5));
        Settle();
        QTextBlock block = m_widget->document()->findBlockByNumber(line);
        QRect caret = m_widget->cursorRect(QTextCursor(block));
        QPoint point(caret.left() + 1, caret.center().y());
        double time = Time([&] {
            QTest::mouseClick(m_widget->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        });
        long start = 0;
        long end = 0;
        Editor().GetSel(start, end);
        if (start != end || start != block.position()) {
            Fail("the click did not put the caret at the start of line " + std::to_string(line));
        }
        return time;
    }

    // Where the caret stands in the view, measured now: an edit after this leaves its line where
    // it is, and the click after the edit finds Qt's layout of the line as the edit left it.
    QPoint CaretPoint() const { return m_widget->cursorRect().center(); }

    // A click at a point of the view; answers the time.
    double Click(const QPoint& point) {
        return Time([&] {
            QTest::mouseClick(m_widget->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        });
    }

  private:
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    std::unique_ptr<CMainDialog> m_dialog;
    QPlainTextEdit* m_widget = nullptr;
    std::unique_ptr<PaintCounter> m_paints;
};

// One input of a typing session; both scripts take the same ones.
struct Input {
    enum Kind { kLoad, kKey, kJumpKey, kClick } kind;
    std::string what;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    double line = 0;  // where a click goes, as a part of the text's lines
};

Qt::Key KeyOf(char c) {
    return c == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
}

// The inputs of one round: two loads, and after each typing at the start, at the end and in the
// middle, reached by jumps. What is typed holds keywords, and line breaks made and joined again
// (which change the number of lines). After the first load the first key is a letter, after the
// second a line break; after each jump it is one or the other.
std::vector<Input> TypingScript(bool quick) {
    const std::string words = quick ? "ab" : "select a from b where c";
    std::vector<Input> inputs;
    bool lineBreakSinceLoad = false;
    auto type = [&](const std::string& place, bool firstIsLineBreak, const std::string& first) {
        std::vector<Qt::Key> keys;
        if (firstIsLineBreak) {
            keys.push_back(Qt::Key_Return);
        }
        for (char c : words) {
            keys.push_back(KeyOf(c));
        }
        keys.insert(keys.end(), {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_X});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string what = i == 0 ? first : "key " + place;
            if (keys[i] == Qt::Key_Return && !lineBreakSinceLoad) {
                what = "first line break after loading";
                lineBreakSinceLoad = true;
            }
            inputs.push_back({Input::kKey, what, keys[i]});
        }
    };
    for (int load = 0; load < 2; ++load) {
        bool lineBreak = load == 1;
        inputs.push_back({Input::kLoad, "load"});
        lineBreakSinceLoad = false;
        type("at the start", lineBreak, "first key after loading");
        inputs.push_back({Input::kJumpKey, "Ctrl+End", Qt::Key_End, Qt::ControlModifier});
        type("at the end", lineBreak, "first key after Ctrl+End");
        inputs.push_back({Input::kClick, "a click in the middle", Qt::Key_unknown, {}, 0.5});
        type("in the middle", lineBreak, "first key after a click in the middle");
        inputs.push_back({Input::kJumpKey, "Ctrl+Home", Qt::Key_Home, Qt::ControlModifier});
        type("at the start", !lineBreak, "first key after Ctrl+Home");
        inputs.push_back({Input::kClick, "a click in the middle", Qt::Key_unknown, {}, 0.45});
        type("in the middle", !lineBreak, "first key after a click in the middle");
        inputs.push_back({Input::kJumpKey, "Ctrl+End", Qt::Key_End, Qt::ControlModifier});
        type("at the end", lineBreak, "first key after Ctrl+End");
    }
    return inputs;
}

struct Timed {
    std::string what;
    double time;
};

// One script's window and what its inputs took.
class Side {
  public:
    explicit Side(std::size_t bytes) : m_bytes(bytes) {}

    void Run(const Input& input, unsigned seed) {
        m_editor.Focus();
        switch (input.kind) {
            case Input::kLoad:
                m_editor.Load(GenerateSqlScript(m_bytes, seed));
                break;
            case Input::kKey:
                keys.push_back({input.what, m_editor.Key(input.key, input.modifiers)});
                fixedWork.push_back(TimeFixedWork());
                break;
            case Input::kJumpKey:
                jumps.push_back({input.what, m_editor.Key(input.key, input.modifiers)});
                break;
            case Input::kClick: {
                int line = static_cast<int>(m_editor.Editor().GetLineCount() * input.line);
                jumps.push_back({input.what, m_editor.ClickLine(line)});
                break;
            }
        }
    }

    std::vector<Timed> keys;
    std::vector<Timed> jumps;
    std::vector<double> fixedWork;

  private:
    std::size_t m_bytes;
    TimedEditor m_editor;
};

std::vector<double> Times(const std::vector<Timed>& timed) {
    std::vector<double> times;
    for (const Timed& one : timed) {
        times.push_back(one.time);
    }
    return times;
}

const Timed& Worst(const std::vector<Timed>& timed) {
    return *std::max_element(timed.begin(), timed.end(),
                             [](const Timed& a, const Timed& b) { return a.time < b.time; });
}

// The worst time of each kind of input, over all rounds.
void KeepWorst(std::map<std::string, double>& worst, const std::vector<Timed>& timed) {
    for (const Timed& one : timed) {
        double& kept = worst[one.what];
        kept = std::max(kept, one.time);
    }
}

void BenchKeystrokes(bool quick) {
    const std::size_t smallBytes = 20 * 1024;
    const std::size_t largeBytes = quick ? 200 * 1024 : 20 * 1024 * 1024;
    const std::string large = quick ? "200 KB" : "20 MB";
    const std::vector<Input> script = TypingScript(quick);
    // Per kind of input, each round's worst at the large size over its worst at 20 KB: both
    // carry the same machine noise, so the ratio shows what the size alone costs.
    std::map<std::string, std::vector<double>> kindRatios;
    std::vector<double> medianRatios;
    std::vector<double> smallMedians;
    std::vector<double> largeMedians;
    std::vector<double> largeFixedWorkSpreads;
    std::vector<double> smallFixedWorkSpreads;
    std::vector<double> fixedWorkMedians;
    Timed worstKey{"", 0};
    std::map<std::string, double> smallWorst;
    std::map<std::string, double> largeWorst;
    std::size_t keystrokes = 0;
    for (unsigned round = 0; round < kRounds; ++round) {
        Side small(smallBytes);
        Side big(largeBytes);
        unsigned seed = round * 2;
        for (const Input& input : script) {
            seed += input.kind == Input::kLoad ? 1 : 0;
            small.Run(input, seed);
            big.Run(input, seed);
        }
        double smallMedian = RoundPairs::Median(Times(small.keys));
        double largeMedian = RoundPairs::Median(Times(big.keys));
        const Timed& worst = Worst(big.keys);
        std::map<std::string, double> roundSmall;
        std::map<std::string, double> roundLarge;
        KeepWorst(roundSmall, small.keys);
        KeepWorst(roundSmall, small.jumps);
        KeepWorst(roundLarge, big.keys);
        KeepWorst(roundLarge, big.jumps);
        for (const auto& [what, time] : roundLarge) {
            kindRatios[what].push_back(time / roundSmall[what]);
        }
        medianRatios.push_back(largeMedian / smallMedian);
        smallMedians.push_back(smallMedian);
        largeMedians.push_back(largeMedian);
        largeFixedWorkSpreads.push_back(WorstOverMedian(big.fixedWork));
        smallFixedWorkSpreads.push_back(WorstOverMedian(small.fixedWork));
        fixedWorkMedians.push_back(RoundPairs::Median(big.fixedWork));
        if (worst.time > worstKey.time) {
            worstKey = worst;
        }
        KeepWorst(smallWorst, small.keys);
        KeepWorst(smallWorst, small.jumps);
        KeepWorst(largeWorst, big.keys);
        KeepWorst(largeWorst, big.jumps);
        keystrokes = big.keys.size();
    }

    char detail[256];
    for (const auto& [what, ratios] : kindRatios) {
        std::snprintf(detail, sizeof detail, "worst %.2f ms at %s, %.2f ms at 20 KB",
                      largeWorst[what], large.c_str(), smallWorst[what]);
        PrintRatios("editor worst " + what + " at " + large + " / worst at 20 KB", ratios, 1.5,
                    detail);
    }
    std::printf("  worst keystroke %.2f ms (%s); %zu keystrokes a round on each side\n",
                worstKey.time, worstKey.what.c_str(), keystrokes);
    std::snprintf(detail, sizeof detail, "median %.2f ms at %s, %.2f ms at 20 KB",
                  RoundPairs::Median(largeMedians), large.c_str(),
                  RoundPairs::Median(smallMedians));
    PrintRatios("editor median keystroke at " + large + " / at 20 KB", medianRatios, 1.2, detail);
    std::printf(
        "  the machine's timing spread: the same fixed work after each keystroke, worst / median: "
        "%.2f at %s [%s], %.2f at 20 KB [%s]; median %.2f ms\n",
        RoundPairs::Median(largeFixedWorkSpreads), large.c_str(),
        RatioSpread(largeFixedWorkSpreads).c_str(), RoundPairs::Median(smallFixedWorkSpreads),
        RatioSpread(smallFixedWorkSpreads).c_str(), RoundPairs::Median(fixedWorkMedians));
    std::string kinds;
    for (const auto& [what, time] : largeWorst) {
        char one[160];
        std::snprintf(one, sizeof one, "%s%s %.1f / %.1f", kinds.empty() ? "" : ", ", what.c_str(),
                      time, smallWorst[what]);
        kinds += one;
    }
    std::printf(
        "  worst of each kind, ms at %s / at 20 KB (Ctrl+End, Ctrl+Home and the click are "
        "the jumps): %s\n",
        large.c_str(), kinds.c_str());
}

// Loading a script uncoloured, and RecolorAll of it right after, each with its repaint.
void BenchRecolorAll(bool quick) {
    const std::size_t bytes = quick ? 500 * 1024 : 10 * 1024 * 1024;
    std::vector<double> ratios;
    std::vector<double> loads;
    std::vector<double> recolors;
    TimedEditor editor;
    for (unsigned round = 0; round < kRounds; ++round) {
        // A text of its own each round: the same text again would change nothing.
        std::string script = GenerateSqlScript(bytes, round + 1);
        editor.Load("");
        DWORD mask = editor.Editor().SetEventMask(0);
        double load = editor.Time([&] { editor.Editor().SetWindowText(script); });
        editor.Editor().SetEventMask(mask);
        double recolor = editor.Time([&] { editor.Dialog().RecolorAll(); });
        loads.push_back(load);
        recolors.push_back(recolor);
        ratios.push_back(recolor / load);
    }
    char detail[96];
    std::snprintf(detail, sizeof detail, "load %.1f ms, RecolorAll %.1f ms (medians)",
                  RoundPairs::Median(loads), RoundPairs::Median(recolors));
    PrintRatios(std::string("editor RecolorAll / uncoloured load, ") +
                    (quick ? "500 KB" : "10 MB") + " script",
                ratios, 2.0, detail);
}

// The script's lines joined into one, as a generated script is written: each line comment becomes
// a block comment, so that the rest of the line stays statements.
std::string OneLine(const std::string& script) {
    std::string line;
    line.reserve(script.size() + script.size() / 8);
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find("\r\n", start);
        if (end == std::string::npos) {
            end = script.size();
        }
        std::string_view text(script.data() + start, end - start);
        const std::size_t comment = text.find("--");
        if (comment != std::string_view::npos && text.find('\'') == std::string_view::npos &&
            text.find("/*") == std::string_view::npos) {
            line.append(text.substr(0, comment)).append("/*").append(text.substr(comment + 2));
            line.append("*/");
        } else {
            line.append(text);
        }
        line.push_back(' ');
        start = end + 2;
    }
    return line;
}

// A keystroke in the middle of one long line against one in a small script of short lines, and
// opening a big one-line script against opening a script of short lines of the same size (the
// text, RecolorAll and the repaint, as Open does). The rounds interleave the two sides.
void BenchLongLine(bool quick) {
    const std::size_t lineBytes = quick ? 100 * 1024 : 1024 * 1024;
    const std::size_t openBytes = quick ? 1024 * 1024 : 20 * 1024 * 1024;
    const std::string lineSize = quick ? "100 KB" : "1 MB";
    const std::string openSize = quick ? "1 MB" : "20 MB";
    std::vector<double> keyRatios;
    std::vector<double> longKeys;
    std::vector<double> shortKeys;
    std::vector<double> openRatios;
    std::vector<double> longOpens;
    std::vector<double> shortOpens;
    std::vector<double> moveRatios;
    std::vector<double> longMoves;
    std::vector<double> shortMoves;
    TimedEditor longLine;
    TimedEditor shortLines;
    const Qt::Key typed[] = {Qt::Key_S,          Qt::Key_E,         Qt::Key_L,
                             Qt::Key_Space,      Qt::Key_Backspace, Qt::Key_X,
                             Qt::Key_Apostrophe, Qt::Key_Backspace, Qt::Key_Minus,
                             Qt::Key_Minus,      Qt::Key_Backspace, Qt::Key_Backspace};
    for (unsigned round = 0; round < kRounds; ++round) {
        const std::string line = OneLine(GenerateSqlScript(lineBytes, round + 1));
        longLine.Focus();
        longLine.Load(line);
        longLine.Editor().SetSel(static_cast<long>(line.size() / 2),
                                 static_cast<long>(line.size() / 2));
        shortLines.Focus();
        shortLines.Load(GenerateSqlScript(20 * 1024, round + 1));
        shortLines.Editor().SetSel(10 * 1024, 10 * 1024);
        std::vector<double> roundLong;
        std::vector<double> roundShort;
        for (Qt::Key key : typed) {
            longLine.Focus();
            roundLong.push_back(longLine.Key(key, Qt::NoModifier));
            shortLines.Focus();
            roundShort.push_back(shortLines.Key(key, Qt::NoModifier));
        }
        longKeys.push_back(RoundPairs::Median(roundLong));
        shortKeys.push_back(RoundPairs::Median(roundShort));
        keyRatios.push_back(longKeys.back() / shortKeys.back());

        // A click a few characters right of the caret, Right and Left, each right after a
        // keystroke, as they come while editing.
        std::vector<double> roundLongMoves;
        std::vector<double> roundShortMoves;
        longLine.Focus();
        const QPoint longClick = longLine.CaretPoint() + QPoint(25, 0);
        shortLines.Focus();
        const QPoint shortClick = shortLines.CaretPoint() + QPoint(25, 0);
        for (int step = 0; step < 4; ++step) {
            for (TimedEditor* editor : {&longLine, &shortLines}) {
                const bool isLong = editor == &longLine;
                std::vector<double>& moves = isLong ? roundLongMoves : roundShortMoves;
                editor->Focus();
                editor->Key(Qt::Key_X, Qt::NoModifier);
                moves.push_back(editor->Click(isLong ? longClick : shortClick));
                editor->Key(Qt::Key_X, Qt::NoModifier);
                moves.push_back(editor->Key(Qt::Key_Right, Qt::NoModifier));
                editor->Key(Qt::Key_X, Qt::NoModifier);
                moves.push_back(editor->Key(Qt::Key_Left, Qt::NoModifier));
            }
        }
        longMoves.push_back(RoundPairs::Median(roundLongMoves));
        shortMoves.push_back(RoundPairs::Median(roundShortMoves));
        moveRatios.push_back(longMoves.back() / shortMoves.back());

        const std::string script = GenerateSqlScript(openBytes, round + 1);
        const std::string oneLine = OneLine(script);
        TimedEditor openLong;
        longOpens.push_back(openLong.Time([&] {
            openLong.Editor().SetWindowText(oneLine);
            openLong.Dialog().RecolorAll();
        }));
        TimedEditor openShort;
        shortOpens.push_back(openShort.Time([&] {
            openShort.Editor().SetWindowText(script);
            openShort.Dialog().RecolorAll();
        }));
        openRatios.push_back(longOpens.back() / shortOpens.back());
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "median %.2f ms in the %s line, %.2f ms at 20 KB",
                  RoundPairs::Median(longKeys), lineSize.c_str(), RoundPairs::Median(shortKeys));
    PrintRatios("editor keystroke in the middle of a " + lineSize +
                    " line / in a 20 KB script of short lines",
                keyRatios, 2.0, detail);
    // Qt's text control measures the caret's place whenever its cursor is set, and after an edit
    // that lays the whole line out again (once: the next moves find it laid out; Qt's own caret
    // blink pays it too when the user pauses). Qt offers no way round it but its private classes.
    char movesDetail[256];
    std::snprintf(movesDetail, sizeof movesDetail,
                  "median %.2f ms in the %s line, %.2f ms at 20 KB; the first move after an edit "
                  "has Qt lay the whole line out again",
                  RoundPairs::Median(longMoves), lineSize.c_str(), RoundPairs::Median(shortMoves));
    PrintRatiosForInformation("editor click, Right and Left after a keystroke in a " + lineSize +
                                  " line / in a 20 KB script of short lines",
                              moveRatios, movesDetail);
    std::snprintf(detail, sizeof detail, "%.1f ms for one line, %.1f ms for short lines (medians)",
                  RoundPairs::Median(longOpens), RoundPairs::Median(shortOpens));
    PrintRatios("editor opening a " + openSize + " one-line script / a " + openSize +
                    " script of short lines",
                openRatios, 2.0, detail);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    bool longLineOnly = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        longLineOnly = longLineOnly || std::strcmp(argv[i], "--long-line") == 0;
    }
    QApplication application(argc, argv);
    // The caret's blinking repaints on a timer of its own, which is no keystroke's work.
    QApplication::setCursorFlashTime(0);
    g_colorFile = std::string(QUILLMAR_SOURCE_DIR) + "/res/settings/color/color.ini";
    if (!longLineOnly) {
        BenchKeystrokes(quick);
        BenchRecolorAll(quick);
    }
    BenchLongLine(quick);
    return FigureBounds::ExitCode("bench_editor", quick);
}
