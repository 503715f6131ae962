#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "platform/grid/CGXProgressDisplay.h"
#include "platform/grid/CGXStylesMap.h"
#include "platform/grid/GridKit.h"
#include "tests/grid/GridTestSupport.h"
#include "tests/results/EditableSqliteGrid.h"
#include "tests/support/GeneratedLocale.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

using Rows = EditableSqliteGrid::Rows;

constexpr int kPencil = CGXBrowseGridArrowRowHeader::kPencil;
constexpr int kStar = CGXBrowseGridArrowRowHeader::kStar;
constexpr int kArrow = CGXBrowseGridArrowRowHeader::kArrow;

// Columns of the grid: 1 id, 2 n, 3 name.
const char* const kQuery = "SELECT id, n, name FROM t";
const char* const kStoredQuery = "SELECT id, n, name FROM t ORDER BY id";
const Rows kThreeRecords = {{"1", "10", "a"}, {"2", "20", "b"}, {"3", "30", "c"}};

class RecordEditingTest : public ::testing::Test {
  protected:
    EditableSqliteGrid Make(const std::vector<std::string>& statements) {
        return EditableSqliteGrid(statements, kQuery);
    }
    static std::vector<std::string> ThreeRecords(const char* nColumn = "n INTEGER") {
        return {std::string("CREATE TABLE t(id INTEGER PRIMARY KEY, ") + nColumn + ", name TEXT)",
                "INSERT INTO t VALUES (1, 10, 'a'), (2, 20, 'b'), (3, 30, 'c')"};
    }

    ScopedPrompts m_prompts;
};

// Which action from which state leads where, what is written and what the row headers show.
TEST_F(RecordEditingTest, TheRecordStateMachine) {
    struct Case {
        const char* name;
        std::function<void(EditableSqliteGrid&)> arrange;
        std::function<void(EditableSqliteGrid&)> act;
        int mode;
        Rows stored;
        ROWCOL currentRow;
        // Row header marks of rows 2 to 5.
        std::vector<int> marks;
        const char* warning;
    };
    auto none = [](EditableSqliteGrid&) {};
    auto typeName = [](EditableSqliteGrid& g) { g.Type(2, 3, "x"); };
    auto typeNew = [](EditableSqliteGrid& g) { g.Type(4, 3, "new"); };
    auto typeBadNumber = [](EditableSqliteGrid& g) {
        g.Type(2, 2, "abc");
        g.Key(VK_DOWN);
        g.grid.TakeWarningText();
    };
    const Rows nameWritten = {{"1", "10", "a"}, {"2", "20", "x"}, {"3", "30", "c"}};
    const Rows newWritten = {
        {"1", "10", "a"}, {"2", "20", "b"}, {"3", "30", "c"}, {"4", {}, "new"}};
    const Case cases[] = {
        {"browsing: typing into a record starts editing it",
         none,
         typeName,
         1,
         kThreeRecords,
         2,
         {kPencil, 0, kStar, 0},
         ""},
        {"editing: moving within the row writes nothing",
         typeName,
         [](EditableSqliteGrid& g) { g.Key(VK_LEFT); },
         1,
         kThreeRecords,
         2,
         {kPencil, 0, kStar, 0},
         ""},
        {"editing: moving to another row writes the record first",
         typeName,
         [](EditableSqliteGrid& g) { g.Key(VK_DOWN); },
         0,
         nameWritten,
         3,
         {0, kArrow, kStar, 0},
         ""},
        {"editing: Escape drops the typed value and the edit",
         typeName,
         [](EditableSqliteGrid& g) { g.Key(VK_ESCAPE); },
         0,
         kThreeRecords,
         2,
         {kArrow, 0, kStar, 0},
         ""},
        {"editing: a save asked for writes the record",
         typeName,
         [](EditableSqliteGrid& g) { EXPECT_TRUE(g.grid.SaveRecordChanges(nullptr)); },
         0,
         nameWritten,
         2,
         {kArrow, 0, kStar, 0},
         ""},
        {"browsing: typing on the append row starts a new record below the records",
         none,
         typeNew,
         2,
         kThreeRecords,
         4,
         {0, 0, kPencil, kStar},
         ""},
        {"adding: Escape with nothing to undo removes the new record's row",
         typeNew,
         [](EditableSqliteGrid& g) { g.Key(VK_ESCAPE); },
         0,
         kThreeRecords,
         4,
         {0, 0, kStar, 0},
         ""},
        {"adding: leaving the row writes the new record",
         typeNew,
         [](EditableSqliteGrid& g) { g.Key(VK_UP); },
         0,
         newWritten,
         3,
         {0, kArrow, 0, kStar},
         ""},
        {"editing: a save that fails keeps the current cell and the record",
         none,
         [](EditableSqliteGrid& g) {
             g.Type(2, 2, "abc");
             g.Key(VK_DOWN);
         },
         1,
         kThreeRecords,
         2,
         {kPencil, 0, kStar, 0},
         "'abc' is not a valid number!"},
        {"editing after a failed save: Escape discards the record",
         typeBadNumber,
         [](EditableSqliteGrid& g) { g.Key(VK_ESCAPE); },
         0,
         kThreeRecords,
         2,
         {kArrow, 0, kStar, 0},
         ""},
        {"editing a stored value: Escape takes the change back, which ends the edit",
         [](EditableSqliteGrid& g) {
             g.Type(2, 3, "x");
             g.grid.SyncCurrentCellEdit(TRUE);
         },
         [](EditableSqliteGrid& g) { g.Key(VK_ESCAPE); },
         0,
         kThreeRecords,
         2,
         {kArrow, 0, kStar, 0},
         ""},
        {"editing a stored value without undo: Escape discards the record",
         [](EditableSqliteGrid& g) {
             g.grid.EnableUndo(FALSE);
             g.Type(2, 3, "x");
             g.grid.SyncCurrentCellEdit(TRUE);
         },
         [](EditableSqliteGrid& g) { g.Key(VK_ESCAPE); },
         0,
         kThreeRecords,
         2,
         {kArrow, 0, kStar, 0},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableSqliteGrid g = Make(ThreeRecords());
        g.Open();
        ASSERT_TRUE(g.grid.RecordsEditable());
        ASSERT_TRUE(g.grid.PlaceCurrentCell(2, 3));
        c.arrange(g);
        c.act(g);
        EXPECT_EQ(g.Mode(), c.mode);
        EXPECT_EQ(g.Stored(kStoredQuery), c.stored);
        EXPECT_EQ(g.CurrentRow(), c.currentRow);
        std::vector<int> marks;
        for (ROWCOL row = 2; row <= 5; ++row) {
            marks.push_back(g.Mark(row));
        }
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(g.grid.TakeWarningText(), c.warning);
        // The grid shows what is stored, and the pending value where a record is pending.
        const std::vector<std::string> names = g.Column(3);
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            const bool pending = c.mode != 0 && i + 1 == g.CurrentRow();
            if (!pending) {
                EXPECT_EQ(names.at(i), c.stored[i][2].value_or("")) << "row " << i + 1;
            }
        }
    }
}

TEST_F(RecordEditingTest, ANewRecordTakesTheColumnDefaultsInTheFieldsItWasNotTyped) {
    EditableSqliteGrid g = Make(ThreeRecords());
    g.Open();
    CGXStyle seven;
    seven.SetValue("7");
    g.grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &seven, kStyleOverride);
    EXPECT_EQ(g.grid.CellText(4, 2), "7") << "the append row shows the default";
    EXPECT_EQ(g.grid.CellText(1, 2), "10") << "a record shows its own value";

    g.Type(4, 3, "new");
    g.Key(VK_UP);
    g.Type(1, 3, "changed");
    g.Key(VK_DOWN);
    EXPECT_EQ(g.Stored(kStoredQuery),
              (Rows{{"1", "10", "changed"}, {"2", "20", "b"}, {"3", "30", "c"}, {"4", "7", "new"}}))
        << "only a new record takes the defaults";
    EXPECT_EQ(g.Column(3), (std::vector<std::string>{"changed", "b", "c", "new"}));
}

// Typed values that the field does not take, or that the database refuses: the record stays
// pending with the reason shown, nothing is written, and Escape gives the stored record back.
TEST_F(RecordEditingTest, ValuesTheFieldOrTheDatabaseRefuses) {
    struct Case {
        const char* name;
        ROWCOL column;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"text in a number", 2, "abc", "'abc' is not a valid number!"},
        {"a number with text after it", 2, "12abc", "'12abc' is not a valid number!"},
        {"a number beyond the field", 2, "99999999999", "'99999999999' is out of range"},
        {"a bad date", 4, "not a date", "'not a date' is not a valid date!"},
        {"NULL into a NOT NULL column", 2, "", "NOT NULL constraint failed: t.n"},
        {"a duplicate key", 1, "3", "UNIQUE constraint failed: t.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableSqliteGrid g(
            {"CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER NOT NULL, name TEXT, d TIMESTAMP)",
             "INSERT INTO t VALUES (1, 10, 'a', NULL), (2, 20, 'b', NULL), (3, 30, 'c', NULL)"},
            "SELECT id, n, name, d FROM t");
        g.Open();
        const Rows before = g.Stored("SELECT id, n, name, d FROM t ORDER BY id");
        const std::string shown = g.grid.CellText(2, c.column);
        g.Type(2, c.column, c.text);
        EXPECT_FALSE(g.grid.StepCurrentCell(kMoveDown, 1, TRUE));
        EXPECT_EQ(g.CurrentRow(), 2u);
        EXPECT_EQ(g.Mode(), 1);
        const std::string warning = g.grid.TakeWarningText();
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        const CGXControl* editor = g.grid.CurrentCellControl();
        EXPECT_TRUE(editor->IsModified());
        EXPECT_EQ(editor->GetCurrentText(), c.text) << "the typed value stays to be mended";
        EXPECT_EQ(g.Stored("SELECT id, n, name, d FROM t ORDER BY id"), before);

        g.Key(VK_ESCAPE);
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.grid.CellText(2, c.column), shown);
        EXPECT_TRUE(g.grid.StepCurrentCell(kMoveDown, 1, TRUE));
        EXPECT_EQ(g.Stored("SELECT id, n, name, d FROM t ORDER BY id"), before);
    }
}

TEST_F(RecordEditingTest, AValueLongerThanTheFieldIsCutAsTypedAndStoredSo) {
    EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, name VARCHAR(5))",
                          "INSERT INTO t VALUES (1, 10, 'a')"},
                         kQuery);
    g.Open();
    g.Type(1, 3, "abcdefgh");
    g.Key(VK_DOWN);
    EXPECT_EQ(g.Mode(), 0);
    EXPECT_EQ(g.Stored(kStoredQuery), (Rows{{"1", "10", "abcde"}}));
    EXPECT_EQ(g.grid.CellText(1, 3), "abcde");
}

// A column wider than the 16 bits of a cell's length limit takes a typed value whole.
TEST_F(RecordEditingTest, AColumnWiderThanTheCellLimitKeepsATypedValueWhole) {
    const std::string typed(5000, 'x');
    for (const char* type : {"VARCHAR(65536)", "VARCHAR(65537)", "VARCHAR(70000)"}) {
        SCOPED_TRACE(type);
        EditableSqliteGrid g({std::string("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, "
                                          "name ")
                                  .append(type)
                                  .append(")"),
                              "INSERT INTO t VALUES (1, 10, 'a')"},
                             kQuery);
        g.Open();
        g.Type(1, 3, typed);
        g.Key(VK_DOWN);
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.Stored("SELECT length(name) FROM t"), (Rows{{"5000"}}));
    }
}

// A date cell shows the locale's whole text (28 characters for en_US's "%c", the time with its
// AM or PM); an edit of that text is stored whole, not cut to the column's display width.
TEST_F(RecordEditingTest, AnEditedDateKeepsItsWholeTextInALongLocale) {
    GeneratedLocale us("en_US", "UTF-8");
    ScopedLocaleCategory time(LC_TIME, us.Name());
    EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, at TIMESTAMP)",
                          "INSERT INTO t VALUES (1, 10, '2004-12-24 18:45:00')"},
                         "SELECT id, n, at FROM t");
    g.Open();
    const std::string shown = g.grid.CellText(1, 3);
    ASSERT_EQ(shown.rfind("Fri 24 Dec 2004 06:45:00 PM", 0), 0u) << shown;
    g.Type(1, 3, "Sat 25 Dec 2004 06:45:00 PM");
    g.Key(VK_DOWN);
    EXPECT_EQ(g.Mode(), 0);
    EXPECT_EQ(g.grid.WarningText(), "");
    EXPECT_EQ(g.Stored("SELECT substr(at, 1, 16) FROM t"), (Rows{{"2004-12-25 18:45"}}));
}

// Another connection changes the stored record between reading and writing. A field that the
// user did not touch is not written, so another user's change to it stays; a change to the field
// the user changed, or a deleted record, fails the write with a warning and the record stays
// pending with what the user typed, the database as the other user left it.
TEST_F(RecordEditingTest, ARecordChangedBySomeoneElseBeforeItIsWritten) {
    const char* const kChanged =
        "The record was changed or deleted by another user since it was read; nothing was changed.";
    struct Case {
        const char* name;
        const char* otherUser;
        Rows stored;
        int mode;
        const char* warning;
    };
    const Case cases[] = {
        {"another field changed",
         "UPDATE t SET n = 21 WHERE id = 2",
         {{"1", "10", "a"}, {"2", "21", "mine"}, {"3", "30", "c"}},
         0,
         ""},
        {"the same field changed",
         "UPDATE t SET n = 21, name = 'other' WHERE id = 2",
         {{"1", "10", "a"}, {"2", "21", "other"}, {"3", "30", "c"}},
         1,
         kChanged},
        {"deleted",
         "DELETE FROM t WHERE id = 2",
         {{"1", "10", "a"}, {"3", "30", "c"}},
         1,
         kChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableSqliteGrid g = Make(ThreeRecords());
        g.Open();
        SqlScript::Run(g.Connect(), {c.otherUser});
        g.Type(2, 3, "mine");
        g.Key(VK_DOWN);
        EXPECT_EQ(g.Mode(), c.mode);
        EXPECT_EQ(g.grid.WarningText(), c.warning);
        EXPECT_EQ(g.Stored(kStoredQuery), c.stored);
        if (c.mode != 0) {
            // The typed text waits in the cell's editor, on the record's row.
            EXPECT_EQ(g.CurrentRow(), 2u);
            EXPECT_EQ(g.grid.CurrentCellControl()->GetCurrentText(), "mine");
        } else {
            g.grid.RefetchRecords();
            EXPECT_EQ(g.Column(2)[1], "21");
            EXPECT_EQ(g.Column(3)[1], "mine");
        }
    }
}

}  // namespace

namespace {

// Five records whose names hold "x"; every update is logged.
std::vector<std::string> FiveNames() {
    return {"CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, name TEXT)",
            "INSERT INTO t VALUES (1, 1, 'x1'), (2, 2, 'x2'), (3, 3, 'x3'), (4, 4, 'x4'), "
            "(5, 5, 'x5')",
            "CREATE TABLE log(entry TEXT)",
            "CREATE TRIGGER logged AFTER UPDATE ON t BEGIN "
            "INSERT INTO log VALUES (new.name); END"};
}

TEST_F(RecordEditingTest, ReplaceAllWritesEachRecordInsideOneTransaction) {
    CGXFindReplace request;
    request.findText = "x";
    request.replaceText = "y";
    {
        SCOPED_TRACE("every record replaced");
        EditableSqliteGrid g = Make(FiveNames());
        g.Open();
        ASSERT_TRUE(g.grid.PlaceCurrentCell(2, 3));
        g.grid.ReplaceAll(request, 2, 3);
        EXPECT_EQ(g.Stored("SELECT entry FROM log ORDER BY rowid"),
                  (Rows{{"y2"}, {"y3"}, {"y4"}, {"y5"}}))
            << "from the current row down, each written as it was replaced";
        EXPECT_EQ(g.Column(3), (std::vector<std::string>{"x1", "y2", "y3", "y4", "y5"}));
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.CurrentRow(), 2u);
        EXPECT_EQ(g.CurrentColumn(), 3u);
        EXPECT_EQ(g.Param().m_nTransactionDepth, 0);
        EXPECT_FALSE(g.Param().m_bSaveEachChange);
        EXPECT_TRUE(g.Param().m_bAllowNewRecords);
        EXPECT_TRUE(m_prompts->messages.empty());

        // Replacing in the current cell alone writes its record at once.
        ASSERT_TRUE(g.grid.PlaceCurrentCell(1, 3));
        EXPECT_TRUE(g.grid.ReplaceOne(request, 1, 3));
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.Stored("SELECT name FROM t WHERE id = 1"), (Rows{{"y1"}}));
        EXPECT_FALSE(g.Param().m_bSavePending);
    }
    {
        SCOPED_TRACE("a record refused");
        EditableSqliteGrid g = Make(FiveNames());
        SqlScript::Run(g.Connect(), {"CREATE TRIGGER kept BEFORE UPDATE ON t WHEN new.id = 4 "
                                     "BEGIN SELECT RAISE(ABORT, 'record 4 stays'); END"});
        g.Open();
        ASSERT_TRUE(g.grid.PlaceCurrentCell(1, 3));
        g.grid.ReplaceAll(request, 1, 3);
        EXPECT_EQ(g.Stored("SELECT entry FROM log"), Rows{}) << "the records before, rolled back";
        EXPECT_EQ(g.Stored("SELECT name FROM t ORDER BY id"),
                  (Rows{{"x1"}, {"x2"}, {"x3"}, {"x4"}, {"x5"}}));
        ASSERT_EQ(m_prompts->messages.size(), 1u);
        EXPECT_NE(m_prompts->messages[0].text.find("record 4 stays"), std::string::npos);
        EXPECT_EQ(g.Column(3), (std::vector<std::string>{"x1", "x2", "x3", "x4", "x5"}));
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.Param().m_nTransactionDepth, 0);
        EXPECT_FALSE(g.Param().m_bSaveEachChange);
    }
}

}  // namespace

namespace {

// A progress display that asks for the abort once the grid's current record has reached a row.
class AbortAfterRow : public CGXProgressDisplay {
  public:
    AbortAfterRow(EditableSqliteGrid& grid, ROWCOL row) : m_grid(grid), m_row(row) {}
    void BeginProgress(const CString&) override { ++begun; }
    void ReportProgress(int percent) override { percents.push_back(percent); }
    BOOL AbortRequested() override {
        ++checks;
        if (m_grid.CurrentRow() >= m_row && rowAtAbort == kNoRowCol) {
            rowAtAbort = m_grid.CurrentRow();
        }
        return rowAtAbort != kNoRowCol ? TRUE : FALSE;
    }
    void EndProgress() override { ++ended; }

    int begun = 0;
    int ended = 0;
    int checks = 0;
    std::vector<int> percents;
    ROWCOL rowAtAbort = kNoRowCol;

  private:
    EditableSqliteGrid& m_grid;
    ROWCOL m_row;
};

TEST_F(RecordEditingTest, ReplaceAllOverManyRecordsShowsItsProgressAndStopsAtTheNextCheck) {
    constexpr int kRecords = 100000;
    EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, name TEXT)",
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < " +
                              std::to_string(kRecords) + ") INSERT INTO t SELECT i, i, 'x' FROM n"},
                         kQuery);
    g.Open();
    const DWORD interval = GridKit::CurrentTimingSettings().progressRows;
    constexpr ROWCOL kAbortAfter = 10017;
    AbortAfterRow display(g, kAbortAfter);
    g.grid.SetProgressDisplay(&display);
    ASSERT_TRUE(g.grid.PlaceCurrentCell(1, 3));
    CGXFindReplace request;
    request.findText = "x";
    request.replaceText = "y";
    g.grid.ReplaceAll(request, 1, 3);

    // The walk stops at the first check after the row asked for; every record before it is
    // written, none after.
    const ROWCOL lastWritten = (kAbortAfter + interval - 1) / interval * interval;
    EXPECT_EQ(display.rowAtAbort, lastWritten);
    EXPECT_EQ(g.Stored("SELECT min(id), max(id), count(*) FROM t WHERE name = 'y'"),
              (Rows{{"1", std::to_string(lastWritten), std::to_string(lastWritten)}}));
    EXPECT_EQ(g.Stored("SELECT count(*) FROM t WHERE name = 'x'"),
              (Rows{{std::to_string(kRecords - lastWritten)}}));
    EXPECT_EQ(display.checks, static_cast<int>(lastWritten / interval));
    EXPECT_EQ(display.begun, 1);
    EXPECT_EQ(display.ended, 1);
    // Of the rows known at each check: the share falls back as further blocks are reached.
    ASSERT_EQ(display.percents.size(), static_cast<std::size_t>(display.checks));
    EXPECT_GT(display.percents.back(), 0);
    EXPECT_LE(*std::max_element(display.percents.begin(), display.percents.end()), 100);
    EXPECT_EQ(g.Mode(), 0);
    EXPECT_EQ(g.grid.CellText(lastWritten, 3), "y");
    EXPECT_EQ(g.grid.CellText(lastWritten + 1, 3), "x");
    EXPECT_EQ(g.CurrentRow(), 1u) << "the current cell returns to where the walk began";
}

}  // namespace

namespace {

TEST_F(RecordEditingTest, TabEnterAndDeleteInTheCurrentCell) {
    struct Case {
        const char* name;
        ROWCOL row;
        ROWCOL column;
        int enterOption;
        UINT key;
        bool shift;
        ROWCOL toRow;
        ROWCOL toColumn;
        Rows stored;
    };
    const Rows cleared = {{"1", "10", "a"}, {"2", "20", {}}, {"3", "30", "c"}};
    const Case cases[] = {
        {"Tab steps right", 2, 1, 0, VK_TAB, false, 2, 2, kThreeRecords},
        {"Tab in the last column goes to the next row", 2, 3, 0, VK_TAB, false, 3, 1,
         kThreeRecords},
        {"Tab in the last cell goes to the first", 4, 3, 0, VK_TAB, false, 1, 1, kThreeRecords},
        {"Shift+Tab steps left", 2, 2, 0, VK_TAB, true, 2, 1, kThreeRecords},
        {"Shift+Tab in the first column goes to the row above", 2, 1, 0, VK_TAB, true, 1, 3,
         kThreeRecords},
        {"Shift+Tab in the first cell goes to the last", 1, 1, 0, VK_TAB, true, 4, 3,
         kThreeRecords},
        {"Enter with the option to go right is Tab", 2, 3, kMoveRight, VK_RETURN, false, 3, 1,
         kThreeRecords},
        {"Enter with the option to go down", 2, 3, kMoveDown, VK_RETURN, false, 3, 3,
         kThreeRecords},
        {"Delete clears the cell and writes the record", 2, 3, 0, VK_DELETE, false, 2, 3, cleared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableSqliteGrid g = Make(ThreeRecords());
        g.Open();
        g.grid.GetParam()->m_nEnterKeyAction = c.enterOption;
        ASSERT_TRUE(g.grid.PlaceCurrentCell(c.row, c.column));
        EXPECT_TRUE(g.Key(c.key, c.shift));
        EXPECT_EQ(g.CurrentRow(), c.toRow);
        EXPECT_EQ(g.CurrentColumn(), c.toColumn);
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.Stored(kStoredQuery), c.stored);
    }

    // Tab out of a changed record's last cell writes it before the next row is reached.
    EditableSqliteGrid g = Make(ThreeRecords());
    g.Open();
    g.Type(2, 3, "x");
    g.Key(VK_TAB);
    EXPECT_EQ(g.CurrentRow(), 3u);
    EXPECT_EQ(g.Stored(kStoredQuery), (Rows{{"1", "10", "a"}, {"2", "20", "x"}, {"3", "30", "c"}}));

    // With one column, Tab and Shift+Tab go down and up.
    EditableSqliteGrid single(ThreeRecords(), "SELECT name FROM t");
    single.Open();
    ASSERT_TRUE(single.grid.PlaceCurrentCell(2, 1));
    single.Key(VK_TAB);
    EXPECT_EQ(single.CurrentRow(), 3u);
    single.Key(VK_TAB, true);
    single.Key(VK_TAB, true);
    EXPECT_EQ(single.CurrentRow(), 1u);
}

// A paste over many records writes them all in one transaction; one record that cannot be written
// takes every one of them back.
TEST_F(RecordEditingTest, PastingTenThousandLinesWritesThemAllOrNone) {
    constexpr int kLines = 10000;
    EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER NOT NULL, name TEXT)",
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < " +
                              std::to_string(kLines) + ") INSERT INTO t SELECT i, i, 'old' FROM n"},
                         kQuery);
    g.Open();
    CString text;
    for (int line = 1; line <= kLines; ++line) {
        text.append(std::to_string(line * 2)).append("\tnew").append(std::to_string(line));
        text.append("\r\n");
    }
    ASSERT_TRUE(g.grid.PasteTextIntoCells(text, CGXRange(1, 2)));
    EXPECT_EQ(g.Mode(), 0);
    EXPECT_EQ(g.Stored("SELECT count(*) FROM t WHERE n = 2 * id AND name = 'new' || id"),
              (Rows{{std::to_string(kLines)}}));
    EXPECT_EQ(g.grid.CellText(kLines, 3), "new" + std::to_string(kLines));
    EXPECT_EQ(g.grid.TakeWarningText(), "");

    // The same lines again, one of them without its number.
    const std::string bad = "\r\n" + std::to_string(2000 * 2) + "\t";
    text.replace(text.find(bad), bad.size(), "\r\n\t");
    SqlScript::Run(g.Connect(), {"UPDATE t SET name = 'old'"});
    g.grid.RefetchRecords();
    EXPECT_FALSE(g.grid.PasteTextIntoCells(text, CGXRange(1, 2)));
    const std::string warning = g.grid.TakeWarningText();
    EXPECT_NE(warning.find("NOT NULL constraint failed"), std::string::npos) << warning;
    EXPECT_EQ(g.Stored("SELECT count(*) FROM t WHERE name = 'old'"),
              (Rows{{std::to_string(kLines)}}));
    EXPECT_EQ(g.Mode(), 0);
    EXPECT_EQ(g.grid.CellText(1, 3), "old");
    EXPECT_EQ(g.grid.CellText(2001, 2), "4002");
}

TEST_F(RecordEditingTest, ClearingABlockWritesEveryRowOrNone) {
    EditableSqliteGrid g = Make(ThreeRecords("n INTEGER NOT NULL"));
    g.Open();
    g.grid.SelectRange(CGXRange(1, 3, 3, 3));
    EXPECT_TRUE(g.Key(VK_DELETE));
    EXPECT_EQ(g.Stored(kStoredQuery), (Rows{{"1", "10", {}}, {"2", "20", {}}, {"3", "30", {}}}));
    EXPECT_EQ(g.Column(3), (std::vector<std::string>{"", "", ""}));

    g.grid.SelectRange(CGXRange(1, 2, 3, 3));
    EXPECT_TRUE(g.Key(VK_DELETE));
    EXPECT_NE(g.grid.TakeWarningText().find("NOT NULL constraint failed"), std::string::npos);
    EXPECT_EQ(g.Stored(kStoredQuery), (Rows{{"1", "10", {}}, {"2", "20", {}}, {"3", "30", {}}}));
    EXPECT_EQ(g.Column(2), (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(g.Mode(), 0);
}

}  // namespace

namespace {

// Cut works on the current cell only; paste goes into the current cell's editor, or, with range
// pasting, over the cells from the current one on, writing the records it fills.
TEST_F(RecordEditingTest, CutAndPasteThroughTheClipboard) {
    RecordingHost host;
    EditableSqliteGrid g = Make(ThreeRecords());
    g.Open();
    g.grid.SetHost(&host);

    g.grid.SelectRange(CGXRange(1, 2, 2, 3));
    EXPECT_FALSE(g.grid.CanCutToClipboard()) << "a block is no current cell";
    g.grid.ClearSelection();
    ASSERT_TRUE(g.grid.PlaceCurrentCell(1, 3));
    ASSERT_TRUE(g.grid.CanCutToClipboard());
    EXPECT_TRUE(g.Key(VK_DELETE, true)) << "Shift+Delete cuts";
    EXPECT_EQ(host.clipboard, "a");
    EXPECT_EQ(g.Mode(), 1);

    ASSERT_TRUE(g.grid.PlaceCurrentCell(2, 3));
    EXPECT_EQ(g.Stored("SELECT name FROM t WHERE id = 1"), (Rows{{{}}})) << "the cut is written";
    ASSERT_TRUE(g.grid.CanPasteFromClipboard());
    EXPECT_TRUE(g.grid.PasteFromClipboard());
    EXPECT_EQ(g.grid.CurrentCellControl()->GetCurrentText(), "a");
    g.Key(VK_DOWN);
    EXPECT_EQ(g.Stored("SELECT name FROM t WHERE id = 2"), (Rows{{"a"}}));

    g.Param().m_bPasteRanges = TRUE;
    host.clipboard = "11\tp\n12\tq\n";
    ASSERT_TRUE(g.grid.PlaceCurrentCell(2, 2));
    ASSERT_TRUE(g.grid.CanPasteFromClipboard());
    EXPECT_TRUE(g.grid.PasteFromClipboard());
    EXPECT_EQ(g.Mode(), 0) << "the record left pending is written";
    EXPECT_EQ(g.Stored(kStoredQuery), (Rows{{"1", "10", {}}, {"2", "11", "p"}, {"3", "12", "q"}}));
    EXPECT_EQ(g.CurrentRow(), 2u);
    EXPECT_EQ(g.CurrentColumn(), 2u);

    g.grid.SetWholeGridReadOnly(TRUE);
    EXPECT_FALSE(g.grid.CanPasteFromClipboard());
    EXPECT_FALSE(g.grid.CanCutToClipboard());
}

TEST_F(RecordEditingTest, ANewRecordInTheViewsLastRowBringsTheFreshAppendRowIntoView) {
    EditableSqliteGrid g = Make(ThreeRecords());
    g.Open();
    // The column headers and four rows: the append row is the last row in view.
    g.grid.SetViewSize(600, g.grid.RowHeight(0) + 4 * g.grid.RowHeight(1));
    ASSERT_EQ(g.grid.LastVisibleRow(TRUE), 4u);
    const ROWCOL top = g.grid.TopRow();
    g.Type(4, 3, "new");
    EXPECT_EQ(g.Mode(), 2);
    EXPECT_EQ(g.grid.TopRow(), top + 1);
    EXPECT_EQ(g.grid.LastVisibleRow(TRUE), 5u);
    EXPECT_EQ(g.Mark(5), kStar);
}

}  // namespace
