/*
 * Checks where the current cell goes when it is placed or stepped, and what happens to an edited
 * value on the way. A step looks for the next cell that is enabled and that CanSelectCell accepts,
 * and reports whether it moved. Placing a cell first stores the text held by the current cell's
 * control, so a refused store also stops the move. On a grid fed from a source, moves also decide
 * how many rows are fetched, which the tests read from the row count.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/grid/GridTestSupport.h"

namespace {

// A 6 x 5 grid: cell (3,2) and all of row 6 are disabled; moves into column 5 of row 4 are
// refused by the grid's own rule.
class MoveGrid : public CGXGridCore {
  public:
    // The grid is 400 pixels wide and 100 high. Disabling goes through styles, while the refused
    // cell (4,5) depends on the override below, so both ways of keeping a cell from becoming
    // current are covered.
    MoveGrid() {
        FillPlainGrid(*this, 6, 5, 400, 100);
        CGXStyle disabled;
        disabled.SetEnabled(FALSE);
        ApplyStyleToRange(CGXRange(3, 2), &disabled, kStyleOverride);
        ApplyStyleToRange(CGXRange::Rows(6, 6), &disabled, kStyleOverride);
    }
    // The answer rests on the target alone; the cell the move comes from is ignored.
    BOOL CanSelectCell(ROWCOL row, ROWCOL column, ROWCOL, ROWCOL) override {
        return !(row == 4 && column == 5);
    }
    void CurrentCellMovedTo(ROWCOL row, ROWCOL column, ROWCOL oldRow, ROWCOL oldColumn) override {
        // Kept in order of arrival, so a test can tell that a refused placement reported no move.
        moves.push_back({row, column, oldRow, oldColumn});
    }
    struct Move {
        ROWCOL row;
        ROWCOL column;
        ROWCOL oldRow;
        ROWCOL oldColumn;
    };
    std::vector<Move> moves;
};

TEST(CurrentCellTest, StepsInEveryDirectionSkipCellsThatCannotBeCurrentAndStopAtTheEdges) {
    struct Case {
        const char* name;
        ROWCOL row;
        ROWCOL column;
        int direction;
        ROWCOL count;
        BOOL moved;
        // The cell that is current afterwards, also when nothing moved. From (2,2) one step down
        // passes the disabled (3,2) and ends at (4,2), while ten steps down from (2,1) stop at row
        // 5 because row 6 is disabled. The last column of row 4 is refused, and the move then
        // stays at (4,1) instead of settling for column 4.
        ROWCOL toRow;
        ROWCOL toColumn;
    } cases[] = {
        {"up", 3, 3, kMoveUp, 1, TRUE, 2, 3},
        {"up at the top", 1, 3, kMoveUp, 1, FALSE, 1, 3},
        {"up by more than there is", 3, 3, kMoveUp, 9, TRUE, 1, 3},
        {"down over a disabled cell", 2, 2, kMoveDown, 1, TRUE, 4, 2},
        {"up over a disabled cell", 4, 2, kMoveUp, 1, TRUE, 2, 2},
        {"down onto the disabled last row", 5, 1, kMoveDown, 1, FALSE, 5, 1},
        {"down far: the last enabled row", 2, 1, kMoveDown, 10, TRUE, 5, 1},
        {"left", 2, 3, kMoveLeft, 2, TRUE, 2, 1},
        {"left at the edge", 2, 1, kMoveLeft, 1, FALSE, 2, 1},
        {"left over a disabled cell", 3, 3, kMoveLeft, 1, TRUE, 3, 1},
        {"right", 2, 1, kMoveRight, 3, TRUE, 2, 4},
        {"right at the edge", 2, 5, kMoveRight, 1, FALSE, 2, 5},
        {"right into a refused cell", 4, 4, kMoveRight, 1, FALSE, 4, 4},
        {"first row", 5, 4, kMoveFirstRow, 1, TRUE, 1, 4},
        {"last row", 1, 4, kMoveLastRow, 1, TRUE, 5, 4},
        {"first column", 4, 4, kMoveFirstColumn, 1, TRUE, 4, 1},
        {"last column of a refusing row", 4, 1, kMoveLastColumn, 1, FALSE, 4, 1},
        {"last column", 2, 1, kMoveLastColumn, 1, TRUE, 2, 5},
        {"first cell", 5, 5, kMoveFirstCell, 1, TRUE, 1, 1},
        {"last cell", 1, 1, kMoveLastCell, 1, TRUE, 5, 5},
        {"last cell from the last cell", 5, 5, kMoveLastCell, 1, FALSE, 5, 5},
    };
    for (const Case& c : cases) {
        MoveGrid grid;
        ASSERT_TRUE(grid.PlaceCurrentCell(c.row, c.column)) << c.name;
        EXPECT_EQ(grid.StepCurrentCell(c.direction, c.count, TRUE), c.moved) << c.name;
        ROWCOL row = 0;
        ROWCOL column = 0;
        ASSERT_TRUE(grid.GetCurrentCell(row, column)) << c.name;
        EXPECT_EQ(row, c.toRow) << c.name;
        EXPECT_EQ(column, c.toColumn) << c.name;
    }
}

TEST(CurrentCellTest, PlacingRefusesCellsBeyondTheGridAndHeadersLeaveNoCurrentCell) {
    MoveGrid grid;
    ROWCOL row = 0;
    ROWCOL column = 0;
    EXPECT_FALSE(grid.GetCurrentCell(row, column));
    EXPECT_FALSE(grid.PlaceCurrentCell(7, 1));
    EXPECT_FALSE(grid.PlaceCurrentCell(1, 6));
    EXPECT_FALSE(grid.PlaceCurrentCell(4, 5)) << "refused by CanSelectCell";
    ASSERT_TRUE(grid.PlaceCurrentCell(2, 3));
    ASSERT_TRUE(grid.PlaceCurrentCell(5, 1));
    // The three refused placements left no record, so the first entry is the move to (2,3), which
    // had no cell to come from.
    ASSERT_EQ(grid.moves.size(), 2u);
    EXPECT_EQ(grid.moves[0].oldRow, kNoRowCol);
    EXPECT_EQ(grid.moves[1].oldRow, 2u);
    EXPECT_EQ(grid.moves[1].oldColumn, 3u);

    // Row 0 is the header: the call succeeds, yet it takes the current cell away.
    EXPECT_TRUE(grid.PlaceCurrentCell(0, 2));
    EXPECT_FALSE(grid.GetCurrentCell(row, column));
    // Without a current cell a step starts at the first cell.
    EXPECT_TRUE(grid.StepCurrentCell(kMoveDown, 1, TRUE));
    ASSERT_TRUE(grid.GetCurrentCell(row, column));
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(column, 1u);
}

TEST(CurrentCellTest, PageMovesGoByTheRowsInViewAndScrollTheView) {
    CGXGridCore grid;
    FillPlainGrid(grid, 100, 3, 300, 220);
    // Row 0 is included, so the header is 20 pixels high as well and 220 / 20 gives eleven rows
    // with it.
    grid.AssignRowHeights(0, 100, 20);
    ASSERT_TRUE(grid.PlaceCurrentCell(1, 1));
    // 220 pixels: the header and ten whole rows.
    ASSERT_TRUE(grid.StepCurrentCell(kMovePageDown, 1, TRUE));
    ROWCOL row = 0;
    ROWCOL column = 0;
    grid.GetCurrentCell(row, column);
    // Ten whole rows fit in view, so a page down leads from row 1 to row 11, which also becomes
    // the top row.
    EXPECT_EQ(row, 11u);
    EXPECT_EQ(grid.TopRow(), 11u);
    ASSERT_TRUE(grid.StepCurrentCell(kMovePageUp, 1, TRUE));
    grid.GetCurrentCell(row, column);
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(grid.TopRow(), 1u);
}

TEST(CurrentCellTest, MovingDownReachesRowsBlockByBlockAndTheLastCellReachesThemAll) {
    // 1200 rows that arrive in blocks of 500, so the row count grows from 500 to 1000 and then to
    // 1200.
    SourceGrid grid(1200, 3, 500);
    grid.SetViewSize(300, 200);
    ASSERT_TRUE(grid.StepCurrentCell(kMoveFirstRow, 1, TRUE));
    EXPECT_EQ(grid.CurrentRowCount(), 500u) << "the first cell needs only the first block";
    ASSERT_TRUE(grid.PlaceCurrentCell(500, 1));
    // Row 501 is the first one of the second block, so this single step has to fetch that block.
    ASSERT_TRUE(grid.StepCurrentCell(kMoveDown, 1, TRUE));
    EXPECT_EQ(grid.CurrentRowCount(), 1000u);
    ROWCOL row = 0;
    ROWCOL column = 0;
    grid.GetCurrentCell(row, column);
    EXPECT_EQ(row, 501u);

    ASSERT_TRUE(grid.StepCurrentCell(kMoveLastCell, 1, TRUE));
    EXPECT_EQ(grid.CurrentRowCount(), 1200u);
    grid.GetCurrentCell(row, column);
    EXPECT_EQ(row, 1200u);
    EXPECT_EQ(column, 3u);
    EXPECT_EQ(grid.LastVisibleRow(TRUE), 1200u) << "the last cell is scrolled into view";
}

TEST(CurrentCellTest, TheSearchForASelectableCellProbesStylesWithTheFlagRaisedOnlyMeanwhile) {
    SourceGrid grid(50, 3, 10);
    grid.SetViewSize(300, 200);
    grid.PlaceCurrentCell(1, 1);
    // Placing the cell may have composed styles already; these must not be judged with those of
    // the search.
    grid.composed.clear();
    ROWCOL row = 5;
    ROWCOL column = 2;
    // Row and column go in as the start and come out as the cell found. The start counts as well,
    // so (5,2) comes back unchanged.
    ASSERT_TRUE(grid.FindSelectableCell(kMoveDown, row, column));
    EXPECT_EQ(row, 5u);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(grid.composed.empty());
    for (const SourceGrid::Compose& compose : grid.composed) {
        EXPECT_TRUE(compose.probing);
    }
    EXPECT_FALSE(grid.IsProbingCells());
}

// Edited values: the control keeps the text until it is stored or dropped.
TEST(CurrentCellTest, TheEditedValueIsStoredWhenTheCellIsLeftAndDroppedByEscape) {
    CGXGridCore grid;
    FillPlainGrid(grid, 5, 3);
    ASSERT_TRUE(grid.PlaceCurrentCell(2, 2));
    // This changes the control's text and leaves the cell alone; the placement in the next step is
    // what stores it.
    grid.CurrentCellControl()->SetCurrentText("typed");
    ASSERT_TRUE(grid.PlaceCurrentCell(3, 2));
    EXPECT_EQ(grid.CellText(2, 2), "typed");

    grid.CurrentCellControl()->SetCurrentText("dropped");
    MSG escape;
    escape.message = WM_KEYDOWN;
    escape.virtualKey = VK_ESCAPE;
    EXPECT_TRUE(grid.GridKeyMessage(escape)) << "Escape drops the edit and is taken";
    EXPECT_EQ(grid.CurrentCellControl()->GetCurrentText(), "3,2");
    EXPECT_TRUE(grid.GridKeyMessage(escape)) << "with nothing to drop it takes back a change";
    // The second Escape undid the store made on leaving (2,2), which was the last change recorded.
    EXPECT_EQ(grid.CellText(2, 2), "2,2");
    EXPECT_FALSE(grid.GridKeyMessage(escape)) << "with nothing to take back it goes on";

    CGXStyle readOnly;
    readOnly.SetReadOnly(TRUE);
    grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &readOnly, kStyleOverride);
    grid.CurrentCellControl()->SetCurrentText("refused");
    // The store comes before the move, and the read-only style refuses it, so the move to row 4
    // fails too.
    EXPECT_FALSE(grid.PlaceCurrentCell(4, 2)) << "a value the cell refuses keeps the cell current";
    EXPECT_TRUE(grid.IsCurrentCell(3, 2));
    EXPECT_EQ(grid.CellText(3, 2), "3,2");
}

}  // namespace
