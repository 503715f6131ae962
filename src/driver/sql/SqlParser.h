#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "driver/sql/SqlAst.h"
#include "driver/sql/SqlToken.h"

namespace quillmar::driver {

// A recursive-descent parser of one Access SQL select statement into its syntax tree, with the
// precedence of Access expressions (^, unary -, * /, \, Mod, + -, &, comparisons, Not, And, Or,
// Xor, Eqv, Imp). Throws DriverError 42000 for a syntax error (quoting the text near it) and for a
// statement that is not a query.
class SqlParser {
  public:
    explicit SqlParser(std::string_view sql);
    std::unique_ptr<SqlQuery> ParseStatement();
    // The ? markers of the text parsed so far.
    int ParameterCount() const { return m_parameterCount; }

  private:
    const SqlToken& Peek(std::size_t ahead = 0) const;
    const SqlToken& Next();
    bool IsKeyword(const SqlToken& token, std::string_view keyword) const;
    bool IsOperator(const SqlToken& token, std::string_view op) const;
    bool AcceptKeyword(std::string_view keyword);
    bool AcceptOperator(std::string_view op);
    void ExpectKeyword(std::string_view keyword);
    void ExpectOperator(std::string_view op);
    [[noreturn]] void Fail() const;
    bool IsReservedWord(const SqlToken& token) const;
    bool IsNameToken(const SqlToken& token) const;
    std::string ExpectName();

    void RejectStatementsOtherThanSelect();
    std::unique_ptr<SqlQuery> ParseQuery();
    SqlSelect ParseUnionMember();
    SqlSelect ParseSelect();
    SqlSelectItem ParseSelectItem();
    std::unique_ptr<SqlTableRef> ParseTableRef();
    std::unique_ptr<SqlTableRef> ParseTablePrimary();
    std::string ParseOptionalAlias();
    std::vector<SqlOrderItem> ParseOrderBy();

    std::unique_ptr<SqlExpr> ParseExpr();
    std::unique_ptr<SqlExpr> ParseLogical(std::size_t level);
    std::unique_ptr<SqlExpr> ParseNot();
    std::unique_ptr<SqlExpr> ParseComparison();
    std::unique_ptr<SqlExpr> ParseConcat();
    std::unique_ptr<SqlExpr> ParseAdditive();
    std::unique_ptr<SqlExpr> ParseMod();
    std::unique_ptr<SqlExpr> ParseIntDiv();
    std::unique_ptr<SqlExpr> ParseMultiplicative();
    std::unique_ptr<SqlExpr> ParseUnary();
    std::unique_ptr<SqlExpr> ParsePower();
    std::unique_ptr<SqlExpr> ParseExponent();
    std::unique_ptr<SqlExpr> ParsePrimary();
    std::unique_ptr<SqlExpr> ParseNameOrCall();
    std::unique_ptr<SqlExpr> ParseParenthesizedQuery(SqlExprKind kind);

    std::string_view m_sql;
    std::vector<SqlToken> m_tokens;
    std::size_t m_pos = 0;
    std::size_t m_depth = 0;  // the parser's recursion now
    int m_parameterCount = 0;
};

}  // namespace quillmar::driver
