#include "driver/sql/SqlGenerator.h"

#include <initializer_list>
#include <string_view>

#include "driver/sql/AccessFunctionCatalog.h"
#include "driver/sql/AccessNames.h"
#include "driver/sql/SqlErrors.h"
#include "driver/sql/SqlTypeRules.h"

namespace quillmar::driver {

namespace {

constexpr std::string_view kCollate = " COLLATE ACCESSTEXT";
constexpr std::size_t kMaxAliasUses = 10000;

bool IsComparisonOperator(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// An expression SQLite evaluates to 1, 0 or Null, where Access has -1, 0 or Null.
bool IsCondition(const SqlExpr& expr) {
    switch (expr.kind) {
        case SqlExprKind::Unary:
            return expr.text == "NOT";
        case SqlExprKind::Binary:
            return IsLogicalOperator(expr.text) || IsComparisonOperator(expr.text);
        case SqlExprKind::Like:
        case SqlExprKind::Between:
        case SqlExprKind::InList:
        case SqlExprKind::InQuery:
        case SqlExprKind::AnyQuery:
        case SqlExprKind::AllQuery:
        case SqlExprKind::Exists:
        case SqlExprKind::IsNull:
            return true;
        default:
            return false;
    }
}

// Text that SQLite would compare by bytes: everything textual but a table's own text column.
bool NeedsCollation(const SqlExpr& expr) {
    return IsTextKind(expr.type.type) && !expr.plainTableText;
}

bool IsNumberLike(const SqlExpr& expr) {
    return expr.kind == SqlExprKind::Null || IsNumericKind(expr.type.type) ||
           expr.type.type == AccessType::DateTime;
}

bool IsTextValue(const SqlExpr& expr) {
    return expr.kind == SqlExprKind::Null || IsTextKind(expr.type.type);
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            joined.append(separator);
        }
        joined.append(parts[i]);
    }
    return joined;
}

// Joins pieces by appending; GCC 12 warns falsely (-Wrestrict) on some chains of operator+.
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        joined.append(part);
    }
    return joined;
}

std::string HiddenName(std::string_view prefix, std::size_t index) {
    return QuoteIdentifier(std::string(prefix) + std::to_string(index));
}

}  // namespace

std::string SqlGenerator::Query(const SqlQuery& query) {
    if (query.selects.size() == 1) {
        return Select(query.selects.front(), &query.orderBy, false);
    }
    std::string sql;
    for (std::size_t i = 0; i < query.selects.size(); ++i) {
        if (i > 0) {
            sql += query.unionAll[i - 1] ? " UNION ALL " : " UNION ";
        }
        const SqlSelect& member = query.selects[i];
        // A member with TOP sorts and limits on its own, which SQLite allows only in a subquery.
        if (member.hasTop) {
            sql += "SELECT * FROM (" + Select(member, nullptr, true) + ")";
        } else {
            sql += Select(member, nullptr, true);
        }
    }
    std::vector<std::string> keys;
    for (const auto& key : query.orderBy) {
        std::string term = std::to_string(key.outputIndex + 1);
        if (IsTextKind(query.columns[static_cast<std::size_t>(key.outputIndex)].type.type)) {
            term += kCollate;
        }
        keys.push_back(term + (key.descending ? " DESC" : ""));
    }
    if (!keys.empty()) {
        sql += " ORDER BY " + Join(keys, ", ");
    }
    return sql;
}

std::string SqlGenerator::Select(const SqlSelect& select, const std::vector<SqlOrderItem>* orderBy,
                                 bool collateTextItems) {
    const bool ordered = orderBy && !orderBy->empty();
    const bool collate = collateTextItems || select.distinct;
    if (select.hasTop && (ordered || select.topPercent)) {
        return SelectWithTop(select, orderBy, collate);
    }
    std::vector<std::string> items;
    for (std::size_t i = 0; i < select.items.size(); ++i) {
        items.push_back(Item(*select.items[i].expr, collate) + " AS " +
                        QuoteIdentifier(select.items[i].outputName));
    }
    std::string sql = select.distinct ? "SELECT DISTINCT " : "SELECT ";
    sql += Join(items, ", ") + Clauses(select);
    if (ordered) {
        std::vector<std::string> keys;
        for (const auto& key : *orderBy) {
            keys.push_back(OrderKey(select, key) + (key.descending ? " DESC" : ""));
        }
        sql += " ORDER BY " + Join(keys, ", ");
    }
    if (select.hasTop) {
        sql += " LIMIT " + select.topCount;
    }
    return sql;
}

// Access's TOP n keeps every row that ties with the n-th on the sort keys, and TOP n PERCENT
// takes n percent of the rows rounded up: the rows are ranked over the result (after DISTINCT)
// and filtered by rank.
std::string SqlGenerator::SelectWithTop(const SqlSelect& select,
                                        const std::vector<SqlOrderItem>* orderBy,
                                        bool collateTextItems) {
    std::vector<std::string> inner;
    std::vector<std::string> outer;
    for (std::size_t i = 0; i < select.items.size(); ++i) {
        inner.push_back(Item(*select.items[i].expr, collateTextItems) + " AS " +
                        HiddenName("__c", i));
        outer.push_back(HiddenName("__c", i) + " AS " +
                        QuoteIdentifier(select.items[i].outputName));
    }
    std::vector<std::string> rankKeys;
    if (orderBy) {
        for (std::size_t k = 0; k < orderBy->size(); ++k) {
            inner.push_back(OrderKey(select, (*orderBy)[k]) + " AS " + HiddenName("__k", k));
            rankKeys.push_back(HiddenName("__k", k) + ((*orderBy)[k].descending ? " DESC" : ""));
        }
    }
    const std::string ranking = rankKeys.empty()
                                    ? "row_number() OVER ()"
                                    : "rank() OVER (ORDER BY " + Join(rankKeys, ", ") + ")";
    std::string sql =
        "SELECT " + Join(outer, ", ") + " FROM (SELECT *, " + ranking + " AS \"__rank\"" +
        (select.topPercent ? ", count(*) OVER () AS \"__count\"" : "") + " FROM (SELECT " +
        (select.distinct ? "DISTINCT " : "") + Join(inner, ", ") + Clauses(select) + ")) WHERE ";
    sql += select.topPercent ? "(\"__rank\" - 1) * 100 < \"__count\" * " + select.topCount
                             : "\"__rank\" <= " + select.topCount;
    if (!rankKeys.empty()) {
        sql += " ORDER BY " + Join(rankKeys, ", ");
    }
    return sql;
}

std::string SqlGenerator::Item(const SqlExpr& expr, bool collateText) {
    std::string sql = Value(expr);
    if (collateText && NeedsCollation(expr)) {
        sql += kCollate;
    }
    return sql;
}

std::string SqlGenerator::Clauses(const SqlSelect& select) {
    std::string sql;
    if (!select.from.empty()) {
        std::vector<std::string> refs;
        for (const auto& ref : select.from) {
            refs.push_back(TableRef(*ref));
        }
        sql += " FROM " + Join(refs, ", ");
    }
    if (select.where) {
        sql += " WHERE " + Condition(*select.where);
    }
    if (!select.distinctRowKeys.empty()) {
        sql += " GROUP BY " + Join(select.distinctRowKeys, ", ");
    } else if (!select.groupBy.empty()) {
        std::vector<std::string> keys;
        for (const auto& key : select.groupBy) {
            keys.push_back(Key(*key));
        }
        sql += " GROUP BY " + Join(keys, ", ");
    }
    if (select.having) {
        sql += " HAVING " + Condition(*select.having);
    }
    return sql;
}

std::string SqlGenerator::TableRef(const SqlTableRef& ref) {
    switch (ref.kind) {
        case SqlTableRef::Kind::Named:
            return ref.sqlAlias == ref.tableName
                       ? QuoteIdentifier(ref.tableName)
                       : QuoteIdentifier(ref.tableName) + " AS " + QuoteIdentifier(ref.sqlAlias);
        case SqlTableRef::Kind::Derived:
            return "(" + Query(*ref.query) + ") AS " + QuoteIdentifier(ref.sqlAlias);
        case SqlTableRef::Kind::Join: {
            // Joins nest to the left as SQLite reads them; one nested on the right keeps its
            // parentheses.
            std::string right = TableRef(*ref.right);
            if (ref.right->kind == SqlTableRef::Kind::Join) {
                right = "(" + right + ")";
            }
            const char* join = ref.join == SqlJoinKind::Inner  ? " INNER JOIN "
                               : ref.join == SqlJoinKind::Left ? " LEFT JOIN "
                                                               : " RIGHT JOIN ";
            return TableRef(*ref.left) + join + right + " ON " + Condition(*ref.on);
        }
    }
    return {};
}

std::string SqlGenerator::OrderKey(const SqlSelect& select, const SqlOrderItem& key) {
    if (key.outputIndex >= 0) {
        return Key(*select.items[static_cast<std::size_t>(key.outputIndex)].expr);
    }
    return Key(*key.expr);
}

std::string SqlGenerator::Key(const SqlExpr& expr) {
    return NeedsCollation(expr) ? Value(expr) + std::string(kCollate) : Value(expr);
}

std::string SqlGenerator::Value(const SqlExpr& expr) {
    return IsCondition(expr) ? "-(" + Raw(expr) + ")" : Raw(expr);
}

std::string SqlGenerator::Condition(const SqlExpr& expr) {
    return Raw(expr);
}

std::string SqlGenerator::Raw(const SqlExpr& expr) {
    switch (expr.kind) {
        case SqlExprKind::Number:
        case SqlExprKind::Boolean:
            return expr.text;
        case SqlExprKind::Text:
            return QuoteText(expr.text);
        case SqlExprKind::Date:
            return "acc_dateliteral(" + QuoteText(expr.text) + ")";
        case SqlExprKind::Null:
            return "NULL";
        case SqlExprKind::Parameter:
            // numbered, so that an expression written twice (a sort key, an alias) is one
            // parameter
            return "?" + expr.text;
        case SqlExprKind::Column:
            if (expr.binding != SqlColumnBinding::Alias) {
                return expr.fieldSql;
            }
            if (++m_aliasUses > kMaxAliasUses) {
                ThrowSyntaxError(
                    "The query is too complex: its aliases build on each other too often");
            }
            return "(" + Value(*expr.aliasOf) + ")";
        case SqlExprKind::Star:
            return "*";
        case SqlExprKind::Unary:
            if (expr.text == "NOT") {
                return "(NOT " + Condition(*expr.args[0]) + ")";
            }
            return expr.text == "-" ? "(- " + Value(*expr.args[0]) + ")" : Value(*expr.args[0]);
        case SqlExprKind::Binary:
            return Binary(expr);
        case SqlExprKind::Like: {
            const std::string like =
                "acc_like(" + Value(*expr.args[0]) + ", " + Value(*expr.args[1]) + ")";
            return expr.negated ? "(NOT " + like + ")" : like;
        }
        case SqlExprKind::Between:
            return "(" + CollatedOperand(*expr.args[0], NeedsCollation(*expr.args[0])) +
                   (expr.negated ? " NOT BETWEEN " : " BETWEEN ") + Value(*expr.args[1]) + " AND " +
                   Value(*expr.args[2]) + ")";
        case SqlExprKind::InList: {
            std::vector<std::string> values;
            bool textual = IsTextKind(expr.args[0]->type.type);
            for (std::size_t i = 1; i < expr.args.size(); ++i) {
                values.push_back(Value(*expr.args[i]));
                textual = textual || IsTextKind(expr.args[i]->type.type);
            }
            return "(" + CollatedOperand(*expr.args[0], textual && !expr.args[0]->plainTableText) +
                   (expr.negated ? " NOT IN (" : " IN (") + Join(values, ", ") + "))";
        }
        case SqlExprKind::InQuery: {
            const bool textual = IsTextKind(expr.args[0]->type.type) ||
                                 IsTextKind(expr.query->columns.front().type.type);
            return "(" + CollatedOperand(*expr.args[0], textual && !expr.args[0]->plainTableText) +
                   (expr.negated ? " NOT IN (" : " IN (") + Query(*expr.query) + "))";
        }
        case SqlExprKind::AnyQuery:
        case SqlExprKind::AllQuery:
            return Quantified(expr);
        case SqlExprKind::Exists:
            return std::string(expr.negated ? "(NOT EXISTS (" : "(EXISTS (") + Query(*expr.query) +
                   "))";
        case SqlExprKind::IsNull:
            return "(" + Value(*expr.args[0]) + (expr.negated ? " IS NOT NULL)" : " IS NULL)");
        case SqlExprKind::ScalarQuery:
            return "(" + Query(*expr.query) + ")";
        case SqlExprKind::Call:
            return Call(expr);
    }
    return {};
}

// SQLite has no ANY or ALL: x > ANY (q) holds when some row of q is below x, x > ALL (q) when no
// row of q fails to be below x (so a Null in q, as in SQL, never makes it hold).
std::string SqlGenerator::Quantified(const SqlExpr& expr) {
    const SqlExpr& value = *expr.args[0];
    const SqlResultColumn& column = expr.query->columns.front();
    const bool all = expr.kind == SqlExprKind::AllQuery;
    const std::string row = all ? "\"__all\"" : "\"__any\"";
    const bool collate = (IsTextKind(value.type.type) || IsTextKind(column.type.type));
    std::string comparison = Concat({"(", CollatedOperand(value, collate), " ", expr.text, " ", row,
                                     ".", QuoteIdentifier(column.name), ")"});
    return Concat({all ? "(NOT EXISTS (SELECT 1 FROM (" : "(EXISTS (SELECT 1 FROM (",
                   Query(*expr.query), ") AS ", row, " WHERE ", comparison,
                   all ? " IS NOT 1))" : "))"});
}

// A date is held as a number: where Access turns it into text, it shows as General Date does.
std::string SqlGenerator::TextOperand(const SqlExpr& operand) {
    return operand.type.type == AccessType::DateTime
               ? "acc_format(" + Value(operand) + ", 'General Date')"
               : Value(operand);
}

std::string SqlGenerator::CollatedOperand(const SqlExpr& operand, bool collate) {
    return collate ? Value(operand) + std::string(kCollate) : Value(operand);
}

std::string SqlGenerator::Binary(const SqlExpr& expr) {
    const std::string& op = expr.text;
    const SqlExpr& left = *expr.args[0];
    const SqlExpr& right = *expr.args[1];
    if (op == "AND" || op == "OR") {
        return Concat({"(", Condition(left), " ", op, " ", Condition(right), ")"});
    }
    // SQLite's NOT makes any truth 0 or 1 and keeps Null, so these have Access's three values:
    // Xor and Eqv are Null with either side Null, Imp is (Not a) Or b.
    if (op == "XOR" || op == "EQV" || op == "IMP") {
        const char* joint = op == "XOR" ? ") <> (NOT " : op == "EQV" ? ") = (NOT " : ") OR (";
        return Concat({"((NOT ", Condition(left), joint, Condition(right), "))"});
    }
    if (IsComparisonOperator(op)) {
        return Comparison(left, op, right);
    }
    if (op == "&") {
        return "acc_concat(" + TextOperand(left) + ", " + TextOperand(right) + ")";
    }
    const std::string a = Value(left);
    const std::string b = Value(right);
    // Currency is exact to four decimals: the binary rounding of a sum or product is taken off.
    const bool currency = expr.type.type == AccessType::Currency;
    if (op == "+") {
        if (IsNumberLike(left) && IsNumberLike(right)) {
            return currency ? "round(" + a + " + " + b + ", 4)" : "(" + a + " + " + b + ")";
        }
        if (IsTextValue(left) && IsTextValue(right)) {
            return "(" + a + " || " + b + ")";
        }
        return "acc_add(" + a + ", " + b + ")";
    }
    if (op == "-" || op == "*") {
        return currency ? Concat({"round(", a, " ", op, " ", b, ", 4)"})
                        : Concat({"(", a, " ", op, " ", b, ")"});
    }
    const char* function = op == "/"    ? "acc_div"
                           : op == "\\" ? "acc_intdiv"
                           : op == "^"  ? "acc_pow"
                                        : "acc_mod";
    return std::string(function) + "(" + a + ", " + b + ")";
}

// Text compares without regard to case; a table's text column brings ACCESSTEXT itself, and
// SQLite takes the collation of either side's column, so only other text needs it written.
std::string SqlGenerator::Comparison(const SqlExpr& left, const std::string& op,
                                     const SqlExpr& right) {
    const bool textual = IsTextKind(left.type.type) || IsTextKind(right.type.type);
    const bool collate = textual && !left.plainTableText && !right.plainTableText;
    return Concat({"(", CollatedOperand(left, collate), " ", op, " ", Value(right), ")"});
}

std::string SqlGenerator::Call(const SqlExpr& expr) {
    const AccessFunctionInfo& info = *FindAccessFunction(expr.text);
    const std::string_view name = info.name;
    if (name == "IIf") {
        return "CASE WHEN " + Condition(*expr.args[0]) + " THEN " + Value(*expr.args[1]) +
               " ELSE " + Value(*expr.args[2]) + " END";
    }
    std::string sqlName(info.sqlName);
    if (name == "Sum" && expr.args[0]->type.type == AccessType::Currency) {
        sqlName = "acc_sum_currency";
    }
    if (name == "CStr" && expr.args[0]->type.type == AccessType::DateTime) {
        return TextOperand(*expr.args[0]);
    }
    std::vector<std::string> args;
    for (const auto& arg : expr.args) {
        const bool collate = (name == "Min" || name == "Max") && NeedsCollation(*arg);
        args.push_back(CollatedOperand(*arg, collate));
    }
    const std::string call = sqlName + "(" + Join(args, ", ") + ")";
    return name == "Avg" && expr.type.type == AccessType::Currency ? "round(" + call + ", 4)"
                                                                   : call;
}

}  // namespace quillmar::driver
