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

}  // namespace
