#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/grid/CGXLineSizes.h"
#include "tests/grid/GridTestSupport.h"

namespace {

// Positions and line lookups computed the slow way, from every line's size.
struct Oracle {
    int defaultSize;
    std::map<ROWCOL, int> sizes;

    int Size(ROWCOL line) const {
        auto found = sizes.find(line);
        return found != sizes.end() ? found->second : defaultSize;
    }
    std::int64_t Position(ROWCOL line) const {
        std::int64_t position = 0;
        for (ROWCOL i = 0; i < line; ++i) {
            position += Size(i);
        }
        return position;
    }
    ROWCOL LineAt(std::int64_t position) const {
        ROWCOL line = 0;
        for (ROWCOL i = 0;; ++i) {
            if (Position(i) <= position) {
                line = i;
            } else {
                return line;
            }
        }
    }
};

TEST(LineSizesTest, PositionsAndLookupsAgreeWithSummingEveryLine) {
    struct Case {
        const char* name;
        int defaultSize;
        std::map<ROWCOL, int> sizes;
    } cases[] = {
        {"all default", 19, {}},
        {"one wider line", 20, {{3, 45}}},
        {"hidden lines", 20, {{0, 0}, {5, 0}, {6, 0}}},
        {"narrower and wider", 10, {{1, 3}, {2, 30}, {9, 1}, {10, 0}, {11, 50}}},
    };
    for (const Case& c : cases) {
        CGXLineSizes sizes(c.defaultSize);
        for (const auto& [line, size] : c.sizes) {
            sizes.SetSize(line, size);
        }
        Oracle oracle{c.defaultSize, c.sizes};
        EXPECT_EQ(sizes.AllDefault(), c.sizes.empty()) << c.name;
        for (ROWCOL line = 0; line < 30; ++line) {
            ASSERT_EQ(sizes.Position(line), oracle.Position(line)) << c.name << " line " << line;
        }
        for (std::int64_t position = 0; position < oracle.Position(25); ++position) {
            ASSERT_EQ(sizes.LineAt(position), oracle.LineAt(position))
                << c.name << " position " << position;
        }
    }
}

TEST(LineSizesTest, SetSizesMoveWithInsertedRemovedMovedAndReorderedLines) {
    struct Case {
        const char* name;
        std::function<void(CGXLineSizes&)> change;
        std::map<ROWCOL, int> expected;
    } cases[] = {
        {"insert before", [](CGXLineSizes& s) { s.InsertLines(2, 3); }, {{1, 5}, {7, 40}}},
        {"insert after", [](CGXLineSizes& s) { s.InsertLines(5, 1); }, {{1, 5}, {4, 40}}},
        {"remove the wide line", [](CGXLineSizes& s) { s.RemoveLines(3, 4); }, {{1, 5}}},
        {"remove before", [](CGXLineSizes& s) { s.RemoveLines(1, 2); }, {{2, 40}}},
        {"move down", [](CGXLineSizes& s) { s.MoveLines(1, 1, 6); }, {{3, 40}, {5, 5}}},
        {"move up", [](CGXLineSizes& s) { s.MoveLines(4, 4, 1); }, {{1, 40}, {2, 5}}},
        {"reorder",
         [](CGXLineSizes& s) {
             s.ReorderLines(1, {3, 1, 2, 0});
         },
         {{1, 40}, {4, 5}}},
    };
    for (const Case& c : cases) {
        CGXLineSizes sizes(20);
        sizes.SetSize(1, 5);
        sizes.SetSize(4, 40);
        c.change(sizes);
        for (ROWCOL line = 0; line < 10; ++line) {
            auto found = c.expected.find(line);
            EXPECT_EQ(sizes.Size(line), found != c.expected.end() ? found->second : 20)
                << c.name << " line " << line;
        }
        EXPECT_EQ(sizes.CustomCount(), c.expected.size()) << c.name;
    }
}

TEST(LineSizesTest, AnArrayOfSizesReplacesItsLinesAndKeepsTheOthers) {
    struct Case {
        const char* name;
        ROWCOL first;
        std::vector<int> sizes;
        std::map<ROWCOL, int> expected;
    } cases[] = {
        {"over set lines, default and negative sizes",
         3,
         {20, 0, -4, 33},
         {{1, 5}, {4, 0}, {5, 0}, {6, 33}, {8, 7}}},
        {"before every set line", 0, {9, 9}, {{0, 9}, {1, 9}, {4, 40}, {8, 7}}},
        {"after every set line", 9, {30}, {{1, 5}, {4, 40}, {8, 7}, {9, 30}}},
        {"all back to the default", 1, {20, 20, 20, 20, 20, 20, 20, 20}, {}},
    };
    for (const Case& c : cases) {
        CGXLineSizes sizes(20);
        sizes.SetSize(1, 5);
        sizes.SetSize(4, 40);
        sizes.SetSize(8, 7);
        sizes.SetSizes(c.first, c.sizes);
        Oracle oracle{20, c.expected};
        EXPECT_EQ(sizes.CustomCount(), c.expected.size()) << c.name;
        for (ROWCOL line = 0; line < 14; ++line) {
            EXPECT_EQ(sizes.Size(line), oracle.Size(line)) << c.name << " line " << line;
            EXPECT_EQ(sizes.Position(line), oracle.Position(line)) << c.name << " line " << line;
        }
    }
}

TEST(GridGeometryTest, AMillionRowsTakeNoRoomAndTheLastOneCanBeScrolledTo) {
    CGXGridCore grid;
    grid.PrepareGrid();
    grid.SetRowCount(1'000'000);
    grid.SetColumnCount(3);
    grid.SetViewSize(300, 200);
    grid.ScrollTo(grid.LastTopRow(), 1);

    EXPECT_TRUE(grid.RowSizes().AllDefault());
    EXPECT_EQ(grid.CellStore().CellCount(), 0u);
    EXPECT_EQ(grid.LastVisibleRow(TRUE), 1'000'000u);
    // The last row ends exactly at the bottom edge, or the view holds a partial row at the top.
    RECT last = grid.CellRect(1'000'000, 1);
    EXPECT_LE(last.bottom, 200);
    EXPECT_GT(last.bottom, 200 - grid.RowHeight(1));
    ROWCOL row = 0;
    ROWCOL column = 0;
    ASSERT_TRUE(grid.CellAtPoint(10, last.top + 1, row, column));
    EXPECT_EQ(row, 1'000'000u);
}

TEST(GridGeometryTest, CellsAtPointsFollowScrollingWhileHeadersAndFrozenRowsStay) {
    CGXGridCore grid;
    FillPlainGrid(grid, 100, 10, 400, 300);
    grid.AssignColumnWidths(0, 0, 30);
    grid.AssignColumnWidths(1, 10, 50);
    grid.AssignRowHeights(0, 0, 22);
    grid.AssignRowHeights(1, 100, 20);
    grid.SetFrozen(1, 0);
    grid.ScrollTo(40, 4);

    struct Case {
        int x;
        int y;
        ROWCOL row;
        ROWCOL column;
    } cases[] = {
        {5, 5, 0, 0},        // the corner
        {31, 5, 0, 4},       // a column header: the view starts at column 4
        {5, 23, 1, 0},       // the frozen row stays under the headers
        {5, 42, 40, 0},      // the first scrolled row is the top row
        {85, 62, 41, 5},     // 30 + 50: column 5; 22 + 20 + 20: row 41
        {399, 299, 52, 11},  // beyond the last column
    };
    for (const Case& c : cases) {
        ROWCOL row = 0;
        ROWCOL column = 0;
        BOOL inside = grid.CellAtPoint(c.x, c.y, row, column);
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(inside, c.column <= 10) << c.x << "," << c.y;
    }
}

TEST(GridGeometryTest, BordersCanBeDraggedOnlyInHeadersAndOnlyWhenResizingIsAllowed) {
    CGXGridCore grid;
    FillPlainGrid(grid, 20, 5);
    grid.AssignColumnWidths(0, 5, 50);
    grid.AssignRowHeights(0, 20, 20);
    BOOL isColumn = FALSE;
    ROWCOL line = 0;
    EXPECT_TRUE(grid.BorderAtPoint(101, 10, isColumn, line));
    EXPECT_TRUE(isColumn);
    EXPECT_EQ(line, 1u);
    EXPECT_TRUE(grid.BorderAtPoint(20, 41, isColumn, line));
    EXPECT_FALSE(isColumn);
    EXPECT_EQ(line, 1u);
    EXPECT_FALSE(grid.BorderAtPoint(101, 50, isColumn, line)) << "not in the data cells";

    grid.GetParam()->m_wColumnResize = 0;
    grid.GetParam()->m_wRowResize = 0;
    EXPECT_FALSE(grid.BorderAtPoint(101, 10, isColumn, line));
    EXPECT_FALSE(grid.BorderAtPoint(20, 41, isColumn, line));
}

}  // namespace
