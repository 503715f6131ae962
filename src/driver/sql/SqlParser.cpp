#include "driver/sql/SqlParser.h"

#include <algorithm>
#include <array>
#include <string>

#include "driver/sql/AccessFunctionCatalog.h"
#include "driver/sql/AccessNames.h"
#include "driver/sql/SqlErrors.h"
#include "driver/sql/SqlTokenizer.h"

namespace quillmar::driver {

namespace {

// Plain words that end a name's place and so never serve as an alias without AS.
constexpr std::array<std::string_view, 40> kReservedWords = {
    "SELECT", "FROM",     "WHERE",       "GROUP", "HAVING", "ORDER",   "UNION", "INNER",
    "LEFT",   "RIGHT",    "FULL",        "OUTER", "JOIN",   "ON",      "AS",    "AND",
    "OR",     "NOT",      "IN",          "IS",    "LIKE",   "BETWEEN", "INTO",  "BY",
    "ASC",    "DESC",     "MOD",         "XOR",   "EQV",    "IMP",     "NULL",  "WITH",
    "EXISTS", "DISTINCT", "DISTINCTROW", "TOP",   "ALL",    "TRUE",    "FALSE", "PERCENT",
};

// Bounds on how deep a statement nests, so that parsing, binding and writing it, which recurse
// along its tree, stay far from the end of the stack whatever the input.
constexpr std::size_t kMaxNesting = 100;
constexpr std::size_t kMaxExpressionHeight = 250;

[[noreturn]] void ThrowTooComplex() {
    ThrowSyntaxError("The query is too complex: its expressions or subqueries nest too deeply");
}

// Counts one level of the parser's recursion while it lives.
class NestingGuard {
  public:
    explicit NestingGuard(std::size_t& depth) : m_depth(depth) {
        if (++m_depth > kMaxNesting) {
            ThrowTooComplex();
        }
    }
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    std::size_t& m_depth;
};

// Sets an expression's height from its arguments' once they are in place.
std::unique_ptr<SqlExpr> Sealed(std::unique_ptr<SqlExpr> expr) {
    for (const auto& arg : expr->args) {
        expr->height = std::max(expr->height, arg->height + 1);
    }
    if (expr->height > kMaxExpressionHeight) {
        ThrowTooComplex();
    }
    return expr;
}

std::unique_ptr<SqlExpr> MakeExpr(SqlExprKind kind, std::string text = {}) {
    auto expr = std::make_unique<SqlExpr>();
    expr->kind = kind;
    expr->text = std::move(text);
    return expr;
}

std::unique_ptr<SqlExpr> MakeBinary(std::string op, std::unique_ptr<SqlExpr> left,
                                    std::unique_ptr<SqlExpr> right) {
    auto expr = MakeExpr(SqlExprKind::Binary, std::move(op));
    expr->args.push_back(std::move(left));
    expr->args.push_back(std::move(right));
    return Sealed(std::move(expr));
}

}  // namespace

SqlParser::SqlParser(std::string_view sql) : m_sql(sql), m_tokens(SqlTokenizer(sql).Tokenize()) {}

const SqlToken& SqlParser::Peek(std::size_t ahead) const {
    return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
}

const SqlToken& SqlParser::Next() {
    const SqlToken& token = m_tokens[m_pos];
    if (m_pos + 1 < m_tokens.size()) {
        ++m_pos;
    }
    return token;
}

bool SqlParser::IsKeyword(const SqlToken& token, std::string_view keyword) const {
    return token.kind == SqlTokenKind::Name && EqualsAsciiNoCase(token.text, keyword);
}

bool SqlParser::IsOperator(const SqlToken& token, std::string_view op) const {
    return token.kind == SqlTokenKind::Operator && token.text == op;
}

bool SqlParser::AcceptKeyword(std::string_view keyword) {
    if (!IsKeyword(Peek(), keyword)) {
        return false;
    }
    Next();
    return true;
}

bool SqlParser::AcceptOperator(std::string_view op) {
    if (!IsOperator(Peek(), op)) {
        return false;
    }
    Next();
    return true;
}

void SqlParser::ExpectKeyword(std::string_view keyword) {
    if (!AcceptKeyword(keyword)) {
        Fail();
    }
}

void SqlParser::ExpectOperator(std::string_view op) {
    if (!AcceptOperator(op)) {
        Fail();
    }
}

void SqlParser::Fail() const {
    ThrowSyntaxError(m_sql, Peek().offset);
}

bool SqlParser::IsReservedWord(const SqlToken& token) const {
    return token.kind == SqlTokenKind::Name &&
           std::any_of(kReservedWords.begin(), kReservedWords.end(),
                       [&](std::string_view word) { return EqualsAsciiNoCase(token.text, word); });
}

bool SqlParser::IsNameToken(const SqlToken& token) const {
    return token.kind == SqlTokenKind::QuotedName ||
           (token.kind == SqlTokenKind::Name && !IsReservedWord(token));
}

std::string SqlParser::ExpectName() {
    if (!IsNameToken(Peek())) {
        Fail();
    }
    return Next().text;
}

std::unique_ptr<SqlQuery> SqlParser::ParseStatement() {
    RejectStatementsOtherThanSelect();
    auto query = ParseQuery();
    if (AcceptKeyword("WITH")) {
        ExpectKeyword("OWNERACCESS");
        ExpectKeyword("OPTION");
    }
    AcceptOperator(";");
    if (Peek().kind != SqlTokenKind::End) {
        Fail();
    }
    return query;
}

void SqlParser::RejectStatementsOtherThanSelect() {
    static constexpr std::array<std::string_view, 6> kWriting = {"INSERT", "UPDATE", "DELETE",
                                                                 "CREATE", "ALTER",  "DROP"};
    static constexpr std::array<std::string_view, 5> kOther = {"TRANSFORM", "PARAMETERS", "EXECUTE",
                                                               "EXEC", "PROCEDURE"};
    const SqlToken& first = Peek();
    for (std::string_view word : kWriting) {
        if (IsKeyword(first, word)) {
            ThrowNotAQuery(word, true);
        }
    }
    for (std::string_view word : kOther) {
        if (IsKeyword(first, word)) {
            ThrowNotAQuery(word, false);
        }
    }
}

std::unique_ptr<SqlQuery> SqlParser::ParseQuery() {
    NestingGuard guard(m_depth);
    auto query = std::make_unique<SqlQuery>();
    query->selects.push_back(ParseUnionMember());
    while (AcceptKeyword("UNION")) {
        query->unionAll.push_back(AcceptKeyword("ALL"));
        query->selects.push_back(ParseUnionMember());
    }
    if (IsKeyword(Peek(), "ORDER")) {
        query->orderBy = ParseOrderBy();
    }
    return query;
}

SqlSelect SqlParser::ParseUnionMember() {
    if (IsOperator(Peek(), "(") && IsKeyword(Peek(1), "SELECT")) {
        Next();
        SqlSelect select = ParseSelect();
        ExpectOperator(")");
        return select;
    }
    return ParseSelect();
}

SqlSelect SqlParser::ParseSelect() {
    SqlSelect select;
    ExpectKeyword("SELECT");
    if (AcceptKeyword("DISTINCT")) {
        select.distinct = true;
    } else if (AcceptKeyword("DISTINCTROW")) {
        select.distinctRow = true;
    } else {
        AcceptKeyword("ALL");
    }
    if (AcceptKeyword("TOP")) {
        if (Peek().kind != SqlTokenKind::Number) {
            Fail();
        }
        select.hasTop = true;
        select.topCount = Next().text;
        select.topPercent = AcceptKeyword("PERCENT");
    }
    do {
        select.items.push_back(ParseSelectItem());
    } while (AcceptOperator(","));
    if (IsKeyword(Peek(), "INTO")) {
        ThrowNotAQuery("SELECT ... INTO", true);
    }
    if (AcceptKeyword("FROM")) {
        do {
            select.from.push_back(ParseTableRef());
        } while (AcceptOperator(","));
    }
    if (AcceptKeyword("WHERE")) {
        select.where = ParseExpr();
    }
    if (AcceptKeyword("GROUP")) {
        ExpectKeyword("BY");
        do {
            select.groupBy.push_back(ParseExpr());
        } while (AcceptOperator(","));
    }
    if (AcceptKeyword("HAVING")) {
        select.having = ParseExpr();
    }
    return select;
}

SqlSelectItem SqlParser::ParseSelectItem() {
    SqlSelectItem item;
    if (AcceptOperator("*")) {
        item.star = true;
        return item;
    }
    if (IsNameToken(Peek()) && (IsOperator(Peek(1), ".") || IsOperator(Peek(1), "!")) &&
        IsOperator(Peek(2), "*")) {
        item.star = true;
        item.starQualifier = Next().text;
        Next();
        Next();
        return item;
    }
    item.expr = ParseExpr();
    if (AcceptKeyword("AS")) {
        item.alias = ExpectName();
    }
    return item;
}

std::unique_ptr<SqlTableRef> SqlParser::ParseTableRef() {
    auto left = ParseTablePrimary();
    for (std::size_t joins = 0;; ++joins) {
        if (joins > kMaxNesting) {
            ThrowTooComplex();
        }
        SqlJoinKind kind = SqlJoinKind::Inner;
        if (AcceptKeyword("INNER")) {
            kind = SqlJoinKind::Inner;
        } else if (AcceptKeyword("LEFT")) {
            kind = SqlJoinKind::Left;
            AcceptKeyword("OUTER");
        } else if (AcceptKeyword("RIGHT")) {
            kind = SqlJoinKind::Right;
            AcceptKeyword("OUTER");
        } else if (!IsKeyword(Peek(), "JOIN")) {
            return left;
        }
        ExpectKeyword("JOIN");
        auto join = std::make_unique<SqlTableRef>();
        join->kind = SqlTableRef::Kind::Join;
        join->join = kind;
        join->left = std::move(left);
        join->right = ParseTablePrimary();
        ExpectKeyword("ON");
        join->on = ParseExpr();
        left = std::move(join);
    }
}

std::unique_ptr<SqlTableRef> SqlParser::ParseTablePrimary() {
    NestingGuard guard(m_depth);
    if (AcceptOperator("(")) {
        if (IsKeyword(Peek(), "SELECT")) {
            auto derived = std::make_unique<SqlTableRef>();
            derived->kind = SqlTableRef::Kind::Derived;
            derived->query = ParseQuery();
            ExpectOperator(")");
            derived->alias = ParseOptionalAlias();
            return derived;
        }
        auto inner = ParseTableRef();
        ExpectOperator(")");
        return inner;
    }
    auto named = std::make_unique<SqlTableRef>();
    named->kind = SqlTableRef::Kind::Named;
    named->name = ExpectName();
    named->alias = ParseOptionalAlias();
    return named;
}

std::string SqlParser::ParseOptionalAlias() {
    if (AcceptKeyword("AS")) {
        return ExpectName();
    }
    if (IsNameToken(Peek())) {
        return Next().text;
    }
    return {};
}

std::vector<SqlOrderItem> SqlParser::ParseOrderBy() {
    ExpectKeyword("ORDER");
    ExpectKeyword("BY");
    std::vector<SqlOrderItem> items;
    do {
        SqlOrderItem item;
        item.expr = ParseExpr();
        if (AcceptKeyword("DESC")) {
            item.descending = true;
        } else {
            AcceptKeyword("ASC");
        }
        items.push_back(std::move(item));
    } while (AcceptOperator(","));
    return items;
}

std::unique_ptr<SqlExpr> SqlParser::ParseExpr() {
    NestingGuard guard(m_depth);
    return ParseLogical(0);
}

// The logical operators, from the loosest to the tightest; Not binds tighter than all of them.
std::unique_ptr<SqlExpr> SqlParser::ParseLogical(std::size_t level) {
    static constexpr std::array<std::string_view, 5> kOperators = {"IMP", "EQV", "XOR", "OR",
                                                                   "AND"};
    if (level == kOperators.size()) {
        return ParseNot();
    }
    auto left = ParseLogical(level + 1);
    while (AcceptKeyword(kOperators[level])) {
        left = MakeBinary(std::string(kOperators[level]), std::move(left), ParseLogical(level + 1));
    }
    return left;
}

std::unique_ptr<SqlExpr> SqlParser::ParseNot() {
    if (AcceptKeyword("NOT")) {
        NestingGuard guard(m_depth);
        auto expr = MakeExpr(SqlExprKind::Unary, "NOT");
        expr->args.push_back(ParseNot());
        return Sealed(std::move(expr));
    }
    return ParseComparison();
}

std::unique_ptr<SqlExpr> SqlParser::ParseComparison() {
    auto left = ParseConcat();
    for (;;) {
        const SqlToken& token = Peek();
        if (token.kind == SqlTokenKind::Operator &&
            (token.text == "=" || token.text == "<>" || token.text == "<" || token.text == ">" ||
             token.text == "<=" || token.text == ">=")) {
            std::string op = Next().text;
            const bool all = IsKeyword(Peek(), "ALL");
            if ((all || IsKeyword(Peek(), "ANY") || IsKeyword(Peek(), "SOME")) &&
                IsOperator(Peek(1), "(") && IsKeyword(Peek(2), "SELECT")) {
                Next();
                auto expr =
                    ParseParenthesizedQuery(all ? SqlExprKind::AllQuery : SqlExprKind::AnyQuery);
                expr->text = std::move(op);
                expr->args.push_back(std::move(left));
                left = Sealed(std::move(expr));
                continue;
            }
            left = MakeBinary(std::move(op), std::move(left), ParseConcat());
            continue;
        }
        if (AcceptKeyword("IS")) {
            auto expr = MakeExpr(SqlExprKind::IsNull, {});
            expr->negated = AcceptKeyword("NOT");
            ExpectKeyword("NULL");
            expr->args.push_back(std::move(left));
            left = Sealed(std::move(expr));
            continue;
        }
        const bool negated =
            IsKeyword(token, "NOT") && (IsKeyword(Peek(1), "LIKE") ||
                                        IsKeyword(Peek(1), "BETWEEN") || IsKeyword(Peek(1), "IN"));
        if (negated) {
            Next();
        }
        if (AcceptKeyword("LIKE")) {
            auto expr = MakeExpr(SqlExprKind::Like, {});
            expr->negated = negated;
            expr->args.push_back(std::move(left));
            expr->args.push_back(ParseConcat());
            left = Sealed(std::move(expr));
        } else if (AcceptKeyword("BETWEEN")) {
            auto expr = MakeExpr(SqlExprKind::Between, {});
            expr->negated = negated;
            expr->args.push_back(std::move(left));
            expr->args.push_back(ParseConcat());
            ExpectKeyword("AND");
            expr->args.push_back(ParseConcat());
            left = Sealed(std::move(expr));
        } else if (AcceptKeyword("IN")) {
            ExpectOperator("(");
            const bool subquery = IsKeyword(Peek(), "SELECT");
            auto expr = MakeExpr(subquery ? SqlExprKind::InQuery : SqlExprKind::InList, {});
            expr->negated = negated;
            expr->args.push_back(std::move(left));
            if (subquery) {
                expr->query = ParseQuery();
            } else {
                do {
                    expr->args.push_back(ParseExpr());
                } while (AcceptOperator(","));
            }
            ExpectOperator(")");
            left = Sealed(std::move(expr));
        } else {
            return left;
        }
    }
}

std::unique_ptr<SqlExpr> SqlParser::ParseConcat() {
    auto left = ParseAdditive();
    while (AcceptOperator("&")) {
        left = MakeBinary("&", std::move(left), ParseAdditive());
    }
    return left;
}

std::unique_ptr<SqlExpr> SqlParser::ParseAdditive() {
    auto left = ParseMod();
    for (;;) {
        if (AcceptOperator("+")) {
            left = MakeBinary("+", std::move(left), ParseMod());
        } else if (AcceptOperator("-")) {
            left = MakeBinary("-", std::move(left), ParseMod());
        } else {
            return left;
        }
    }
}

std::unique_ptr<SqlExpr> SqlParser::ParseMod() {
    auto left = ParseIntDiv();
    while (AcceptKeyword("MOD")) {
        left = MakeBinary("MOD", std::move(left), ParseIntDiv());
    }
    return left;
}

std::unique_ptr<SqlExpr> SqlParser::ParseIntDiv() {
    auto left = ParseMultiplicative();
    while (AcceptOperator("\\")) {
        left = MakeBinary("\\", std::move(left), ParseMultiplicative());
    }
    return left;
}

std::unique_ptr<SqlExpr> SqlParser::ParseMultiplicative() {
    auto left = ParseUnary();
    for (;;) {
        if (AcceptOperator("*")) {
            left = MakeBinary("*", std::move(left), ParseUnary());
        } else if (AcceptOperator("/")) {
            left = MakeBinary("/", std::move(left), ParseUnary());
        } else {
            return left;
        }
    }
}

std::unique_ptr<SqlExpr> SqlParser::ParseUnary() {
    const SqlToken& token = Peek();
    if (IsOperator(token, "-") || IsOperator(token, "+")) {
        auto expr = MakeExpr(SqlExprKind::Unary, token.text);
        Next();
        NestingGuard guard(m_depth);
        expr->args.push_back(ParseUnary());
        return Sealed(std::move(expr));
    }
    return ParsePower();
}

std::unique_ptr<SqlExpr> SqlParser::ParsePower() {
    auto left = ParsePrimary();
    while (AcceptOperator("^")) {
        left = MakeBinary("^", std::move(left), ParseExponent());
    }
    return left;
}

// The right operand of ^ may carry its own sign: 2 ^ -1.
std::unique_ptr<SqlExpr> SqlParser::ParseExponent() {
    const SqlToken& token = Peek();
    if (IsOperator(token, "-") || IsOperator(token, "+")) {
        auto expr = MakeExpr(SqlExprKind::Unary, token.text);
        Next();
        NestingGuard guard(m_depth);
        expr->args.push_back(ParseExponent());
        return Sealed(std::move(expr));
    }
    return ParsePrimary();
}

std::unique_ptr<SqlExpr> SqlParser::ParsePrimary() {
    const SqlToken& token = Peek();
    switch (token.kind) {
        case SqlTokenKind::Number:
            return MakeExpr(SqlExprKind::Number, Next().text);
        case SqlTokenKind::Text:
            return MakeExpr(SqlExprKind::Text, Next().text);
        case SqlTokenKind::Date:
            return MakeExpr(SqlExprKind::Date, Next().text);
        case SqlTokenKind::QuotedName:
        case SqlTokenKind::Name:
            return ParseNameOrCall();
        case SqlTokenKind::Operator:
            if (IsOperator(token, "?")) {
                Next();
                return MakeExpr(SqlExprKind::Parameter, std::to_string(++m_parameterCount));
            }
            if (IsOperator(token, "(")) {
                if (IsKeyword(Peek(1), "SELECT")) {
                    return ParseParenthesizedQuery(SqlExprKind::ScalarQuery);
                }
                Next();
                auto inner = ParseExpr();
                ExpectOperator(")");
                return inner;
            }
            break;
        case SqlTokenKind::End:
            break;
    }
    Fail();
}

std::unique_ptr<SqlExpr> SqlParser::ParseNameOrCall() {
    const SqlToken& token = Peek();
    if (token.kind == SqlTokenKind::Name) {
        if (IsKeyword(token, "TRUE") || IsKeyword(token, "YES")) {
            Next();
            return MakeExpr(SqlExprKind::Boolean, "-1");
        }
        if (IsKeyword(token, "FALSE") || IsKeyword(token, "NO")) {
            Next();
            return MakeExpr(SqlExprKind::Boolean, "0");
        }
        if (IsKeyword(token, "NULL")) {
            Next();
            return MakeExpr(SqlExprKind::Null, {});
        }
        if (IsKeyword(token, "EXISTS")) {
            Next();
            if (!IsOperator(Peek(), "(") || !IsKeyword(Peek(1), "SELECT")) {
                Fail();
            }
            return ParseParenthesizedQuery(SqlExprKind::Exists);
        }
        // Left and Right are functions as well as join words.
        const bool isCall = IsOperator(Peek(1), "(") &&
                            (!IsReservedWord(token) || FindAccessFunction(token.text) != nullptr);
        if (IsReservedWord(token) && !isCall) {
            Fail();
        }
        if (isCall) {
            auto call = MakeExpr(SqlExprKind::Call, Next().text);
            Next();
            if (!AcceptOperator(")")) {
                if (IsOperator(Peek(), "*") && IsOperator(Peek(1), ")")) {
                    Next();
                    call->args.push_back(MakeExpr(SqlExprKind::Star, "*"));
                } else {
                    do {
                        call->args.push_back(ParseExpr());
                    } while (AcceptOperator(","));
                }
                ExpectOperator(")");
            }
            return Sealed(std::move(call));
        }
    }
    auto column = MakeExpr(SqlExprKind::Column, {});
    column->text = Next().text;
    // Forms!Orders!OrderID has more parts than a field of a table: the name is then not found.
    while (IsOperator(Peek(), ".") || IsOperator(Peek(), "!")) {
        Next();
        // After the dot any word names the field, reserved or not.
        if (Peek().kind != SqlTokenKind::Name && Peek().kind != SqlTokenKind::QuotedName) {
            Fail();
        }
        column->qualifier += (column->qualifier.empty() ? "" : ".") + column->text;
        column->text = Next().text;
    }
    return column;
}

std::unique_ptr<SqlExpr> SqlParser::ParseParenthesizedQuery(SqlExprKind kind) {
    ExpectOperator("(");
    auto expr = MakeExpr(kind, {});
    expr->query = ParseQuery();
    ExpectOperator(")");
    return expr;
}

}  // namespace quillmar::driver
