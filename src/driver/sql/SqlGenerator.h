#pragma once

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
    std::string Generate(const SqlQuery& query) const { return Query(query); }

  private:
    std::string Query(const SqlQuery& query) const;
    std::string Select(const SqlSelect& select, const std::vector<SqlOrderItem>* orderBy,
                       bool collateTextItems) const;
    std::string SelectWithTop(const SqlSelect& select, const std::vector<SqlOrderItem>* orderBy,
                              bool collateTextItems) const;
    std::string Item(const SqlExpr& expr, bool collateText) const;
    std::string Clauses(const SqlSelect& select) const;
    std::string TableRef(const SqlTableRef& ref) const;
    std::string OrderKey(const SqlSelect& select, const SqlOrderItem& key) const;
    std::string Key(const SqlExpr& expr) const;

    std::string Value(const SqlExpr& expr) const;
    std::string Condition(const SqlExpr& expr) const;
    std::string Raw(const SqlExpr& expr) const;
    std::string Binary(const SqlExpr& expr) const;
    std::string Comparison(const SqlExpr& left, const std::string& op, const SqlExpr& right) const;
    std::string Call(const SqlExpr& expr) const;
    std::string CollatedOperand(const SqlExpr& operand, bool collate) const;
};

}  // namespace quillmar::driver
