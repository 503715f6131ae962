#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "tests/results/EditableSqliteGrid.h"
#include "tests/support/GeneratedLocale.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

using Rows = EditableSqliteGrid::Rows;

const std::vector<std::string> kValues = {
    "CREATE TABLE v(id INTEGER PRIMARY KEY, big BIGINT, wide INTEGER, t TIME, yn BIT, "
    "name TEXT)",
    "INSERT INTO v VALUES (1, 5000000000, 5000000000, '12:30:15', 0, 'a'), "
    "(2, -5000000000, 7, '00:00:00', 1, 'b')"};

// What the grid shows of values that were shown wrongly: integers beyond 32 bits whole, times of
// day without a date.
TEST(FieldTextInGridTest, ValuesShowAsTheDatabaseHoldsThem) {
    ScopedLocaleCategory time(LC_TIME, "C");
    EditableSqliteGrid g(kValues, "SELECT id, big, wide, t, yn FROM v ORDER BY id");
    g.Open();
    EXPECT_EQ(g.Column(2), (std::vector<std::string>{"5000000000", "-5000000000"}));
    EXPECT_EQ(g.Column(3), (std::vector<std::string>{"5000000000", "7"}));
    EXPECT_EQ(g.Column(4), (std::vector<std::string>{"12:30:15", "00:00:00"}));
    EXPECT_EQ(g.Column(5), (std::vector<std::string>{"FALSE", "TRUE"}));
}

// A text typed into a field and the row left: what the database then holds, and the warning.
TEST(FieldTextInGridTest, TypedTextsAreStoredAsTheFieldTakesThemOrRefused) {
    ScopedLocaleCategory time(LC_TIME, "C");
    struct Case {
        ROWCOL column;
        const char* typed;
        const char* stored;  // the field of record 1 afterwards
        const char* warning;
    };
    const char* const kNotYesNo = " is not a valid Yes/No value!";
    const Case cases[] = {
        {5, "1", "1", ""},
        {5, "yes", "1", ""},
        {5, "-1", "1", ""},
        {5, "TRUE", "1", ""},
        {5, "on", "1", ""},
        {5, "0", "0", ""},
        {5, "No", "0", ""},
        {5, "false", "0", ""},
        {5, "off", "0", ""},
        {5, "maybe", "0", "'maybe'"},
        {5, "y", "0", "'y'"},
        {4, "12:45:00", "12:45:00", ""},
        {2, "6000000000", "6000000000", ""},
    };
    const char* const columns[] = {"", "id", "big", "wide", "t", "yn"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + columns[c.column]);
        ScopedPrompts prompts;
        EditableSqliteGrid g(kValues, "SELECT id, big, wide, t, yn, name FROM v ORDER BY id");
        g.Open();
        g.Type(1, 6, "typed");
        g.Type(1, c.column, c.typed);
        g.Key(VK_DOWN);
        EXPECT_EQ(g.Stored("SELECT big, wide, t, yn, name FROM v WHERE id = 2"),
                  (Rows{{"-5000000000", "7", "00:00:00", "1", "b"}}))
            << "the other record is untouched";
        const std::string sql = std::string("SELECT ") + columns[c.column] + ", name FROM v";
        if (c.warning[0] == '\0') {
            EXPECT_EQ(g.Stored(sql + " WHERE id = 1"), (Rows{{c.stored, "typed"}}));
            EXPECT_EQ(g.Mode(), 0);
            EXPECT_EQ(g.CurrentRow(), 2u);
            continue;
        }
        // Refused: nothing is written, the record stays pending with all its typing.
        EXPECT_EQ(g.grid.WarningText(), std::string(c.warning) + kNotYesNo);
        EXPECT_EQ(g.Stored(sql + " WHERE id = 1"), (Rows{{c.stored, "a"}}));
        EXPECT_EQ(g.Mode(), 1);
        EXPECT_EQ(g.CurrentRow(), 1u);
        EXPECT_EQ(g.grid.CellText(1, 6), "typed");
        // The refused text is back in the cell's editor, to be mended.
        EXPECT_EQ(g.CurrentColumn(), c.column);
        EXPECT_EQ(g.grid.CurrentCellControl()->GetCurrentText(), c.typed);
    }
}

// A date typed with a two-digit year into a record, in a locale that shows two-digit years: the
// century of the date it replaces stays, a new record's date takes Access's window, and what a
// date shows reads back as that date.
TEST(FieldTextInGridTest, TwoDigitYearsKeepTheCenturyOfTheDateEdited) {
    GeneratedLocale british("en_GB", "UTF-8");
    struct Case {
        const char* locale;
        ROWCOL row;  // 3: the append row, a new record
        ROWCOL column;
        const char* shown;  // what the cell showed before
        const char* typed;
        const char* stored;
    };
    const std::string gb = british.Name();
    const Case cases[] = {
        {"C", 1, 2, "03/04/50", "03/05/50", "1950-03-05"},
        {"C", 2, 2, "03/04/50", "03/05/50", "2050-03-05"},
        {"C", 1, 2, "03/04/50", "03/04/50", "1950-03-04"},
        {"C", 1, 2, "03/04/50", "03/05/1850", "1850-03-05"},
        {"C", 1, 3, "Sat Mar  4 10:00:00 1950", "03/05/50 10:00:00", "1950-03-05 10:00:00"},
        {gb.c_str(), 1, 2, "04/03/50", "05/03/50", "1950-03-05"},
        {gb.c_str(), 2, 2, "04/03/50", "05/03/50", "2050-03-05"},
        {"C", 3, 2, "", "03/05/50", "1950-03-05"},
        {"C", 3, 2, "", "03/05/30", "1930-03-05"},
        {"C", 3, 2, "", "03/05/29", "2029-03-05"},
        {"C", 3, 2, "", "03/05/00", "2000-03-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.typed + " into row " + std::to_string(c.row));
        ScopedLocaleCategory time(LC_TIME, c.locale);
        ScopedPrompts prompts;
        EditableSqliteGrid g({"CREATE TABLE d(id INTEGER PRIMARY KEY, day DATE, at TIMESTAMP)",
                              "INSERT INTO d VALUES (1, '1950-03-04', '1950-03-04 10:00:00'), "
                              "(2, '2050-03-04', '2050-03-04 10:00:00')"},
                             "SELECT id, day, at FROM d ORDER BY id");
        g.Open();
        g.grid.ReachRowsUpTo(kUpToTheEnd, 0);
        ASSERT_EQ(g.grid.CellText(c.row, c.column), c.shown);
        g.Type(c.row, c.column, c.typed);
        g.Key(c.row == 1 ? VK_DOWN : VK_UP);
        EXPECT_EQ(g.grid.WarningText(), "");
        EXPECT_EQ(g.Mode(), 0);
        const char* const field = c.column == 2 ? "day" : "at";
        EXPECT_EQ(g.Stored(std::string("SELECT ") + field +
                           " FROM d WHERE id = " + std::to_string(c.row)),
                  (Rows{{c.stored}}));
        // The other records keep their dates.
        Rows others;
        for (const Rows::value_type& record : Rows{{"1", "1950-03-04", "1950-03-04 10:00:00"},
                                                   {"2", "2050-03-04", "2050-03-04 10:00:00"}}) {
            if (record[0] != std::to_string(c.row)) {
                others.push_back(record);
            }
        }
        EXPECT_EQ(g.Stored("SELECT id, day, at FROM d WHERE id <> " + std::to_string(c.row) +
                           " ORDER BY id"),
                  others);
    }
}

// Delete in a field that may not be empty, after other fields of the record were typed: the
// clear is refused with the database's reason and only the clear is taken back; the record stays
// pending with everything else typed into it, and leaving the row writes that.
TEST(FieldTextInGridTest, AFailedClearKeepsTheRecordsOtherChanges) {
    struct Case {
        const char* name;
        std::vector<std::pair<ROWCOL, const char*>> typed;  // column and text, row 1
        ROWCOL cleared;                                     // the column Delete clears
        bool refused;
        Rows afterDelete;   // the table right after Delete
        Rows afterLeaving;  // the table after the row is left
    };
    const Rows before = {{"1", "a", "20"}, {"2", "b", "30"}};
    const Case cases[] = {
        {"one other field typed",
         {{2, "typed"}},
         3,
         true,
         before,
         {{"1", "typed", "20"}, {"2", "b", "30"}}},
        {"two other fields typed",
         {{2, "typed"}, {4, "x"}},
         3,
         true,
         before,
         {{"1", "typed", "20"}, {"2", "b", "30"}}},
        {"nothing else typed", {}, 3, true, before, before},
        {"a clear that may be written writes the record with it",
         {{3, "25"}},
         2,
         false,
         {{"1", {}, "25"}, {"2", "b", "30"}},
         {{"1", {}, "25"}, {"2", "b", "30"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPrompts prompts;
        EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER NOT "
                              "NULL, note TEXT)",
                              "INSERT INTO t VALUES (1, 'a', 20, NULL), (2, 'b', 30, NULL)"},
                             "SELECT id, name, n, note FROM t ORDER BY id");
        g.Open();
        for (const auto& [column, text] : c.typed) {
            g.Type(1, column, text);
        }
        ASSERT_TRUE(g.grid.PlaceCurrentCell(1, c.cleared));
        g.Key(VK_DELETE);
        EXPECT_EQ(g.Stored("SELECT id, name, n FROM t ORDER BY id"), c.afterDelete);
        const std::string warning = g.grid.TakeWarningText();
        EXPECT_EQ(warning.find("NOT NULL constraint failed") != std::string::npos, c.refused)
            << warning;
        EXPECT_EQ(g.CurrentRow(), 1u);
        EXPECT_EQ(g.CurrentColumn(), c.cleared);
        if (c.refused) {
            EXPECT_EQ(g.Mode(), c.typed.empty() ? 0 : 1);
            EXPECT_EQ(g.grid.CellText(1, c.cleared), "20") << "the clear is taken back";
            for (const auto& [column, text] : c.typed) {
                EXPECT_EQ(g.grid.CellText(1, column), text) << "still typed";
            }
        }
        g.Key(VK_DOWN);
        EXPECT_EQ(g.Mode(), 0);
        EXPECT_EQ(g.CurrentRow(), 2u);
        EXPECT_EQ(g.Stored("SELECT id, name, n FROM t ORDER BY id"), c.afterLeaving);
        if (c.typed.size() > 1) {
            EXPECT_EQ(g.Stored("SELECT note FROM t WHERE id = 1"), (Rows{{"x"}}));
        }
    }
}

}  // namespace
