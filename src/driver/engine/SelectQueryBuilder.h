#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/engine/QueryDefinitionRow.h"

namespace quillmar::driver {

// Writes the Access SQL of a saved select query from its MSysQueries rows, as Access writes it:
// SELECT [DISTINCT | DISTINCTROW] [TOP n [PERCENT]] columns FROM inputs, with the joins nested
// in the order they were made, then WHERE, GROUP BY, HAVING and ORDER BY. The rows' Attribute:
//   0, 255  the start and the end of the definition
//   1       the kind of query in Flag: 1 for a select query
//   2       a declared parameter
//   3       Flag bits: 1 all fields (*), 2 DISTINCT, 4 the owner's access rights,
//           8 DISTINCTROW, 16 TOP with its value in Name1, 32 PERCENT
//   4       the external database the query reads
//   5       an input: table or query in Name1, or a subquery in Expression; alias in Name2
//   6       an output column: Expression, alias in Name1
//   7       a join of Name1 and Name2 (table names or aliases) on Expression; Flag 1 INNER,
//           2 LEFT, 3 RIGHT
//   8       the WHERE condition   9 a GROUP BY expression   10 the HAVING condition
//   11      an ORDER BY expression, Name1 "D" when descending
class SelectQueryBuilder {
  public:
    explicit SelectQueryBuilder(const std::vector<QueryDefinitionRow>& rows);

    // The SQL; nullopt for a query of any other kind (action, crosstab, union, pass-through),
    // one with declared parameters or an external database, and one whose rows cannot be
    // written as a statement (an unknown Attribute or Flag, a join of an unknown input).
    const std::optional<std::string>& Sql() const { return m_sql; }

  private:
    struct Input {
        std::string text;  // as FROM names it, with its alias
        std::string name;  // as joins and columns name it: the alias, else the table or query
    };
    // A leaf for each input, and a node for each join of two of them (or of earlier joins).
    struct JoinNode {
        int input = -1;
        int left = -1;
        int right = -1;
        const char* type = "";
        std::vector<std::string> conditions;
    };

    std::optional<std::string> Build(const std::vector<QueryDefinitionRow>& rows);
    bool AddInput(const QueryDefinitionRow& row);
    bool AddJoin(const QueryDefinitionRow& row);
    std::string FromClause() const;
    std::string JoinText(int node) const;

    std::vector<Input> m_inputs;
    std::vector<JoinNode> m_nodes;
    std::vector<int> m_rootOfInput;  // the outermost join each input is part of
    std::optional<std::string> m_sql;
};

}  // namespace quillmar::driver
