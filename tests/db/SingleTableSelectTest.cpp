#include <gtest/gtest.h>

#include <string>

#include "db/SingleTableSelect.h"

namespace {

// A statement has the shape only when it is one statement: semicolons may close it, nothing may
// follow them, and a script of many statements is refused however long it is.
TEST(SingleTableSelect, OnlyOneStatementHasTheShape) {
    struct Case {
        std::string sql;
        bool shaped;
    };
    std::string script;
    for (int i = 0; i < 2000; ++i) {
        script += "SELECT a FROM t WHERE b = 'x;y';\r\n";
    }
    const Case cases[] = {
        {"SELECT a FROM t", true},
        {"SELECT a FROM t;", true},
        {"SELECT a FROM t ; ;\r\n", true},
        {"SELECT a FROM t; -- done\r\n", true},
        {"SELECT a FROM t; /* done */", true},
        {"SELECT a FROM t WHERE b = ';'", true},
        {"SELECT a FROM t; SELECT b FROM u", false},
        {"SELECT a FROM t;;x", false},
        {"SELECT a FROM t; 'open", false},
        {"SELECT a FROM t 'open", false},
        {"; SELECT a FROM t", false},
        {script, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleTableSelect::Parse(c.sql).has_value(), c.shaped) << c.sql.substr(0, 60);
    }
    const auto shape = SingleTableSelect::Parse("SELECT a, t.b AS c, * FROM [My Table] x;");
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->table, "My Table");
    ASSERT_EQ(shape->items.size(), 3u);
    EXPECT_EQ(shape->items[0].column, "a");
    EXPECT_EQ(shape->items[1].column, "b");
    EXPECT_EQ(shape->items[2].kind, SingleTableSelect::ItemKind::allColumns);
}

}  // namespace
