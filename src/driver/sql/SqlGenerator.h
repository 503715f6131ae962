#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/sql/SqlAst.h"

namespace quillmar::driver {

// Writes the SQLite SQL of a bound statement with Access's meaning: Access's operators and VBA
// functions become the acc_* functions, text compares, groups and sorts with ACCESSTEXT where the
// operand is not a table's text column (which has it already), a comparison used as a value is
// -1 or 0, TOP keeps the rows tied with its last row. Plain fields and equality joins are written
// as they are, so that SQLite's planner sees them.
class SqlGenerator {
  public:
    std::string Generate(const SqlQuery& query) { return Query(query); }

  private:
    std::string Query(const SqlQuery& query);
    std::string Select(const SqlSelect& select, const std::vector<SqlOrderItem>* orderBy,
                       bool collateTextItems);
    std::string SelectWithTop(const SqlSelect& select, const std::vector<SqlOrderItem>* orderBy,
                              bool collateTextItems);
    std::string Item(const SqlExpr& expr, bool collateText);
    std::string Clauses(const SqlSelect& select);
    std::string TableRef(const SqlTableRef& ref);
    std::string OrderKey(const SqlSelect& select, const SqlOrderItem& key);
    std::string Key(const SqlExpr& expr);

    std::string Value(const SqlExpr& expr);
    std::string Condition(const SqlExpr& expr);
    std::string Raw(const SqlExpr& expr);
    std::string Binary(const SqlExpr& expr);
    std::string Comparison(const SqlExpr& left, const std::string& op, const SqlExpr& right);
    std::string Call(const SqlExpr& expr);
    std::string Quantified(const SqlExpr& expr);
    std::string CollatedOperand(const SqlExpr& operand, bool collate);
    std::string TextOperand(const SqlExpr& operand);

    // Each use of a select-list alias writes its expression again; aliases built on aliases
    // would grow the SQL without bound, so their count is capped.
    std::size_t m_aliasUses = 0;
};

}  // namespace quillmar::driver
