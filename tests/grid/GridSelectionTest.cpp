#include <gtest/gtest.h>

#include <functional>

#include "tests/grid/GridTestSupport.h"

namespace {

TEST(SelectionTest, SelectedRowRangesAreSortedMergedAndLimitedToTheRows) {
    struct Case {
        const char* name;
        std::vector<CGXRange> ranges;
        BOOL wholeRowsOnly;
        std::vector<ROWCOL> firsts;
        std::vector<ROWCOL> lasts;
    } cases[] = {
        {"one row", {CGXRange::Rows(3, 3)}, TRUE, {3}, {3}},
        {"out of order", {CGXRange::Rows(7, 8), CGXRange::Rows(2, 3)}, TRUE, {2, 7}, {3, 8}},
        {"overlapping", {CGXRange::Rows(2, 5), CGXRange::Rows(4, 9)}, TRUE, {2}, {9}},
        {"adjacent", {CGXRange::Rows(2, 3), CGXRange::Rows(4, 4)}, TRUE, {2}, {4}},
        {"the table", {CGXRange::Table()}, TRUE, {1}, {20}},
        {"beyond the last row", {CGXRange::Rows(18, 40)}, TRUE, {18}, {20}},
        {"a block over the row headers", {CGXRange(5, 0, 6, 3)}, TRUE, {5}, {6}},
        {"a block of cells", {CGXRange(5, 1, 6, 3)}, TRUE, {}, {}},
        {"a block of cells, any block", {CGXRange(5, 1, 6, 3)}, FALSE, {5}, {6}},
        {"whole columns", {CGXRange::Columns(1, 2)}, FALSE, {}, {}},
    };
    for (const Case& c : cases) {
        CGXGridCore grid;
        FillPlainGrid(grid, 20, 3);
        for (const CGXRange& range : c.ranges) {
            grid.SelectRange(range, TRUE);
        }
        std::vector<ROWCOL> firsts;
        std::vector<ROWCOL> lasts;
        EXPECT_EQ(grid.SelectedRowRanges(firsts, lasts, c.wholeRowsOnly), c.firsts.size())
            << c.name;
        EXPECT_EQ(firsts, c.firsts) << c.name;
        EXPECT_EQ(lasts, c.lasts) << c.name;
    }
}

TEST(SelectionTest, MouseOnHeadersSelectsWholeRowsColumnsAndTheTable) {
    CGXGridCore grid;
    FillPlainGrid(grid, 20, 4);
    grid.MousePressed(3, 0, 0);
    grid.MouseDragged(6, 2);
    grid.MouseReleased();
    ASSERT_EQ(grid.SelectionRanges().Count(), 1u);
    EXPECT_EQ(grid.SelectionRanges()[0], CGXRange::Rows(3, 6));
    EXPECT_TRUE(grid.IsCurrentCell(3)) << "the pressed row takes the current cell";

    grid.MousePressed(8, 0, kKeyShift);
    ASSERT_EQ(grid.SelectionRanges().Count(), 1u);
    EXPECT_EQ(grid.SelectionRanges()[0], CGXRange::Rows(3, 8)) << "Shift extends from the anchor";

    grid.MousePressed(12, 0, kKeyControl);
    grid.MouseDragged(11, 0);
    ASSERT_EQ(grid.SelectionRanges().Count(), 2u);
    EXPECT_EQ(grid.SelectionRanges()[1], CGXRange::Rows(11, 12)) << "Ctrl adds a range";

    grid.MousePressed(0, 2, 0);
    ASSERT_EQ(grid.SelectionRanges().Count(), 1u);
    EXPECT_EQ(grid.SelectionRanges()[0], CGXRange::Columns(2, 2));

    grid.MousePressed(0, 0, 0);
    ASSERT_EQ(grid.SelectionRanges().Count(), 1u);
    EXPECT_TRUE(grid.SelectionRanges()[0].IsTable());

    grid.MousePressed(5, 3, 0);
    EXPECT_TRUE(grid.SelectionRanges().IsEmpty()) << "a click on a cell clears the selection";
    EXPECT_TRUE(grid.IsCurrentCell(5, 3));
}

TEST(SelectionTest, ShiftExtendsFromTheAnchorWhereItsLineWentAfterLinesWereInsertedRemovedOrMoved) {
    struct Case {
        const char* name;
        ROWCOL pressedRow;
        ROWCOL pressedColumn;
        std::function<void(CGXGridCore&)> change;
        ROWCOL shiftRow;
        ROWCOL shiftColumn;
        CGXRange expected;
    } cases[] = {
        {"rows inserted above", 8, 0, [](CGXGridCore& g) { g.InsertRows(2, 2); }, 3, 0,
         CGXRange::Rows(3, 10)},
        {"rows removed above", 8, 0, [](CGXGridCore& g) { g.DeleteGridRows(2, 4); }, 3, 0,
         CGXRange::Rows(3, 5)},
        {"the anchor's row removed: the pressed row alone", 8, 0,
         [](CGXGridCore& g) { g.DeleteGridRows(7, 9); }, 3, 0, CGXRange::Rows(3, 3)},
        {"the anchor's row moved up", 8, 0, [](CGXGridCore& g) { g.MoveRows(8, 8, 2); }, 4, 0,
         CGXRange::Rows(2, 4)},
        {"columns removed before", 0, 4, [](CGXGridCore& g) { g.DeleteGridColumns(1, 1); }, 0, 2,
         CGXRange::Columns(2, 3)},
        {"the anchor's column removed: the pressed column alone", 0, 4,
         [](CGXGridCore& g) { g.DeleteGridColumns(4, 4); }, 0, 2, CGXRange::Columns(2, 2)},
        {"a cell anchor below removed rows", 8, 3, [](CGXGridCore& g) { g.DeleteGridRows(2, 4); },
         6, 1, CGXRange(5, 1, 6, 3)},
    };
    for (const Case& c : cases) {
        CGXGridCore grid;
        FillPlainGrid(grid, 20, 5);
        grid.MousePressed(c.pressedRow, c.pressedColumn, 0);
        grid.MouseReleased();
        c.change(grid);
        grid.MousePressed(c.shiftRow, c.shiftColumn, kKeyShift);
        grid.MouseReleased();
        ASSERT_EQ(grid.SelectionRanges().Count(), 1u) << c.name;
        EXPECT_EQ(grid.SelectionRanges()[0], c.expected) << c.name;
    }
}

TEST(SelectionTest, ASelectionChangeThatTheGridRefusesLeavesTheSelectionAsItWas) {
    struct RefusingGrid : CGXGridCore {
        BOOL BeforeSelectionChange(const CGXRange* range) override {
            return range == nullptr || !range->IsTable();
        }
    } grid;
    FillPlainGrid(grid, 5, 2);
    grid.SelectRange(CGXRange::Rows(2, 2));
    EXPECT_FALSE(grid.SelectRange(CGXRange::Table()));
    ASSERT_EQ(grid.SelectionRanges().Count(), 1u);
    EXPECT_EQ(grid.SelectionRanges()[0], CGXRange::Rows(2, 2));
}

TEST(SelectionTest, CopiedTextHasTabsBetweenCellsLinesBetweenRowsAndNoHeaders) {
    struct Case {
        const char* name;
        std::vector<CGXRange> ranges;
        const char* text;
    } cases[] = {
        {"nothing selected: the current cell", {}, "2,2"},
        {"a block", {CGXRange(2, 2, 3, 3)}, "2,2\t2,3\n3,2\t3,3"},
        {"whole rows", {CGXRange::Rows(3, 3)}, "3,1\t3,2\t3,3"},
        {"whole columns", {CGXRange::Columns(2, 3)}, "1,2\t1,3\n2,2\t2,3\n3,2\t3,3"},
        {"the table", {CGXRange::Table()}, "1,1\t1,2\t1,3\n2,1\t2,2\t2,3\n3,1\t3,2\t3,3"},
        {"two separate cells", {CGXRange(1, 1), CGXRange(3, 3)}, "1,1\t\n\t3,3"},
    };
    for (const Case& c : cases) {
        CGXGridCore grid;
        FillPlainGrid(grid, 3, 3);
        grid.PlaceCurrentCell(2, 2);
        for (const CGXRange& range : c.ranges) {
            grid.SelectRange(range, TRUE);
        }
        EXPECT_EQ(grid.SelectionText(), c.text) << c.name;
    }
}

// A value holding a tab, a line break or a quotation mark is quoted as spreadsheets read it, so
// that a paste keeps the rows and columns.
TEST(SelectionTest, CopiedValuesWithTabsLineBreaksOrQuotesAreQuoted) {
    struct Quoting {
        const char* value;
        const char* copied;
    } cases[] = {
        {"plain", "plain"},
        {"a\tb", "\"a\tb\""},
        {"two\nlines", "\"two\nlines\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        {"", ""},
    };
    for (const Quoting& c : cases) {
        CGXGridCore grid;
        FillPlainGrid(grid, 2, 2);
        grid.SetCellValue(1, 1, c.value);
        grid.PlaceCurrentCell(1, 1);
        EXPECT_EQ(grid.SelectionText(), c.copied) << "the current cell: " << c.value;
        grid.SelectRange(CGXRange(1, 1, 2, 2));
        EXPECT_EQ(grid.SelectionText(), std::string(c.copied) + "\t1,2\n2,1\t2,2") << c.value;
    }
}

TEST(SelectionTest, CopyingWholeColumnsReachesEveryRowFirstAndGoesToTheClipboard) {
    SourceGrid grid(1200, 2, 500);
    RecordingHost host;
    grid.SetHost(&host);
    grid.SetViewSize(300, 200);
    grid.SelectRange(CGXRange::Columns(1, 1));
    MSG copy;
    copy.message = WM_KEYDOWN;
    copy.virtualKey = 'C';
    copy.control = true;
    ASSERT_TRUE(grid.GridKeyMessage(copy));
    EXPECT_EQ(grid.CurrentRowCount(), 1200u);
    EXPECT_EQ(host.clipboard.substr(0, 9), "r1c1\nr2c1");
    EXPECT_EQ(host.clipboard.substr(host.clipboard.size() - 8), "\nr1200c1");
    grid.SetHost(nullptr);
}

}  // namespace
