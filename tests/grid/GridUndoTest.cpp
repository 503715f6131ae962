/*
 * Checks that grid changes can be taken back and done again, and that sorting orders rows as
 * asked. The tests drive a bare CGXGridCore filled by FillPlainGrid, whose cells read
 * "row,column", so the text found in a cell names the place it came from. The undo tests follow
 * the sizes of the undo and redo lists along with cell texts, covering groups, removed rows, moves
 * and a change that fails halfway. The sort tests rely on rows of equal key keeping their earlier
 * order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/CNotSupportedException.h"
#include "tests/grid/GridTestSupport.h"

namespace {

TEST(UndoTest, AGroupIsTakenBackAndDoneAgainAsOneStep) {
    CGXGridCore grid;
    FillPlainGrid(grid, 5, 3);
    grid.BeginUndoGroup("Paste");
    grid.SetCellValue(1, 1, "a");
    // The inner group becomes part of "Paste", and its EndUndoGroup does not finish the step. The
    // outer one does, so the list holds two steps: the whole group and the later "c".
    grid.BeginUndoGroup("inner");
    grid.SetCellValue(2, 2, "b");
    grid.AssignColumnWidths(3, 3, 99);
    grid.EndUndoGroup();
    grid.EndUndoGroup();
    grid.SetCellValue(3, 3, "c");
    ASSERT_EQ(grid.UndoListSize(), 2u);

    // Steps come back newest first, so this one restores cell (3, 3) and leaves the group's
    // changes standing.
    ASSERT_TRUE(grid.UndoLastChange());
    EXPECT_EQ(grid.CellText(3, 3), "3,3");
    EXPECT_EQ(grid.CellText(1, 1), "a");
    ASSERT_TRUE(grid.UndoLastChange());
    EXPECT_EQ(grid.CellText(1, 1), "1,1");
    EXPECT_EQ(grid.CellText(2, 2), "2,2");
    EXPECT_NE(grid.ColumnWidth(3), 99);
    // With the undo list empty the call answers FALSE, and both steps wait in the redo list.
    EXPECT_FALSE(grid.UndoLastChange());
    EXPECT_EQ(grid.RedoListSize(), 2u);

    // Redo runs in the original order: the group returns first, with its column width, while "c"
    // is still undone.
    ASSERT_TRUE(grid.RedoLastChange());
    EXPECT_EQ(grid.CellText(1, 1), "a");
    EXPECT_EQ(grid.CellText(2, 2), "b");
    EXPECT_EQ(grid.ColumnWidth(3), 99);
    EXPECT_EQ(grid.CellText(3, 3), "3,3");

    grid.SetCellValue(4, 1, "new");
    EXPECT_EQ(grid.RedoListSize(), 0u) << "a new change ends the redo list";
}

TEST(UndoTest, RollingBackAGroupPutsEverythingBackAndRecordsNothing) {
    CGXGridCore grid;
    FillPlainGrid(grid, 5, 3);
    grid.BeginUndoGroup("Replace All");
    grid.SetCellValue(1, 1, "x");
    grid.SetCellValue(1, 2, "y");
    grid.RollbackUndoGroup();
    EXPECT_EQ(grid.CellText(1, 1), "1,1");
    EXPECT_EQ(grid.CellText(1, 2), "1,2");
    EXPECT_EQ(grid.UndoListSize(), 0u);
    EXPECT_EQ(grid.RedoListSize(), 0u);
    // This end has no group left to match. It must neither fail nor add an empty step to the list.
    grid.EndUndoGroup();
    EXPECT_EQ(grid.UndoListSize(), 0u) << "the rolled-back group is closed already";
}

TEST(UndoTest, RemovedRowsComeBackWithWhatTheUndoOptionsKept) {
    // The options decide how much of a removed row is kept. Without kUndoRemoveCells the row
    // returns empty, and without kUndoRemoveSizes it returns at height 19 instead of 33.
    struct Case {
        const char* name;
        int options;
        const char* cell;
        int height;
    } cases[] = {
        {"cells and sizes", kUndoRemoveCells | kUndoRemoveSizes, "3,2", 33},
        {"sizes only", kUndoRemoveSizes, "", 33},
        {"nothing", 0, "", 19},
    };
    for (const Case& c : cases) {
        CGXGridCore grid;
        FillPlainGrid(grid, 6, 2);
        // Row 3 gets a height of its own so that its return can be told from that of a fresh row.
        // A single undo below reverses the removal and not this change.
        grid.AssignRowHeights(3, 3, 33);
        grid.GetParam()->m_nRemoveRowsUndo = c.options;
        ASSERT_TRUE(grid.DeleteGridRows(2, 3));
        EXPECT_EQ(grid.CurrentRowCount(), 4u) << c.name;
        // Rows 2 and 3 are gone, so the old row 4 has moved up to row 2.
        EXPECT_EQ(grid.CellText(2, 2), "4,2") << c.name;
        ASSERT_TRUE(grid.UndoLastChange()) << c.name;
        EXPECT_EQ(grid.CurrentRowCount(), 6u) << c.name;
        EXPECT_EQ(grid.CellText(3, 2), c.cell) << c.name;
        EXPECT_EQ(grid.RowHeight(3), c.height) << c.name;
        // The rows below must move down again to make room, not be overwritten by the returning
        // ones.
        EXPECT_EQ(grid.CellText(4, 2), "4,2") << c.name;
        ASSERT_TRUE(grid.RedoLastChange()) << c.name;
        EXPECT_EQ(grid.CurrentRowCount(), 4u) << c.name;
    }
}

TEST(UndoTest, MovesAndSortsAreTakenBackAndSuspendedRecordingKeepsNothing) {
    CGXGridCore grid;
    FillPlainGrid(grid, 5, 2);
    // Rows 1 and 2 land in front of row 5, so the order becomes 3, 4, 1, 2, 5.
    ASSERT_TRUE(grid.MoveRows(1, 2, 5));
    EXPECT_EQ(grid.CellText(1, 1), "3,1");
    EXPECT_EQ(grid.CellText(3, 1), "1,1");
    ASSERT_TRUE(grid.UndoLastChange());
    for (ROWCOL row = 1; row <= 5; ++row) {
        EXPECT_EQ(grid.CellText(row, 1), std::to_string(row).append(",1"));
    }

    // The key sorts column 1 with order 1, descending, so the row that began as row 5 comes first.
    ASSERT_TRUE(grid.SortRowRange(CGXRange::Table(), {CGXSortKey{1, 1}}));
    EXPECT_EQ(grid.CellText(1, 1), "5,1");
    ASSERT_TRUE(grid.UndoLastChange());
    EXPECT_EQ(grid.CellText(1, 1), "1,1");
    EXPECT_EQ(grid.CellText(5, 2), "5,2");

    grid.EmptyUndoList();
    // The returned state is handed back after the changes. Both a cell change and a row removal
    // are made in between, and neither may reach the undo list.
    BOOL previous = grid.SuspendUndoRecording(TRUE);
    grid.SetCellValue(1, 1, "unrecorded");
    grid.DeleteGridRows(5, 5);
    grid.SuspendUndoRecording(previous);
    EXPECT_EQ(grid.UndoListSize(), 0u);
}

TEST(UndoTest, AChangeOfManyCellsThatThrowsTakesItsCellsBackAndLeavesUndoWorking) {
    // A layer whose store refuses one cell with an exception, as a database layer does.
    struct ThrowingGrid : CGXGridCore {
        BOOL StoreCellText(ROWCOL row, ROWCOL column, const CString& text, UINT flags,
                           int commandType) override {
            // Cell (2, 2) is the last of the top left two by two block, so cells ahead of it have
            // been changed when the exception comes.
            if (row == 2 && column == 2) {
                throw CNotSupportedException();
            }
            return CGXGridCore::StoreCellText(row, column, text, flags, commandType);
        }
    };
    struct Case {
        const char* name;
        std::function<void(CGXGridCore&)> change;
    } cases[] = {
        {"clearing",
         [](CGXGridCore& g) {
             // Clearing covers rows 1 to 2 and columns 1 to 2, ending on the cell that refuses.
             CGXRangeList ranges;
             ranges.Add(CGXRange(1, 1, 2, 2));
             g.ClearCellRanges(ranges, FALSE);
         }},
        {"pasting", [](CGXGridCore& g) { g.PasteTextIntoCells("a\tb\nc\td", CGXRange(1, 1)); }},
        {"replacing all",
         [](CGXGridCore& g) {
             CGXFindReplace request{",", ";"};
             // Without all columns the search would stay in column 1 and not meet the refusing
             // cell.
             request.allColumns = TRUE;
             g.ReplaceAll(request, 1, 1);
         }},
    };
    for (const Case& c : cases) {
        ThrowingGrid grid;
        FillPlainGrid(grid, 3, 2);
        // An ordinary step made beforehand, which must survive the failed change and still be
        // undoable.
        grid.SetCellValue(3, 1, "kept");
        EXPECT_THROW(c.change(grid), CNotSupportedException) << c.name;
        EXPECT_EQ(grid.CellText(1, 1), "1,1") << c.name << ": the cells done before are back";
        EXPECT_EQ(grid.CellText(1, 2), "1,2") << c.name;
        ASSERT_TRUE(grid.CanUndo()) << c.name << ": no undo group is left open";
        // The step undone here is "kept", which shows that the failed change left no step of its
        // own on top of it.
        ASSERT_TRUE(grid.UndoLastChange()) << c.name;
        EXPECT_EQ(grid.CellText(3, 1), "3,1") << c.name;
        grid.SetCellValue(1, 1, "after");
        EXPECT_EQ(grid.UndoListSize(), 1u) << c.name << ": later changes are undone on their own";
    }
}

TEST(SortTest, RowsSortByTheirKeysNumbersAsNumbersAndEqualKeysKeepTheirOrder) {
    CGXGridCore grid;
    FillPlainGrid(grid, 5, 2);
    const char* names[] = {"b", "a", "b", "a", "c"};
    const char* amounts[] = {"10", "9", "100", "9", "1"};
    for (ROWCOL row = 1; row <= 5; ++row) {
        grid.SetCellValue(row, 1, names[row - 1]);
        grid.SetCellValue(row, 2, amounts[row - 1]);
    }
    // The number type makes column 2 compare by value: 9 comes before 10 and 100, whereas as text
    // "10" and "100" would come before "9".
    grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &CGXStyle().SetValueType(kValueNumber),
                           kStyleOverride);
    // The cases run on the same grid, so the second sorts the order left by the first. Its second
    // key is descending and breaks ties in the first: the two "b" rows come out as 100, then 10.
    struct OrderGrid {
        std::vector<CGXSortKey> keys;
        std::vector<std::string> firstColumn;
        std::vector<std::string> secondColumn;
    } cases[] = {
        {{{2, 0}}, {"c", "a", "a", "b", "b"}, {"1", "9", "9", "10", "100"}},
        {{{1, 0}, {2, 1}}, {"a", "a", "b", "b", "c"}, {"9", "9", "100", "10", "1"}},
    };
    for (const OrderGrid& c : cases) {
        ASSERT_TRUE(grid.SortRowRange(CGXRange::Table(), c.keys));
        for (ROWCOL row = 1; row <= 5; ++row) {
            EXPECT_EQ(grid.CellText(row, 1), c.firstColumn[row - 1]) << row;
            EXPECT_EQ(grid.CellText(row, 2), c.secondColumn[row - 1]) << row;
        }
        // The grid remembers the first key as its sort column and direction, even when several
        // keys were given.
        EXPECT_EQ(grid.GetParam()->m_nSortColumn, c.keys[0].key);
        EXPECT_EQ(grid.GetParam()->m_bSortAscending, c.keys[0].order == 0);
    }
}

// Equal keys in a run long enough that an unstable sort reorders them: the second column keeps
// each row's first place ("<row>,2"), which must stay ascending among rows of equal key.
TEST(SortTest, RowsOfEqualKeysKeepTheirOrderInALongRun) {
    constexpr ROWCOL kRows = 200;
    for (int order : {0, 1}) {
        SCOPED_TRACE(order == 0 ? "ascending" : "descending");
        CGXGridCore grid;
        FillPlainGrid(grid, kRows, 2);
        for (ROWCOL row = 1; row <= kRows; ++row) {
            // Since 7 leaves 1 when divided by 3, the keys run 1, 2, 0, 1, 2, 0 and so on. Each
            // key occurs 66 or 67 times, spread evenly over the rows.
            grid.SetCellValue(row, 1, std::to_string((row * 7) % 3));
        }
        ASSERT_TRUE(grid.SortRowRange(CGXRange::Table(), {CGXSortKey{1, order}}));
        // Starts just outside the keys 0 to 2, on the side the order comes from, so the first row
        // counts as a change of key.
        int lastKey = order == 0 ? -1 : 3;
        long lastPlace = 0;
        for (ROWCOL row = 1; row <= kRows; ++row) {
            const int key = std::stoi(grid.CellText(row, 1));
            const long place = std::stol(grid.CellText(row, 2));
            // A change of key must go in the sort direction, which also rules out a key returning
            // after its run has ended. Within a run the original row numbers must rise, for
            // descending order too.
            if (key != lastKey) {
                EXPECT_TRUE(order == 0 ? key > lastKey : key < lastKey) << "row " << row;
                lastKey = key;
            } else {
                EXPECT_GT(place, lastPlace) << "row " << row << " of key " << key;
            }
            lastPlace = place;
        }
    }
}

}  // namespace
