// The grid kit's editing against the work it cannot avoid, measured in one run:
// - pasting a 10,000-line clipboard text into a grid that adds the rows, per line, against a
//   1,000-line paste (the cost of a line must not grow with the text);
// - the same paste against storing the same values cell by cell through the core's one-cell
//   change inside one undo group: pasting adds the splitting of the text, the rows, and a look at
//   each cell's composed style (read-only, MaxLength) before its value is stored, which costs
//   about what storing it does, hence at most 2;
// - replace-all over 100,000 rows, per row, against replace-all over 10,000 rows: the grid's own
//   cell store is an ordered map, whose lookups grow with the logarithm of the rows, hence at
//   most 1.5.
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

namespace {

using Clock = std::chrono::steady_clock;

constexpr ROWCOL kColumns = 5;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "bench_grid_edit: %s\n", why);
    std::exit(1);
}

std::string Value(ROWCOL line, ROWCOL column) {
    std::string value("value ");
    value.append(std::to_string(line)).append(".").append(std::to_string(column));
    return value;
}

std::string ClipboardText(ROWCOL lines) {
    std::string text;
    for (ROWCOL line = 1; line <= lines; ++line) {
        for (ROWCOL column = 1; column <= kColumns; ++column) {
            text.append(Value(line, column)).append(column < kColumns ? "\t" : "\r\n");
        }
    }
    return text;
}

// The values of the lines, row by row, made before the clock starts as the paste's text is.
std::vector<std::string> CellValues(ROWCOL lines) {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(lines) * kColumns);
    for (ROWCOL line = 1; line <= lines; ++line) {
        for (ROWCOL column = 1; column <= kColumns; ++column) {
            values.push_back(Value(line, column));
        }
    }
    return values;
}

void PrepareEmptyGrid(CGXGridCore& grid, ROWCOL rows) {
    grid.PrepareGrid();
    grid.SetRowCount(rows, kRedrawNone);
    grid.SetColumnCount(kColumns, kRedrawNone);
    grid.SetViewSize(1280, 800);
}

double PasteMilliseconds(const std::string& text, ROWCOL lines) {
    CGXGridCore grid;
    PrepareEmptyGrid(grid, 1);
    grid.PlaceCurrentCell(1, 1);
    auto start = Clock::now();
    grid.PasteTextIntoCells(text, CGXRange(), TRUE);
    const double time = Milliseconds(Clock::now() - start);
    if (grid.CurrentRowCount() != lines || grid.CellText(1, 1) != Value(1, 1) ||
        grid.CellText(lines, kColumns) != Value(lines, kColumns)) {
        Fail("the paste did not store every line");
    }
    return time;
}

double CellByCellMilliseconds(const std::vector<std::string>& values, ROWCOL lines) {
    CGXGridCore grid;
    PrepareEmptyGrid(grid, lines);
    auto start = Clock::now();
    grid.BeginUndoGroup("Paste");
    std::size_t next = 0;
    for (ROWCOL line = 1; line <= lines; ++line) {
        for (ROWCOL column = 1; column <= kColumns; ++column) {
            grid.SetCellValue(line, column, values[next++], kRedrawNone);
        }
    }
    grid.EndUndoGroup();
    const double time = Milliseconds(Clock::now() - start);
    if (grid.CellText(lines, kColumns) != Value(lines, kColumns)) {
        Fail("the cells set one by one do not hold their values");
    }
    return time;
}

double ReplaceAllMilliseconds(ROWCOL rows) {
    CGXGridCore grid;
    PrepareEmptyGrid(grid, rows);
    BOOL recording = grid.SuspendUndoRecording(TRUE);
    for (ROWCOL row = 1; row <= rows; ++row) {
        grid.SetCellValue(row, 1, Value(row, 1), kRedrawNone);
    }
    grid.SuspendUndoRecording(recording);
    grid.PlaceCurrentCell(1, 1);
    CGXFindReplace request;
    request.findText = "value";
    request.replaceText = "replaced";
    auto start = Clock::now();
    grid.ReplaceAll(request, 1, 1);
    const double time = Milliseconds(Clock::now() - start);
    if (grid.CellText(1, 1) != "replaced 1.1" ||
        grid.CellText(rows, 1) != "replaced " + std::to_string(rows) + ".1") {
        Fail("replace-all did not reach every row");
    }
    return time;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 5 : 7;
    const ROWCOL small = quick ? 100 : 1'000;
    const ROWCOL large = quick ? 1'000 : 10'000;
    const ROWCOL fewRows = quick ? 1'000 : 10'000;
    const ROWCOL manyRows = quick ? 10'000 : 100'000;
    const std::string smallText = ClipboardText(small);
    const std::string largeText = ClipboardText(large);
    const std::vector<std::string> largeValues = CellValues(large);

    RoundPairs perLine;
    RoundPairs cellByCell;
    RoundPairs perRow;
    for (int round = 0; round < rounds; ++round) {
        perLine.Measure(
            round, [&] { return PasteMilliseconds(largeText, large); },
            [&] { return PasteMilliseconds(smallText, small); });
        cellByCell.Measure(
            round, [&] { return PasteMilliseconds(largeText, large); },
            [&] { return CellByCellMilliseconds(largeValues, large); });
        perRow.Measure(
            round, [&] { return ReplaceAllMilliseconds(manyRows); },
            [&] { return ReplaceAllMilliseconds(fewRows); });
    }
    const std::string largeLines = std::to_string(large) + " lines";
    const std::string smallLines = std::to_string(small) + " lines";
    // The per-line and per-row figures scale the ratio of the times by the ratio of the sizes.
    PrintRoundPairs("grid paste per line, " + largeLines + " / " + smallLines, perLine, 1.3,
                    largeLines, smallLines, "ms", static_cast<double>(small) / large);
    PrintRoundPairs("grid paste of " + largeLines + " / the same cells set one by one", cellByCell,
                    2, "paste", "one by one", "ms");
    const std::string manyText = std::to_string(manyRows) + " rows";
    const std::string fewText = std::to_string(fewRows) + " rows";
    PrintRoundPairs("grid replace-all per row, " + manyText + " / " + fewText, perRow, 1.5,
                    manyText, fewText, "ms", static_cast<double>(fewRows) / manyRows);
    return FigureBounds::ExitCode("bench_grid_edit", quick);
}
