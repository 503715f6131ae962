#include <gtest/gtest.h>

#include <set>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXBitmap.h"
#include "tests/grid/GridTestSupport.h"

namespace {

struct Cell {
    ROWCOL row;
    ROWCOL column;
    auto operator<=>(const Cell& other) const = default;
};

std::set<Cell> CellsInView(CGXGridCore& grid) {
    std::set<Cell> cells;
    for (ROWCOL row : grid.VisibleRows()) {
        for (ROWCOL column : grid.VisibleColumns()) {
            cells.insert(Cell{row, column});
        }
    }
    return cells;
}

TEST(PaintTest, PaintingComposesOnlyTheCellsInViewAndReachesNoFurtherThanTheView) {
    SourceGrid grid(1'000'000, 40, 500);
    grid.SetViewSize(320, 200);
    grid.ScrollTo(400'000, 20);
    std::set<Cell> visible = CellsInView(grid);
    ASSERT_FALSE(visible.empty());
    grid.composed.clear();
    grid.reachCalls.clear();

    RecordingPainter painter;
    grid.PaintGrid(painter, RECT{0, 0, 320, 200});

    std::set<Cell> composedCells;
    for (const SourceGrid::Compose& compose : grid.composed) {
        if (compose.type == kCellStyle) {
            EXPECT_TRUE(visible.count(Cell{compose.row, compose.column}))
                << compose.row << "," << compose.column;
            composedCells.insert(Cell{compose.row, compose.column});
        } else {
            // Row and column styles: of the rows and columns in view only.
            EXPECT_TRUE(compose.row == 0 || visible.count(Cell{compose.row, 0}));
            EXPECT_TRUE(compose.column == 0 || visible.count(Cell{0, compose.column}));
        }
    }
    EXPECT_EQ(composedCells, visible);
    size_t cellComposes = 0;
    for (const SourceGrid::Compose& compose : grid.composed) {
        cellComposes += compose.type == kCellStyle ? 1 : 0;
    }
    EXPECT_EQ(cellComposes, visible.size()) << "each cell once";
    for (ROWCOL row : grid.reachCalls) {
        EXPECT_LE(row, grid.LastVisibleRow());
    }
    EXPECT_EQ(grid.CurrentRowCount(), 400'500u) << "one block past the view, no more";

    const RecordingPainter::Text* text =
        painter.TextAt(grid.CellRect(400'003, 21).left + 3, grid.CellRect(400'003, 21).top + 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, SourceGrid::ValueOf(400'003, 21));
    EXPECT_EQ(painter.clipDepth, 0) << "every clip is given back";
}

TEST(PaintTest, APartialRepaintComposesOnlyTheCellsItCovers) {
    SourceGrid grid(100, 5, 50);
    grid.SetViewSize(320, 200);
    RECT cell = grid.CellRect(3, 2);
    grid.composed.clear();
    RecordingPainter painter;
    grid.PaintGrid(painter, RECT{cell.left + 1, cell.top + 1, cell.left + 2, cell.top + 2});
    size_t cellComposes = 0;
    for (const SourceGrid::Compose& compose : grid.composed) {
        if (compose.type == kCellStyle) {
            ++cellComposes;
            EXPECT_EQ(compose.row, 3u);
            EXPECT_EQ(compose.column, 2u);
        }
    }
    EXPECT_EQ(cellComposes, 1u);
}

TEST(PaintTest, GridLinesAreDottedForDataCellsAndHeadersHaveNone) {
    struct Case {
        const char* name;
        int mode;
        int penStyle;
        BOOL borderless;
        int dataPen;
        BOOL headerLines;
    } cases[] = {
        {"the program's settings 1, 2, 1", 1, PS_DOT, TRUE, PS_DOT, FALSE},
        {"the kit's defaults", 0, PS_SOLID, FALSE, PS_SOLID, TRUE},
    };
    for (const Case& c : cases) {
        GridKit::SetGridLineSettings(c.mode, c.penStyle, c.borderless);
        CGXGridCore grid;
        FillPlainGrid(grid, 3, 2, 200, 100);
        GridKit::SetGridLineSettings(0, PS_SOLID, FALSE);
        grid.AssignColumnWidths(0, 2, 50);
        grid.AssignRowHeights(0, 3, 20);
        RecordingPainter painter;
        grid.PaintGrid(painter, RECT{0, 0, 200, 100});
        // The right edge of data cell (1,1) and of column header (0,1) at x = 99.
        BOOL dataLine = FALSE;
        BOOL headerLine = FALSE;
        for (const RecordingPainter::Line& line : painter.lines) {
            if (line.x1 == 99 && line.x2 == 99 && line.y1 == 20 && line.pen.style != PS_NULL) {
                dataLine = TRUE;
                EXPECT_EQ(line.pen.style, c.dataPen) << c.name;
            }
            // The headers' own 3-D edges are solid lines in other colours.
            if (line.x1 == 99 && line.x2 == 99 && line.y1 == 0 && line.pen == grid.GridLinePen()) {
                headerLine = TRUE;
            }
        }
        EXPECT_TRUE(dataLine) << c.name;
        EXPECT_EQ(headerLine, c.headerLines) << c.name;
    }
}

TEST(PaintTest, RefusedBeforeTheGridIsInitialised) {
    CGXGridCore grid;
    RecordingPainter painter;
    EXPECT_THROW(grid.PaintGrid(painter, RECT{0, 0, 10, 10}), CNotSupportedException);
}

TEST(BitmapTest, TheRowHeaderMarksAreTwelvePixelsSquareOnTheTransparentGrey) {
    for (int id : {20020, 20021, 20022}) {
        CGXBitmap bitmap = CGXBitmap::FromResource(id);
        ASSERT_EQ(bitmap.Width(), 12) << id;
        ASSERT_EQ(bitmap.Height(), 12) << id;
        EXPECT_EQ(bitmap.Pixel(0, 0), kBitmapTransparent) << id;
        size_t drawn = 0;
        for (COLORREF pixel : bitmap.Pixels()) {
            drawn += pixel != kBitmapTransparent ? 1 : 0;
        }
        EXPECT_GT(drawn, 8u) << id;
    }
    EXPECT_TRUE(CGXBitmap::FromResource(20023).IsEmpty());
}

TEST(HostTest, TheWindowIsToldOfWarningsNestedWaitCursorsAndOfLosingTheCore) {
    RecordingHost first;
    RecordingHost second;
    {
        CGXGridCore grid;
        FillPlainGrid(grid, 3, 3);
        grid.SetHost(&first);
        EXPECT_EQ(first.modes[kVerticalBar], kScrollbarAuto | kScrollbarProportional);
        grid.ConfigureScrollbar(kVerticalBar, kScrollbarOff, TRUE);
        EXPECT_EQ(first.modes[kVerticalBar], kScrollbarOff);
        grid.BeginWaitCursor();
        grid.BeginWaitCursor();
        grid.EndWaitCursor();
        EXPECT_EQ(first.waitEnds, 0);
        grid.EndWaitCursor();
        grid.EndWaitCursor();
        EXPECT_EQ(first.waitBegins, 1);
        EXPECT_EQ(first.waitEnds, 1);
        grid.SetWarningText("You have tried to modify the value of an unbound field!");
        EXPECT_EQ(first.warnings, 1);
        EXPECT_EQ(grid.TakeWarningText(),
                  "You have tried to modify the value of an unbound field!");
        EXPECT_EQ(grid.TakeWarningText(), "");
        EXPECT_EQ(grid.StandardCharWidth(), 6);
        grid.SetHost(&second);
        EXPECT_EQ(first.coreGone, 1) << "the first window lets go of the core";
    }
    EXPECT_EQ(second.coreGone, 1);
}

}  // namespace
