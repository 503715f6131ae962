#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/results/EditableSqliteGrid.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

using Rows = EditableSqliteGrid::Rows;

// Selects whole rows as clicks on their row headers with Ctrl do, and presses Delete.
void DeleteRows(EditableSqliteGrid& g, const std::vector<ROWCOL>& rows) {
    for (ROWCOL row : rows) {
        g.grid.MousePressed(row, 0, row == rows.front() ? 0 : kKeyControl);
        g.grid.MouseReleased();
    }
    g.Key(VK_DELETE);
}

const char* const kChanged =
    "The record was changed or deleted by another user since it was read; nothing was changed.";
const char* const kAmbiguous =
    "The record cannot be told apart from another record of the table; nothing was changed.";

// Each action on a result over a real SQLite file, and then the whole table as a second
// connection reads it: exactly the record shown is changed, nothing else is lost or added, and
// what cannot be done safely is refused with a message and changes nothing.
TEST(RecordWriteSafetyTest, ExactlyTheRecordShownIsChanged) {
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        const char* query;
        // Run between reading and the action, through another connection.
        std::vector<std::string> otherUser;
        std::function<void(EditableSqliteGrid&)> act;
        const char* stored;  // the statement that reads the whole table back
        Rows expected;
        // The message shown (a message box for a delete, the grid's warning for an edit).
        const char* message;
    };
    const std::vector<std::string> swapped = {
        "CREATE TABLE t(id INTEGER PRIMARY KEY, code INTEGER, name TEXT)",
        "INSERT INTO t VALUES (1, 2, 'one'), (2, 1, 'two')"};
    const std::vector<std::string> realKeys = {
        "CREATE TABLE rk(k REAL PRIMARY KEY, v TEXT)",
        "INSERT INTO rk VALUES (0.1, 'a'), (0.30000000000000004, 'b'), (0.3, 'c'), "
        "(1.0000000000000002, 'first'), (1.0, 'second')"};
    const std::vector<std::string> wide = {
        "CREATE TABLE w(id INTEGER PRIMARY KEY, big INTEGER, tiny TINYINT, bit BIT, "
        "word INTEGER, at TIMESTAMP, name TEXT)",
        "INSERT INTO w VALUES (1, 5000000000, 300, 5, 'not a number', '2003-05-01T12:30:00', "
        "'a')"};
    const std::vector<std::string> noKey = {"CREATE TABLE nk(a INTEGER, b TEXT)",
                                            "INSERT INTO nk VALUES (1, 'x'), (1, 'x'), (2, 'y')"};
    const auto type = [](ROWCOL row, ROWCOL column, const char* text) {
        return [=](EditableSqliteGrid& g) {
            g.Type(row, column, text);
            g.Key(VK_DOWN);
        };
    };
    const auto remove = [](std::vector<ROWCOL> rows) {
        return [=](EditableSqliteGrid& g) { DeleteRows(g, rows); };
    };
    const Case cases[] = {
        {"labels over the key's name: delete",
         swapped,
         "SELECT code AS id, id AS code, name FROM t",
         {},
         remove({1}),
         "SELECT id, code, name FROM t ORDER BY id",
         {{"2", "1", "two"}},
         ""},
        {"labels over the key's name: edit",
         swapped,
         "SELECT code AS id, id AS code, name FROM t",
         {},
         type(1, 3, "uno"),
         "SELECT id, code, name FROM t ORDER BY id",
         {{"1", "2", "uno"}, {"2", "1", "two"}},
         ""},
        {"a REAL key read through 15 digits",
         realKeys,
         "SELECT k, v FROM rk ORDER BY v",
         {},
         remove({2}),
         "SELECT v FROM rk ORDER BY v",
         {{"a"}, {"c"}, {"first"}, {"second"}},
         ""},
        {"a REAL key beside its neighbour",
         realKeys,
         "SELECT k, v FROM rk ORDER BY v",
         {},
         remove({4}),
         "SELECT v FROM rk ORDER BY v",
         {{"a"}, {"b"}, {"c"}, {"second"}},
         ""},
        {"a REAL key edited",
         realKeys,
         "SELECT k, v FROM rk ORDER BY v",
         {},
         type(2, 2, "bee"),
         "SELECT v FROM rk ORDER BY v",
         {{"a"}, {"bee"}, {"c"}, {"first"}, {"second"}},
         ""},
        {"values that read the same and no other field",
         realKeys,
         "SELECT k FROM rk ORDER BY v",
         {},
         remove({2}),
         "SELECT v FROM rk ORDER BY v",
         {{"a"}, {"b"}, {"c"}, {"first"}, {"second"}},
         kAmbiguous},
        {"untouched fields keep their values",
         wide,
         "SELECT * FROM w",
         {},
         type(1, 7, "b"),
         "SELECT id, big, tiny, bit, word, at, name FROM w",
         {{"1", "5000000000", "300", "5", "not a number", "2003-05-01T12:30:00", "b"}},
         ""},
        {"a record deleted by another user: edit",
         swapped,
         "SELECT id, code, name FROM t",
         {"DELETE FROM t WHERE id = 2"},
         type(2, 3, "mine"),
         "SELECT id, code, name FROM t ORDER BY id",
         {{"1", "2", "one"}},
         kChanged},
        {"a record deleted by another user: delete of two",
         swapped,
         "SELECT id, code, name FROM t",
         {"DELETE FROM t WHERE id = 2"},
         remove({1, 2}),
         "SELECT id, code, name FROM t ORDER BY id",
         {{"1", "2", "one"}},
         kChanged},
        {"no key: a record found by all its columns",
         noKey,
         "SELECT a, b FROM nk",
         {},
         remove({3}),
         "SELECT a, b FROM nk ORDER BY a",
         {{"1", "x"}, {"1", "x"}},
         ""},
        {"no key: two records alike",
         noKey,
         "SELECT a, b FROM nk",
         {},
         remove({1}),
         "SELECT a, b FROM nk ORDER BY a",
         {{"1", "x"}, {"1", "x"}, {"2", "y"}},
         kAmbiguous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPrompts prompts;
        EditableSqliteGrid g(c.setup, c.query);
        g.Open();
        ASSERT_TRUE(g.grid.RecordsEditable());
        SqlScript::Run(g.Connect(), c.otherUser);
        c.act(g);
        EXPECT_EQ(g.Stored(c.stored), c.expected);
        std::string shown = g.grid.WarningText();
        if (!prompts->messages.empty()) {
            shown = prompts->messages.front().text;
        }
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
    }
}

// Only a result whose rows are records of one base table can be changed; the others take no
// Delete, and nothing in the database changes.
TEST(RecordWriteSafetyTest, RowsThatAreNoRecordOfOneTableAreNotDeleted) {
    const std::vector<std::string> setup = {
        "CREATE TABLE base(id INTEGER PRIMARY KEY, name TEXT)",
        "INSERT INTO base VALUES (1, 'a'), (2, 'b')", "CREATE VIEW vb AS SELECT * FROM base",
        "CREATE TABLE other(id INTEGER PRIMARY KEY, base_id INTEGER)",
        "INSERT INTO other VALUES (1, 1), (2, 1)"};
    const char* const queries[] = {
        "SELECT * FROM vb",
        "SELECT DISTINCT id, name FROM base",
        "SELECT base.id, base.name FROM base JOIN other ON other.base_id = base.id",
        "SELECT id, max(name) FROM base GROUP BY id",
        "SELECT id * 1 AS id, name FROM base",
        "SELECT name AS id, id AS name FROM base WHERE id = 1 UNION SELECT 'x', 3",
    };
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        ScopedPrompts prompts;
        EditableSqliteGrid g(setup, query);
        g.Open();
        EXPECT_FALSE(g.grid.RecordsEditable());
        DeleteRows(g, {1});
        EXPECT_EQ(g.Stored("SELECT id, name FROM base ORDER BY id"),
                  (Rows{{"1", "a"}, {"2", "b"}}));
    }
}

}  // namespace
