/*
 * Drives copy, cut, paste and delete on small grids through key presses and direct calls, then
 * reads back the cell texts, the undo list and the text held by the test host. Cells start with
 * their own position as text, so "4,2" marks one that was left alone. The host's clipboard field
 * is both the source of a paste and the result of a copy, so a test sets it before the one and
 * reads it after the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/grid/GridTestSupport.h"

namespace {

// Rows count from 1, as row 0 is the header. The result has one entry for each current row, so
// comparing it with an expected list checks the row count as well as the texts.
std::vector<std::string> Column(CGXGridCore& grid, ROWCOL column) {
    std::vector<std::string> values;
    for (ROWCOL row = 1; row <= grid.CurrentRowCount(); ++row) {
        values.push_back(grid.CellText(row, column));
    }
    return values;
}

TEST(ClipboardTest, TextIsPastedFromTheTargetOnAndRowsAreAddedOnlyWhenAsked) {
    struct Case {
        const char* name;
        const char* text;
        BOOL addRows;
        // The whole of columns 2 and 3 after a paste at (4,2) into 5 rows. Three lines need rows 4
        // to 6, so "e" lands in row 6 when rows may be added and is dropped otherwise. A line with
        // a single cell leaves column 3 alone, and a closing line end adds no further row.
        std::vector<std::string> second;
        std::vector<std::string> third;
    } cases[] = {
        {"lines beyond the last row are dropped",
         "a\tb\nc\td\ne\tf\n",
         FALSE,
         {"1,2", "2,2", "3,2", "a", "c"},
         {"1,3", "2,3", "3,3", "b", "d"}},
        {"the rows they need are added",
         "a\tb\nc\td\ne\tf\n",
         TRUE,
         {"1,2", "2,2", "3,2", "a", "c", "e"},
         {"1,3", "2,3", "3,3", "b", "d", "f"}},
        {"line ends with carriage returns and cells beyond the last column",
         "a\tb\tlost\r\nc\r\n",
         TRUE,
         {"1,2", "2,2", "3,2", "a", "c"},
         {"1,3", "2,3", "3,3", "b", "5,3"}},
        {"an empty cell empties the cell",
         "\tb\n",
         FALSE,
         {"1,2", "2,2", "3,2", "", "5,2"},
         {"1,3", "2,3", "3,3", "b", "5,3"}},
    };
    for (const Case& c : cases) {
        EditGrid grid(5, 3);
        grid.SetPasteAddsRows(c.addRows);
        grid.PlaceCurrentCell(4, 2);
        grid.host.clipboard = c.text;
        // Counted from here so that the set-up does not enter into the repaints of the paste.
        int invalidations = grid.host.invalidations;
        ASSERT_TRUE(grid.Press('V', kWithControl)) << c.name;
        EXPECT_EQ(Column(grid, 2), c.second) << c.name;
        EXPECT_EQ(Column(grid, 3), c.third) << c.name;
        EXPECT_LE(grid.host.invalidations - invalidations, 3) << c.name << ": painted once";

        ASSERT_TRUE(grid.UndoLastChange()) << c.name << ": one step takes the paste back";
        // The undo has to take out an added sixth row as well as bring back the overwritten texts.
        EXPECT_EQ(grid.CurrentRowCount(), 5u) << c.name;
        EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"1,2", "2,2", "3,2", "4,2", "5,2"}))
            << c.name;
        EXPECT_EQ(grid.CellText(4, 3), "4,3") << c.name;
    }
}

TEST(ClipboardTest, ATenThousandLinePasteAddsItsRowsAndIsOneUndoStep) {
    EditGrid grid(2, 2);
    grid.SetPasteAddsRows(TRUE);
    CString text;
    for (int i = 1; i <= 10'000; ++i) {
        text.append("v").append(std::to_string(i)).append("\t").append(std::to_string(i));
        text.append("\r\n");
    }
    grid.host.clipboard = text;
    // A paste from row 1 uses the 2 rows there are, so 9,998 more must be added to reach 10,000.
    grid.PlaceCurrentCell(1, 1);
    ASSERT_TRUE(grid.CanPasteFromClipboard());
    ASSERT_TRUE(grid.PasteFromClipboard());
    EXPECT_EQ(grid.CurrentRowCount(), 10'000u);
    EXPECT_EQ(grid.CellText(1, 1), "v1");
    EXPECT_EQ(grid.CellText(5'000, 2), "5000");
    EXPECT_EQ(grid.CellText(10'000, 1), "v10000");
    EXPECT_EQ(grid.UndoListSize(), 1u);
    ASSERT_TRUE(grid.UndoLastChange());
    EXPECT_EQ(grid.CurrentRowCount(), 2u);
    EXPECT_EQ(grid.CellText(1, 1), "1,1");
    EXPECT_EQ(grid.CellText(2, 2), "2,2");
}

TEST(ClipboardTest, CutAndCopyTakeTheEditorsSelectionTheCurrentCellOrTheSelectedCells) {
    // The editor's selection, or its whole text when nothing is selected.
    EditGrid grid(5, 3);
    grid.PlaceCurrentCell(2, 2);
    grid.Press(VK_F2);
    // F2 leaves the caret behind "2,2", so two steps to the left with Shift select ",2".
    grid.Press(VK_LEFT, kWithShift);
    grid.Press(VK_LEFT, kWithShift);
    EXPECT_TRUE(grid.Press('C', kWithControl));
    EXPECT_EQ(grid.host.clipboard, ",2");
    EXPECT_TRUE(grid.Press('X', kWithControl));
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "2");
    EXPECT_TRUE(grid.Press(VK_INSERT, kWithShift)) << "Shift+Insert pastes at the caret";
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "2,2");
    grid.host.clipboard = "first line\nsecond line";
    grid.Press('V', kWithControl);
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "2,2first line") << "an editor takes one line";
    EXPECT_EQ(grid.CellText(2, 2), "2,2") << "nothing stored until the editor ends";
    // Escape ends the editor, so the next key acts on the cell and its stored "2,2".
    grid.Press(VK_ESCAPE);

    // Shift+Delete on a cell that is not being edited cuts its value into an editor.
    grid.Press(VK_DELETE, kWithShift);
    EXPECT_EQ(grid.host.clipboard, "2,2");
    EXPECT_TRUE(grid.Editor()->IsActive());
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "");
    grid.Press(VK_RETURN);
    EXPECT_EQ(grid.CellText(2, 2), "");

    // A single value pasted on a cell is stored at once.
    grid.host.clipboard = "one";
    grid.Press('V', kWithControl);
    EXPECT_EQ(grid.CellText(2, 2), "one");
    EXPECT_FALSE(grid.Editor()->IsModified());

    // Selected cells are copied and cleared; a read-only one keeps its value.
    CGXStyle readOnly;
    readOnly.SetReadOnly(TRUE);
    grid.ApplyStyleToRange(CGXRange(4, 3), &readOnly, kStyleOverride);
    grid.SelectRange(CGXRange(3, 2, 4, 3));
    ASSERT_TRUE(grid.CanCutToClipboard());
    EXPECT_TRUE(grid.Press('X', kWithControl));
    // Tabs part the cells and line feeds the rows, with none after the last row. The read-only
    // "4,3" is copied too, although the cut cannot clear it.
    EXPECT_EQ(grid.host.clipboard, "3,2\t3,3\n4,2\t4,3");
    EXPECT_EQ(grid.CellText(3, 2), "");
    EXPECT_EQ(grid.CellText(3, 3), "");
    EXPECT_EQ(grid.CellText(4, 2), "");
    EXPECT_EQ(grid.CellText(4, 3), "4,3");
    ASSERT_TRUE(grid.UndoLastChange());
    EXPECT_EQ(grid.CellText(3, 2), "3,2");
    EXPECT_EQ(grid.CellText(4, 2), "4,2");
}

TEST(ClipboardTest, DeleteClearsTheSelectedCellsThatCanTakeItInOneStep) {
    EditGrid grid(5, 3);
    CGXStyle readOnly;
    readOnly.SetReadOnly(TRUE);
    grid.ApplyStyleToRange(CGXRange::Columns(3, 3), &readOnly, kStyleOverride);
    // Applying the style is an undo step of its own and would spoil the count at the end.
    grid.EmptyUndoList();
    grid.PlaceCurrentCell(1, 1);
    // The current cell (1,1) lies outside the selected rows, and Delete goes by the selection.
    grid.SelectRange(CGXRange::Rows(2, 3));
    int invalidations = grid.host.invalidations;
    EXPECT_TRUE(grid.Press(VK_DELETE));
    EXPECT_LE(grid.host.invalidations - invalidations, 3);
    for (ROWCOL row : {2u, 3u}) {
        EXPECT_EQ(grid.CellText(row, 1), "");
        EXPECT_EQ(grid.CellText(row, 2), "");
        EXPECT_EQ(grid.CellText(row, 3), std::to_string(row).append(",3"));
    }
    EXPECT_EQ(grid.CellText(4, 1), "4,1");
    EXPECT_EQ(grid.UndoListSize(), 1u);
}

}  // namespace
