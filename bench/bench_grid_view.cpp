// The grid core's view work against the work it cannot avoid, measured in one run:
// - repainting one cell of a full 1920 x 1080 view against repainting the whole view: a paint
//   composes the styles of the rows and columns it crosses only, so one cell costs a small part
//   of the view, hence at most 0.03 (the styles each side composes are printed beside it);
// - setting 200,000 row heights from an array against setting the same rows to one height: both
//   rebuild the positions once (not once a row), and the array's sizes are merged in one pass,
//   hence at most 2.
// The two sides of a figure take turns going first, round after round, on fresh grids; a figure
// is the median of the rounds' ratios, printed with the smallest and the largest. --quick runs at
// small sizes (a smoke run; the timings then mean little).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/FigureBounds.h"
#include "bench/support/FigureLine.h"
#include "bench/support/RoundPairs.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXPainter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "bench_grid_view: %s\n", why);
    std::exit(1);
}

// Draws nothing; counts the texts so that a paint is seen to have drawn its cells.
class CountingPainter : public CGXPainter {
  public:
    void FillRect(const RECT&, COLORREF) override {}
    void FillPattern(const RECT&, int, COLORREF, COLORREF) override {}
    void DrawLine(int, int, int, int, const CGXPen&) override {}
    void DrawText(const RECT&, const CString&, const CGXFont&, COLORREF, UINT) override { ++texts; }
    void DrawBitmap(const CGXBitmap&, int, int, COLORREF) override {}
    void PushClip(const RECT&) override {}
    void PopClip() override {}

    long texts = 0;
};

// Counts the row, column and table styles a paint composes.
class CountingGrid : public CGXGridCore {
  public:
    BOOL ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                          int type) override {
        if (type == kRowColumnStyle) {
            ++lineStyles;
        }
        return CGXGridCore::ComposeCellStyle(row, column, style, modifyMode, type);
    }

    long lineStyles = 0;
};

// A grid with a value in every cell of its full view.
void PrepareFullView(CountingGrid& grid) {
    grid.PrepareGrid();
    grid.SetRowCount(1'000, kRedrawNone);
    grid.SetColumnCount(100, kRedrawNone);
    grid.SetViewSize(kViewWidth, kViewHeight);
    BOOL recording = grid.SuspendUndoRecording(TRUE);
    for (ROWCOL row : grid.VisibleRows()) {
        for (ROWCOL column : grid.VisibleColumns()) {
            grid.SetCellValue(row, column, "value " + std::to_string(row * 100 + column),
                              kRedrawNone);
        }
    }
    grid.SuspendUndoRecording(recording);
}

struct PaintSample {
    double milliseconds;
    long lineStyles;
};

PaintSample PaintMilliseconds(const RECT& area, int paints) {
    CountingGrid grid;
    PrepareFullView(grid);
    CountingPainter painter;
    grid.lineStyles = 0;
    auto start = Clock::now();
    for (int i = 0; i < paints; ++i) {
        grid.PaintGrid(painter, area);
    }
    const double time = Milliseconds(Clock::now() - start);
    if (painter.texts < paints) {
        Fail("a paint drew no cell");
    }
    return {time, grid.lineStyles / paints};
}

// Sets rows 1..rows to the heights of an array, or, without one, all to one height.
double RowHeightsMilliseconds(ROWCOL rows, BOOL fromArray) {
    CGXGridCore grid;
    grid.PrepareGrid();
    grid.SetRowCount(rows, kRedrawNone);
    std::vector<int> heights(rows);
    for (ROWCOL i = 0; i < rows; ++i) {
        heights[i] = 10 + static_cast<int>(i % 13);
    }
    auto start = Clock::now();
    grid.AssignRowHeights(1, rows, 30, fromArray ? heights.data() : nullptr, kRedrawNone,
                          kCommandDo);
    const double time = Milliseconds(Clock::now() - start);
    const int expected = fromArray ? heights[rows - 1] : 30;
    if (grid.RowHeight(rows) != expected || grid.UndoListSize() != 1) {
        Fail("the row heights were not set");
    }
    return time;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 3 : 7;
    const int paints = quick ? 5 : 50;
    const ROWCOL rows = quick ? 2'000 : 200'000;

    // One cell in the middle of the view, well inside its cell.
    const RECT oneCell{kViewWidth / 2, kViewHeight / 2, kViewWidth / 2 + 4, kViewHeight / 2 + 4};
    const RECT wholeView{0, 0, kViewWidth, kViewHeight};
    RoundPairs repaint;
    RoundPairs heights;
    long oneCellStyles = 0;
    long wholeViewStyles = 0;
    for (int round = 0; round < rounds; ++round) {
        repaint.Measure(
            round,
            [&] {
                PaintSample sample = PaintMilliseconds(oneCell, paints);
                oneCellStyles = sample.lineStyles;
                return sample.milliseconds;
            },
            [&] {
                PaintSample sample = PaintMilliseconds(wholeView, paints);
                wholeViewStyles = sample.lineStyles;
                return sample.milliseconds;
            });
        heights.Measure(
            round, [&] { return RowHeightsMilliseconds(rows, TRUE); },
            [&] { return RowHeightsMilliseconds(rows, FALSE); });
    }
    PrintRoundPairs("grid repaint of one cell / of the whole view (row, column and table styles " +
                        std::to_string(oneCellStyles) + " / " + std::to_string(wholeViewStyles) +
                        ")",
                    repaint, 0.03, "one cell", "whole view", "ms");
    PrintRoundPairs("grid heights of " + std::to_string(rows) +
                        " rows from an array / the same rows set to one height",
                    heights, 2, "array", "one height", "ms");
    return FigureBounds::ExitCode("bench_grid_view", quick);
}
