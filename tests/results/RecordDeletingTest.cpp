#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/results/EditableSqliteGrid.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

using Rows = EditableSqliteGrid::Rows;

// Ten records t(id 1..10, name 'r1'..'r10'); every delete and update of t is logged in order.
std::vector<std::string> TenLoggedRecords() {
    return {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
            "INSERT INTO t SELECT i, 'r' || i FROM n",
            "CREATE TABLE log(entry TEXT)",
            "CREATE TRIGGER logged_delete AFTER DELETE ON t BEGIN "
            "INSERT INTO log VALUES ('delete ' || old.id); END",
            "CREATE TRIGGER logged_update AFTER UPDATE ON t BEGIN "
            "INSERT INTO log VALUES ('update ' || new.id); END"};
}

class RecordDeletingTest : public ::testing::Test {
  protected:
    static Rows Ids(std::vector<int> ids) {
        Rows rows;
        for (int id : ids) {
            rows.push_back({std::to_string(id)});
        }
        return rows;
    }
    static Rows Log(std::vector<std::string> entries) {
        Rows rows;
        for (const std::string& entry : entries) {
            rows.push_back({entry});
        }
        return rows;
    }
    // Selects whole rows as clicks on their row headers with Ctrl do, and presses Delete.
    static void DeleteRows(EditableSqliteGrid& g, std::vector<ROWCOL> rows) {
        for (ROWCOL row : rows) {
            g.grid.MousePressed(row, 0, row == rows.front() ? 0 : kKeyControl);
            g.grid.MouseReleased();
        }
        EXPECT_TRUE(g.Key(VK_DELETE));
    }
    static std::vector<std::string> Names(std::vector<int> ids) {
        std::vector<std::string> names;
        for (int id : ids) {
            // Appended: GCC 12 at -O3 misreads a literal + string as an overlapping copy.
            names.push_back(std::string(1, 'r').append(std::to_string(id)));
        }
        return names;
    }

    ScopedPrompts m_prompts;
};

TEST_F(RecordDeletingTest, TheSelectedRecordsGoTheLastFirstInsideOneTransaction) {
    EditableSqliteGrid g(TenLoggedRecords(), "SELECT id, name FROM t");
    g.Open();
    ASSERT_TRUE(g.grid.PlaceCurrentCell(9, 2));
    DeleteRows(g, {3, 7});
    EXPECT_EQ(g.Stored("SELECT id FROM t ORDER BY id"), Ids({1, 2, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(g.Stored("SELECT entry FROM log ORDER BY rowid"), Log({"delete 7", "delete 3"}));
    EXPECT_EQ(g.Column(2), Names({1, 2, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(g.CurrentRow(), 3u) << "the current cell goes to the first deleted row";
    EXPECT_TRUE(g.grid.SelectionRanges().IsEmpty());
    EXPECT_TRUE(m_prompts->messages.empty());

    // A delete that fails takes the others back and leaves every row as it was, saying why.
    SqlScript::Run(g.Connect(), {"DELETE FROM log",
                                 "CREATE TRIGGER kept BEFORE DELETE ON t WHEN old.id = 2 BEGIN "
                                 "SELECT RAISE(ABORT, 'record 2 stays'); END"});
    DeleteRows(g, {2, 6});
    EXPECT_EQ(g.Stored("SELECT id FROM t ORDER BY id"), Ids({1, 2, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(g.Stored("SELECT entry FROM log"), Rows{}) << "the first delete was rolled back";
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_NE(m_prompts->messages[0].text.find("record 2 stays"), std::string::npos)
        << m_prompts->messages[0].text;
    EXPECT_EQ(m_prompts->messages[0].style & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    EXPECT_EQ(g.Column(2), Names({1, 2, 4, 5, 6, 8, 9, 10}));
    const WORD deletedStyle = g.Param().m_wDeletedRowStyle;
    for (ROWCOL row = 1; row <= 8; ++row) {
        CGXStyle style;
        g.grid.LookupStyle(row, 2, style);
        EXPECT_NE(style.GetBaseStyle(), deletedStyle) << "row " << row << " shown as deleted";
    }
}

TEST_F(RecordDeletingTest, APendingRecordIsSavedFirstUnlessItIsAmongTheDeletedRows) {
    {
        SCOPED_TRACE("pending in another row");
        EditableSqliteGrid g(TenLoggedRecords(), "SELECT id, name FROM t");
        g.Open();
        g.Type(5, 2, "typed");
        DeleteRows(g, {3, 7});
        EXPECT_EQ(g.Stored("SELECT entry FROM log ORDER BY rowid"),
                  Log({"update 5", "delete 7", "delete 3"}));
        EXPECT_EQ(g.Stored("SELECT name FROM t WHERE id = 5"), (Rows{{"typed"}}));
        EXPECT_EQ(g.Mode(), 0);
    }
    {
        SCOPED_TRACE("pending in a deleted row");
        EditableSqliteGrid g(TenLoggedRecords(), "SELECT id, name FROM t");
        g.Open();
        g.Type(3, 2, "typed");
        g.grid.SyncCurrentCellEdit(TRUE);
        ASSERT_EQ(g.Mode(), 1);
        BOOL deleted = FALSE;
        g.grid.DeleteRecordRanges({3, 7}, {3, 7}, deleted);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(g.Stored("SELECT entry FROM log ORDER BY rowid"), Log({"delete 7", "delete 3"}));
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.Column(2), Names({1, 2, 4, 5, 6, 8, 9, 10}));
    }
}

TEST_F(RecordDeletingTest, NothingIsDeletedWithoutWholeRowsOrWithTheAppendRowSelected) {
    EditableSqliteGrid g(TenLoggedRecords(), "SELECT id, name FROM t");
    g.Open();
    ASSERT_EQ(g.grid.NewRecordRow(), 11u);
    // The rows up to the append row, dragged on their headers.
    g.grid.MousePressed(9, 0, 0);
    g.grid.MouseDragged(11, 0);
    g.grid.MouseReleased();
    EXPECT_TRUE(g.Key(VK_DELETE));
    // A block of cells.
    g.grid.MousePressed(2, 1, 0);
    g.grid.MouseDragged(4, 2);
    g.grid.MouseReleased();
    g.Key(VK_DELETE);
    EXPECT_EQ(g.Stored("SELECT count(*) FROM t"), (Rows{{"10"}}));
    EXPECT_EQ(g.Stored("SELECT entry FROM log WHERE entry LIKE 'delete%'"), Rows{});
    EXPECT_TRUE(m_prompts->messages.empty());
}

// Sorting orders the statement, taken as a subquery, by the columns' positions: a statement with
// an ORDER BY of its own sorts too, and a computed column sorts by its values.
TEST_F(RecordDeletingTest, SortingRequeriesByTheColumnsPositionsInTheirOrder) {
    EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER, b TEXT, "
                          "\"Order Date\" TEXT, \"we\"\"ird\" INTEGER)",
                          "INSERT INTO t VALUES (1, 2, 'x', '2003-05-02', 3), "
                          "(2, 1, 'y', '2003-05-01', 1), (3, 2, 'z', '2003-05-03', 2), "
                          "(4, 1, 'w', '2003-04-30', 4)"},
                         "SELECT id, a, b, \"Order Date\", \"we\"\"ird\", upper(b) FROM t "
                         "ORDER BY id;");
    g.Open();
    struct Case {
        std::vector<CGXSortKey> keys;
        const char* sortText;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {{{2, 0}, {3, 1}}, "2, 3 DESC", {"2", "4", "3", "1"}},
        {{{4, 0}}, "4", {"4", "2", "1", "3"}},
        {{{5, 1}}, "5 DESC", {"4", "1", "3", "2"}},
        {{{6, 1}}, "6 DESC", {"3", "2", "1", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortText);
        g.grid.SortRowRange(CGXRange::Table(), c.keys);
        EXPECT_EQ(g.Recordset().m_strSort, c.sortText);
        EXPECT_EQ(g.Column(1), c.ids);
        EXPECT_EQ(g.CurrentRow(), 1u);
        EXPECT_EQ(g.Param().m_nSortColumn, c.keys.front().key);
        EXPECT_EQ(g.Param().m_bSortAscending, c.keys.front().order == 0);
    }
    EXPECT_TRUE(m_prompts->messages.empty());

    // A statement that cannot be sorted (SQLite takes no PRAGMA as a subquery): the sort is
    // refused with the reason, and the result stays open with its rows as they were.
    EditableSqliteGrid pragma({"CREATE TABLE p(x INTEGER, y TEXT)"}, "PRAGMA table_info(p)");
    pragma.Open();
    const std::vector<std::string> names = pragma.Column(2);
    ASSERT_EQ(names, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(pragma.grid.SortRowRange(CGXRange::Table(), {{2, 1}}));
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text.rfind("The rows cannot be sorted so.", 0), 0u);
    EXPECT_TRUE(pragma.Recordset().IsOpen());
    EXPECT_EQ(pragma.Recordset().m_strSort, "");
    EXPECT_EQ(pragma.Column(2), names);
}

}  // namespace
