#pragma once

#include <optional>
#include <string>
#include <vector>

// The shape of a SELECT whose every row is one record of one table:
//   SELECT [ALL] [TOP n] item, ... FROM table [[AS] alias] [WHERE ...] [ORDER BY ...] [LIMIT ...]
// where each item is `*`, `name.*`, a column (`column`, `name.column`, quoted or not) with an
// optional alias, or any other expression. Joins, DISTINCT, GROUP BY, HAVING, compound selects
// and subqueries in FROM do not have that shape. Names are given without their quotes.
struct SingleTableSelect {
    enum class ItemKind { allColumns, column, expression };
    struct Item {
        ItemKind kind = ItemKind::expression;
        std::string column;  // for a column item
    };

    std::string table;
    std::vector<Item> items;

    // The shape of the statement, or none when it has another.
    static std::optional<SingleTableSelect> Parse(const std::string& sql);
};
