/*
 * Tests searching and replacing on small grids and on one whose rows arrive in blocks. FindNext
 * moves the current cell to each match, so repeated calls walk through the grid until one fails
 * and beeps. ReplaceAll works down from a given row and gathers its changes into one undo step.
 * While it runs it reports to a progress display at row intervals, and it asks there whether to
 * stop. The interval is a setting of the grid kit outside any one grid, so tests that change it
 * put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXProgressDisplay.h"
#include "platform/grid/GridKit.h"
#include "tests/grid/GridTestSupport.h"

namespace {

using Cell = std::pair<ROWCOL, ROWCOL>;

// A progress display that keeps what it was told and asks to stop at the check it is told to.
class ScriptedProgress : public CGXProgressDisplay {
  public:
    void BeginProgress(const CString& caption) override { captions.push_back(caption); }
    void ReportProgress(int percent) override { percents.push_back(percent); }
    // The count goes up before the comparison, so the first check is number 1 and the default of 0
    // never asks to stop. The answer is TRUE at that one check alone.
    BOOL AbortRequested() override { return ++checks == abortAtCheck; }
    void EndProgress() override { ++ends; }

    int abortAtCheck = 0;
    int checks = 0;
    int ends = 0;
    std::vector<CString> captions;
    std::vector<int> percents;
};

// Sets the kit's progress interval for one test.
class ProgressRows {
  public:
    // The settings are saved before the change and restored in the destructor, so a test that
    // returns early at a failed ASSERT does not pass its interval on to later ones.
    explicit ProgressRows(DWORD rows) : m_saved(GridKit::CurrentTimingSettings()) {
        GridKit::TimingSettings settings = m_saved;
        settings.progressRows = rows;
        GridKit::SetTimingSettings(settings);
    }
    ~ProgressRows() { GridKit::SetTimingSettings(m_saved); }

  private:
    GridKit::TimingSettings m_saved;
};

// The other options keep their defaults: any case, part of a cell, downwards and one column. Cases
// that need more set it on the result.
CGXFindReplace Request(const char* find, const char* replace = "") {
    CGXFindReplace request;
    request.findText = find;
    request.replaceText = replace;
    return request;
}

// Column 2 holds fruit, column 3 a few more.
void FillFruit(EditGrid& grid) {
    // One entry for each of the five rows, so the grid needs at least 5 rows and 3 columns. Cells
    // that are not set here keep their position as text, such as "2,3".
    const char* fruit[] = {"apple", "Banana", "cherry", "banana split", "apple"};
    for (ROWCOL row = 1; row <= 5; ++row) {
        grid.SetCellValue(row, 2, fruit[row - 1]);
    }
    grid.SetCellValue(1, 3, "banana");
    grid.SetCellValue(3, 3, "BANANA");
}

TEST(FindReplaceTest, FindNextGoesDownOrUpThroughTheColumnOrEveryColumnFromTheCurrentCell) {
    struct Case {
        const char* name;
        CGXFindReplace request;
        Cell start;
        // The matches in the order FindNext reaches them. From (1,2) a search of every column goes
        // on to (1,3) before row 2, and upwards from (4,2) it takes (3,3) before (2,2).
        std::vector<Cell> found;
    } cases[] = {
        {"down the column, any case", Request("banana"), {1, 2}, {{2, 2}, {4, 2}}},
        {"match case",
         [] {
             CGXFindReplace r = Request("banana");
             r.matchCase = TRUE;
             return r;
         }(),
         {1, 2},
         {{4, 2}}},
        {"whole cell",
         [] {
             CGXFindReplace r = Request("BANANA");
             r.wholeCell = TRUE;
             return r;
         }(),
         {1, 2},
         {{2, 2}}},
        {"every column, row by row",
         [] {
             CGXFindReplace r = Request("banana");
             r.allColumns = TRUE;
             return r;
         }(),
         {1, 2},
         {{1, 3}, {2, 2}, {3, 3}, {4, 2}}},
        {"up the column",
         [] {
             CGXFindReplace r = Request("an");
             r.searchUp = TRUE;
             return r;
         }(),
         {5, 2},
         {{4, 2}, {2, 2}}},
        {"up through every column",
         [] {
             CGXFindReplace r = Request("banana");
             r.searchUp = TRUE;
             r.allColumns = TRUE;
             return r;
         }(),
         {4, 2},
         {{3, 3}, {2, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        EditGrid grid(5, 3);
        FillFruit(grid);
        grid.PlaceCurrentCell(c.start.first, c.start.second);
        std::vector<Cell> found;
        // Each hit becomes the current cell and so the start of the next search; the loop ends
        // with the first search that finds nothing.
        while (grid.FindNext(c.request)) {
            ROWCOL row = 0;
            ROWCOL column = 0;
            grid.GetCurrentCell(row, column);
            found.emplace_back(row, column);
            // Ends the test if a search keeps finding cells, for instance by starting again at the
            // top; the loop would not end by itself.
            ASSERT_LE(found.size(), 10u) << c.name;
        }
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(grid.host.beeps, 1) << c.name << ": the end of the search beeps";
        // The failed search at the end must not move the current cell away from the last match.
        Cell last = c.found.empty() ? c.start : c.found.back();
        EXPECT_TRUE(grid.IsCurrentCell(last.first, last.second)) << c.name;
    }
}

TEST(FindReplaceTest, FindNextSeesTheTextBeingEditedInTheCurrentCell) {
    EditGrid grid(5, 3);
    FillFruit(grid);
    grid.PlaceCurrentCell(3, 2);
    grid.Type("kiwi");
    // The cell still stores "cherry", so the match comes from the editor's text and the stored
    // value no longer counts.
    EXPECT_TRUE(grid.CellMatchesSearch(3, 2, Request("kiwi")));
    EXPECT_FALSE(grid.CellMatchesSearch(3, 2, Request("cherry")));
    EXPECT_TRUE(grid.CellMatchesSearch(1, 2, Request("APPLE")));
}

TEST(FindReplaceTest, ReplaceAllWorksFromTheRowDownInOneUndoStepAndReturnsToTheCurrentCell) {
    struct Case {
        const char* name;
        CGXFindReplace request;
        ROWCOL fromRow;
        // Columns 2 and 3 after the call. Each match within a cell is replaced, so "Banana"
        // becomes "BANANa" when "an" turns into "AN", and "banana" in column 3 stays unless all
        // columns are asked for.
        std::vector<std::string> second;
        std::vector<std::string> third;
        int beeps;
    } cases[] = {
        {"the column from row 2",
         Request("an", "AN"),
         2,
         {"apple", "BANANa", "cherry", "bANANa split", "apple"},
         {"banana", "2,3", "BANANA", "4,3", "5,3"},
         0},
        {"every column from row 1",
         [] {
             CGXFindReplace r = Request("banana", "kiwi");
             r.allColumns = TRUE;
             return r;
         }(),
         1,
         {"apple", "kiwi", "cherry", "kiwi split", "apple"},
         {"kiwi", "2,3", "kiwi", "4,3", "5,3"},
         0},
        {"whole cells only",
         [] {
             CGXFindReplace r = Request("apple", "pear");
             r.wholeCell = TRUE;
             return r;
         }(),
         1,
         {"pear", "Banana", "cherry", "banana split", "pear"},
         {"banana", "2,3", "BANANA", "4,3", "5,3"},
         0},
        {"nothing to replace beeps",
         Request("plum", "x"),
         1,
         {"apple", "Banana", "cherry", "banana split", "apple"},
         {"banana", "2,3", "BANANA", "4,3", "5,3"},
         1},
    };
    for (const Case& c : cases) {
        EditGrid grid(5, 3);
        FillFruit(grid);
        // Filling in the fruit recorded steps of its own, which must not count as part of the
        // replacement.
        grid.EmptyUndoList();
        // Column 1 has no match in these cases, so finding the current cell here afterwards shows
        // that the replacements did not leave it elsewhere.
        grid.PlaceCurrentCell(3, 1);
        grid.ReplaceAll(c.request, c.fromRow, 2);
        for (ROWCOL row = 1; row <= 5; ++row) {
            EXPECT_EQ(grid.CellText(row, 2), c.second[row - 1]) << c.name << " row " << row;
            EXPECT_EQ(grid.CellText(row, 3), c.third[row - 1]) << c.name << " row " << row;
        }
        EXPECT_EQ(grid.host.beeps, c.beeps) << c.name;
        EXPECT_TRUE(grid.IsCurrentCell(3, 1)) << c.name;
        // No beep means that something was replaced, so a step must be there to take back.
        if (c.beeps == 0) {
            ASSERT_EQ(grid.UndoListSize(), 1u) << c.name;
            grid.UndoLastChange();
            EXPECT_EQ(grid.CellText(2, 2), "Banana") << c.name;
            EXPECT_EQ(grid.CellText(5, 2), "apple") << c.name;
            EXPECT_EQ(grid.CellText(1, 3), "banana") << c.name;
        }
    }
}

TEST(FindReplaceTest, ReplaceAllLeavesReadOnlyCellsAndTakesTheEditedValueOfTheCurrentCell) {
    EditGrid grid(5, 3);
    FillFruit(grid);
    CGXStyle readOnly;
    readOnly.SetReadOnly(TRUE);
    grid.ApplyStyleToRange(CGXRange(4, 2), &readOnly, kStyleOverride);
    grid.PlaceCurrentCell(3, 2);
    // Left unstored on purpose: the replacement must work on this text and not on the "cherry" in
    // the cell.
    grid.Type("banana bread");
    grid.ReplaceAll(Request("banana", "kiwi"), 1, 2);
    EXPECT_EQ(grid.CellText(2, 2), "kiwi");
    EXPECT_EQ(grid.CellText(3, 2), "kiwi bread");
    // It contains the search text, but its read-only style keeps it as it was while the rows
    // around it change.
    EXPECT_EQ(grid.CellText(4, 2), "banana split");
    EXPECT_FALSE(grid.Editor()->IsModified());
}

TEST(FindReplaceTest, AnAbortStopsReplaceAllAtTheProgressCheckWhereItIsSeen) {
    ProgressRows interval(10);
    EditGrid grid(200, 2);
    ScriptedProgress progress;
    // With a check every 10 rows the third comes after row 30, where the replacing stops.
    progress.abortAtCheck = 3;
    grid.SetProgressDisplay(&progress);
    grid.PlaceCurrentCell(1, 1);
    grid.ReplaceAll(Request(",1", ":one"), 1, 1);

    EXPECT_EQ(progress.captions, std::vector<CString>{"Replace All"});
    // 10, 20 and 30 of 200 rows make 5, 10 and 15 percent.
    EXPECT_EQ(progress.percents, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(progress.ends, 1);
    for (ROWCOL row = 1; row <= 200; ++row) {
        std::string number = std::to_string(row);
        // Row 30 is the last one replaced and row 31 the first left alone, so the replacements
        // made before the stop are kept.
        std::string expected = std::string(number).append(row <= 30 ? ":one" : ",1");
        ASSERT_EQ(grid.CellText(row, 1), expected) << "row " << row;
        ASSERT_EQ(grid.CellText(row, 2), std::string(number).append(",2")) << "row " << row;
    }
    EXPECT_EQ(grid.UndoListSize(), 1u) << "the rows done are one undo step";
    EXPECT_EQ(grid.host.beeps, 0);
}

TEST(FindReplaceTest, ReplaceAllFollowsRowsAsTheyAreReachedAndReportsAtMostTheWhole) {
    ProgressRows interval(100);
    // Cells read like "r1c1" and rows come in blocks of 500, so the total behind the percentage
    // grows during the run.
    SourceGrid grid(1200, 2, 500);
    ScriptedProgress progress;
    grid.SetProgressDisplay(&progress);
    grid.ReplaceAll(Request("c1", "C1"), 1, 1);
    EXPECT_EQ(grid.CurrentRowCount(), 1200u);
    EXPECT_EQ(grid.CellText(1, 1), "r1C1");
    EXPECT_EQ(grid.CellText(1200, 1), "r1200C1");
    EXPECT_EQ(grid.CellText(1200, 2), "r1200c2");
    // 100 of the 500 rows reached at the first check; every check counts the rows reached then.
    ASSERT_EQ(progress.percents.size(), 12u);
    EXPECT_EQ(progress.percents.front(), 20);
    // At row 500 the first block is done, so the report is 100 percent. By row 600 there are 1000
    // rows and it falls back to 60.
    EXPECT_EQ(progress.percents[4], 100);
    EXPECT_EQ(progress.percents[5], 60);
    EXPECT_EQ(progress.percents.back(), 100);
}

TEST(FindReplaceTest, AFailureInReplaceAllTakesEveryReplacementOfItBack) {
    struct FailingGrid : EditGrid {
        FailingGrid() : EditGrid(10, 2) {}
        BOOL StoreCellText(ROWCOL row, ROWCOL column, const CString& text, UINT flags,
                           int commandType) override {
            // Rows 1 to 5 have been replaced by the time this throws, so there is something to
            // take back.
            if (row == 6) {
                throw CNotSupportedException();
            }
            return EditGrid::StoreCellText(row, column, text, flags, commandType);
        }
    } grid;
    ScriptedProgress progress;
    grid.SetProgressDisplay(&progress);
    grid.EmptyUndoList();
    // The exception reaches the caller after the clean-up, which the checks below look for.
    EXPECT_THROW(grid.ReplaceAll(Request(",", ";"), 1, 1), CNotSupportedException);
    for (ROWCOL row = 1; row <= 10; ++row) {
        EXPECT_EQ(grid.CellText(row, 1), std::to_string(row).append(",1")) << row;
    }
    // The replacements taken back leave no undo step that a user could still reach.
    EXPECT_EQ(grid.UndoListSize(), 0u);
    // The progress display must be closed on the failing path too, and just once.
    EXPECT_EQ(progress.ends, 1);
    // A suspension left over from the failed run would keep the grid from being painted
    // afterwards.
    EXPECT_FALSE(grid.IsPaintingSuspended());
}

}  // namespace
