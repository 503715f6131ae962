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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/grid/CGXGridCore.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr ROWCOL kColumns = 5;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

void PrepareEmptyGrid(CGXGridCore& grid, ROWCOL rows) {
    grid.PrepareGrid();
    grid.SetRowCount(rows, kRedrawNone);
    grid.SetColumnCount(kColumns, kRedrawNone);
    grid.SetViewSize(1280, 800);
}

double PasteMilliseconds(ROWCOL lines, int runs) {
    std::string text = ClipboardText(lines);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        CGXGridCore grid;
        PrepareEmptyGrid(grid, 1);
        grid.PlaceCurrentCell(1, 1);
        auto start = Clock::now();
        grid.PasteTextIntoCells(text, CGXRange(), TRUE);
        times.push_back(Milliseconds(Clock::now() - start));
        if (grid.CurrentRowCount() != lines ||
            grid.CellText(lines, kColumns) != Value(lines, kColumns)) {
            std::fprintf(stderr, "the paste did not store every line\n");
        }
    }
    return Median(times);
}

double CellByCellMilliseconds(ROWCOL lines, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        CGXGridCore grid;
        PrepareEmptyGrid(grid, lines);
        auto start = Clock::now();
        grid.BeginUndoGroup("Paste");
        for (ROWCOL line = 1; line <= lines; ++line) {
            for (ROWCOL column = 1; column <= kColumns; ++column) {
                grid.SetCellValue(line, column, Value(line, column), kRedrawNone);
            }
        }
        grid.EndUndoGroup();
        times.push_back(Milliseconds(Clock::now() - start));
    }
    return Median(times);
}

double ReplaceAllMilliseconds(ROWCOL rows, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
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
        times.push_back(Milliseconds(Clock::now() - start));
        if (grid.CellText(rows, 1).rfind("replaced", 0) != 0) {
            std::fprintf(stderr, "replace-all did not reach the last row\n");
        }
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 3;

    const ROWCOL small = quick ? 100 : 1'000;
    const ROWCOL large = quick ? 1'000 : 10'000;
    double smallPaste = PasteMilliseconds(small, runs);
    double largePaste = PasteMilliseconds(large, runs);
    double perLineRatio = (largePaste / large) / (smallPaste / small);
    std::printf("grid paste per line, %u lines / %u lines: %.2f (at most 1.3)\n", large, small,
                perLineRatio);
    std::printf("  %u lines of %u cells: %.1f ms; %u lines: %.1f ms (median of %d)\n", small,
                kColumns, smallPaste, large, largePaste, runs);

    double cellByCell = CellByCellMilliseconds(large, runs);
    std::printf("grid paste of %u lines / the same cells set one by one: %.2f (at most 2)\n", large,
                largePaste / cellByCell);
    std::printf("  set one by one: %.1f ms (median of %d)\n", cellByCell, runs);

    const ROWCOL fewRows = quick ? 1'000 : 10'000;
    const ROWCOL manyRows = quick ? 10'000 : 100'000;
    double fewReplace = ReplaceAllMilliseconds(fewRows, runs);
    double manyReplace = ReplaceAllMilliseconds(manyRows, runs);
    std::printf("grid replace-all per row, %u rows / %u rows: %.2f (at most 1.5)\n", manyRows,
                fewRows, (manyReplace / manyRows) / (fewReplace / fewRows));
    std::printf("  %u rows: %.1f ms; %u rows: %.1f ms (median of %d)\n", fewRows, fewReplace,
                manyRows, manyReplace, runs);
    return 0;
}
