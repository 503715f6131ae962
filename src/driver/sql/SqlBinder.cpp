#include "driver/sql/SqlBinder.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "driver/DriverError.h"
#include "driver/sql/AccessFunctionCatalog.h"
#include "driver/sql/AccessNames.h"
#include "driver/sql/SqlErrors.h"
#include "driver/sql/SqlTypeRules.h"

namespace quillmar::driver {

namespace {

ColumnType Kind(AccessType type) {
    ColumnType result;
    result.type = type;
    return result;
}

ColumnType NumberLiteralType(const std::string& digits) {
    if (digits.find_first_of(".eE") != std::string::npos) {
        return Kind(AccessType::Double);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 2147483647LL ||
        value < -2147483648LL) {
        return Kind(AccessType::Double);
    }
    return Kind(value >= -32768 && value <= 32767 ? AccessType::Integer : AccessType::Long);
}

// A column reference written by the query, not produced by `*`.
std::string WrittenName(const SqlExpr& column) {
    return column.qualifier.empty() ? column.text : column.qualifier + "." + column.text;
}

bool IsNullLiteral(const SqlExpr& expr) {
    return expr.kind == SqlExprKind::Null;
}

// The kind the value arguments of IIf, Choose or Switch share, the literal Null taking no part.
ColumnType BranchesType(const SqlExpr& call, std::string_view function) {
    std::vector<const SqlExpr*> values;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const bool isValue = function == "IIf"      ? i >= 1
                             : function == "Choose" ? i >= 1
                                                    : i % 2 == 1;
        if (isValue && !IsNullLiteral(*call.args[i])) {
            values.push_back(call.args[i].get());
        }
    }
    if (values.empty()) {
        return {};
    }
    ColumnType common = values.front()->type;
    for (const SqlExpr* value : values) {
        common = CommonType(common, value->type);
    }
    return common;
}

ColumnType CallResultType(const SqlExpr& call, const AccessFunctionInfo& info) {
    const ColumnType first = call.args.empty() ? ColumnType{} : call.args.front()->type;
    switch (info.rule) {
        case FunctionResultRule::Fixed:
            return Kind(info.fixedType);
        case FunctionResultRule::FirstArgument: {
            ColumnType type = first;
            type.autoNumber = false;
            return type;
        }
        case FunctionResultRule::Numeric:
            if (first.type == AccessType::Boolean) {
                return Kind(AccessType::Integer);
            }
            return Kind(IsNumericKind(first.type) || first.type == AccessType::DateTime
                            ? first.type
                            : AccessType::Double);
        case FunctionResultRule::Branches:
            return BranchesType(call, info.name);
        case FunctionResultRule::Sum:
            if (first.type == AccessType::Currency || first.type == AccessType::Numeric) {
                return Kind(first.type);
            }
            if (first.type == AccessType::Unknown) {
                return {};
            }
            return Kind(IsWholeKind(first.type) ? AccessType::Long : AccessType::Double);
        case FunctionResultRule::Average:
            if (first.type == AccessType::Currency || first.type == AccessType::Numeric) {
                return Kind(first.type);
            }
            return Kind(AccessType::Double);
    }
    return {};
}

// Access refuses to compare a number field with a quoted text or a text field with a number, as
// in OrderID = '10248'.
void CheckComparable(const SqlExpr& field, const SqlExpr& literal) {
    if (field.kind != SqlExprKind::Column) {
        return;
    }
    const bool numberField = IsNumericKind(field.type.type);
    const bool textField = IsTextKind(field.type.type);
    if ((numberField && literal.kind == SqlExprKind::Text) ||
        (textField && literal.kind == SqlExprKind::Number)) {
        throw DriverError("22018", "Data type mismatch in criteria expression: '" +
                                       WrittenName(field) + "' compared with '" + literal.text +
                                       "'");
    }
}

// An aggregate call in the expression itself (not in a subquery of it).
bool ContainsAggregate(const SqlExpr& expr) {
    if (expr.kind == SqlExprKind::Call) {
        const AccessFunctionInfo* info = FindAccessFunction(expr.text);
        if (info && info->aggregate) {
            return true;
        }
    }
    return std::any_of(expr.args.begin(), expr.args.end(),
                       [](const auto& arg) { return arg && ContainsAggregate(*arg); });
}

// The name SQLite gives a table's rowid, unless a column of the table takes it.
const char* RowidName(const std::vector<SqlResultColumn>& columns) {
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const SqlResultColumn& c) { return SameName(c.name, name); })) {
            return name;
        }
    }
    return nullptr;
}

}  // namespace

void SqlBinder::BindStatement(SqlQuery& query) {
    BindQuery(query, nullptr);
}

void SqlBinder::BindQuery(SqlQuery& query, Scope* parent) {
    const bool single = query.selects.size() == 1;
    query.columns = BindSelect(query.selects.front(), parent, single ? &query.orderBy : nullptr);
    if (single) {
        return;
    }
    // A UNION's column has the kind its members share; a member's Null takes no part.
    std::vector<bool> typed;
    for (const auto& item : query.selects.front().items) {
        typed.push_back(!IsNullLiteral(*item.expr));
    }
    for (std::size_t i = 1; i < query.selects.size(); ++i) {
        const auto member = BindSelect(query.selects[i], parent, nullptr);
        if (member.size() != query.columns.size()) {
            ThrowSyntaxError(
                "The number of columns in the selects of the UNION query do not match");
        }
        for (std::size_t c = 0; c < member.size(); ++c) {
            SqlResultColumn& column = query.columns[c];
            if (!IsNullLiteral(*query.selects[i].items[c].expr)) {
                column.type = typed[c] ? CommonType(column.type, member[c].type) : member[c].type;
                typed[c] = true;
            }
            if (column.baseTable != member[c].baseTable ||
                column.baseColumn != member[c].baseColumn) {
                column.baseTable.clear();
                column.baseColumn.clear();
            }
        }
    }
    BindUnionOrderBy(query);
}

std::vector<SqlResultColumn> SqlBinder::BindSelect(SqlSelect& select, Scope* parent,
                                                   std::vector<SqlOrderItem>* orderBy) {
    Scope scope;
    scope.parent = parent;
    scope.select = &select;
    for (auto& ref : select.from) {
        BindTableRef(*ref, scope);
    }
    scope.shownBySelectList.assign(scope.sources.size(), false);
    ExpandStars(select, scope);
    scope.itemStates.assign(select.items.size(), ItemState::Unbound);
    scope.bindingItems = true;
    for (std::size_t i = 0; i < select.items.size(); ++i) {
        BindItem(scope, i);
    }
    scope.bindingItems = false;
    if (select.where) {
        BindExpr(*select.where, scope);
    }
    for (auto& key : select.groupBy) {
        BindExpr(*key, scope);
    }
    if (select.having) {
        BindExpr(*select.having, scope);
    }
    if (select.hasTop) {
        double count = 0;
        const auto [end, error] = std::from_chars(
            select.topCount.data(), select.topCount.data() + select.topCount.size(), count);
        const bool whole = select.topCount.find_first_of(".eE") == std::string::npos;
        if (error != std::errc() || (!select.topPercent && !whole) ||
            (select.topPercent && count > 100)) {
            ThrowSyntaxError("The TOP value '" + select.topCount + "' is not valid");
        }
    }
    if (select.distinctRow) {
        BindDistinctRow(select, scope);
    }
    auto columns = NameResultColumns(select);
    if (orderBy) {
        BindOrderBy(*orderBy, scope);
    }
    return columns;
}

std::string SqlBinder::UniqueAlias(const std::string& wanted) {
    std::string alias = wanted;
    for (int n = 2; m_usedAliases.count(FoldName(alias)) != 0; ++n) {
        alias = wanted + "_" + std::to_string(n);
    }
    m_usedAliases.insert(FoldName(alias));
    return alias;
}

void SqlBinder::BindTableRef(SqlTableRef& ref, Scope& scope) {
    switch (ref.kind) {
        case SqlTableRef::Kind::Named: {
            const SchemaObject* object = m_schema.Find(ref.name);
            if (!object) {
                ThrowUnknownTable(ref.name);
            }
            ref.tableName = object->name;
            ref.sqlAlias = UniqueAlias(ref.alias.empty() ? object->name : ref.alias);
            Source source;
            source.name = ref.alias.empty() ? object->name : ref.alias;
            source.sqlAlias = ref.sqlAlias;
            if (!object->isQuery) {
                source.tableName = object->name;
            }
            for (const SchemaColumn& column : object->columns) {
                source.columns.push_back(SqlResultColumn{column.name, column.type, {}, {}});
            }
            scope.sources.push_back(std::move(source));
            return;
        }
        case SqlTableRef::Kind::Derived: {
            BindQuery(*ref.query, scope.parent);
            ref.sqlAlias = UniqueAlias(
                ref.alias.empty() ? "derived" + std::to_string(++m_derivedCount) : ref.alias);
            Source source;
            source.name = ref.alias;
            source.sqlAlias = ref.sqlAlias;
            source.columns = ref.query->columns;
            for (auto& column : source.columns) {
                column.baseTable.clear();
                column.baseColumn.clear();
            }
            scope.sources.push_back(std::move(source));
            return;
        }
        case SqlTableRef::Kind::Join:
            BindTableRef(*ref.left, scope);
            BindTableRef(*ref.right, scope);
            BindExpr(*ref.on, scope);
            return;
    }
}

// Access's DISTINCTROW keeps one row for each distinct combination of records of the sources whose
// fields the select list shows, so that the other sources of a join add no duplicates. It changes
// nothing when the list shows every source, and an aggregate query has its groups already.
void SqlBinder::BindDistinctRow(SqlSelect& select, const Scope& scope) {
    const auto& shown = scope.shownBySelectList;
    const bool aggregate =
        !select.groupBy.empty() || select.having ||
        std::any_of(select.items.begin(), select.items.end(),
                    [](const SqlSelectItem& item) { return ContainsAggregate(*item.expr); });
    if (aggregate || std::find(shown.begin(), shown.end(), true) == shown.end() ||
        std::find(shown.begin(), shown.end(), false) == shown.end()) {
        return;
    }
    for (std::size_t i = 0; i < scope.sources.size(); ++i) {
        if (!shown[i]) {
            continue;
        }
        const Source& source = scope.sources[i];
        const std::string qualifier = QuoteIdentifier(source.sqlAlias) + ".";
        const char* rowid = source.tableName.empty() ? nullptr : RowidName(source.columns);
        if (rowid) {
            select.distinctRowKeys.push_back(qualifier + rowid);
            continue;
        }
        for (const SqlResultColumn& column : source.columns) {
            select.distinctRowKeys.push_back(qualifier + QuoteIdentifier(column.name));
        }
    }
}

void SqlBinder::ExpandStars(SqlSelect& select, Scope& scope) {
    std::vector<SqlSelectItem> items;
    for (auto& item : select.items) {
        if (!item.star) {
            items.push_back(std::move(item));
            continue;
        }
        bool matched = false;
        for (std::size_t s = 0; s < scope.sources.size(); ++s) {
            const Source& source = scope.sources[s];
            if (!item.starQualifier.empty() && !SameName(source.name, item.starQualifier)) {
                continue;
            }
            matched = true;
            scope.shownBySelectList[s] = true;
            for (const SqlResultColumn& column : source.columns) {
                SqlSelectItem expanded;
                expanded.expr = std::make_unique<SqlExpr>();
                expanded.expr->kind = SqlExprKind::Column;
                expanded.expr->text = column.name;
                BindToSource(*expanded.expr, source, column);
                items.push_back(std::move(expanded));
            }
        }
        if (!matched) {
            if (item.starQualifier.empty()) {
                ThrowSyntaxError("SELECT * needs a table in its FROM clause");
            }
            ThrowUnknownTable(item.starQualifier);
        }
    }
    select.items = std::move(items);
}

void SqlBinder::BindItem(Scope& scope, std::size_t index) {
    if (scope.itemStates[index] == ItemState::Bound) {
        return;
    }
    SqlSelectItem& item = scope.select->items[index];
    if (scope.itemStates[index] == ItemState::Binding) {
        throw DriverError("42000", "Circular reference caused by alias '" + item.alias + "'");
    }
    scope.itemStates[index] = ItemState::Binding;
    BindExpr(*item.expr, scope);
    scope.itemStates[index] = ItemState::Bound;
}

std::vector<SqlResultColumn> SqlBinder::NameResultColumns(SqlSelect& select) {
    int expressionNumber = 1000;
    std::vector<SqlResultColumn> columns;
    std::vector<bool> isField;
    for (auto& item : select.items) {
        const SqlExpr& expr = *item.expr;
        SqlResultColumn column;
        column.type = expr.type;
        const bool field = expr.kind == SqlExprKind::Column;
        if (!item.alias.empty()) {
            column.name = item.alias;
        } else if (field) {
            column.name = expr.binding == SqlColumnBinding::Field ? expr.fieldName : expr.text;
        } else {
            column.name = "Expr" + std::to_string(expressionNumber++);
        }
        if (field && expr.binding == SqlColumnBinding::Field && !expr.baseTable.empty()) {
            column.baseTable = expr.baseTable;
            column.baseColumn = expr.fieldName;
        }
        isField.push_back(field && item.alias.empty() && expr.binding == SqlColumnBinding::Field);
        columns.push_back(std::move(column));
    }
    // A field whose name another result column has too is named with its table: Orders.OrderID.
    std::map<std::string, int> nameCounts;
    for (const auto& column : columns) {
        ++nameCounts[FoldName(column.name)];
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const SqlExpr& expr = *select.items[i].expr;
        if (isField[i] && nameCounts[FoldName(columns[i].name)] > 1 && !expr.sourceName.empty()) {
            columns[i].name = expr.sourceName + "." + columns[i].name;
        }
        select.items[i].outputName = columns[i].name;
    }
    return columns;
}

void SqlBinder::BindOrderBy(std::vector<SqlOrderItem>& orderBy, Scope& scope) {
    const auto& items = scope.select->items;
    for (auto& key : orderBy) {
        SqlExpr& expr = *key.expr;
        if (expr.kind == SqlExprKind::Number) {
            int position = 0;
            const auto [end, error] =
                std::from_chars(expr.text.data(), expr.text.data() + expr.text.size(), position);
            if (error != std::errc() || end != expr.text.data() + expr.text.size() ||
                position < 1 || static_cast<std::size_t>(position) > items.size()) {
                ThrowSyntaxError("The ORDER BY position " + expr.text + " names no column");
            }
            key.outputIndex = position - 1;
            continue;
        }
        if (expr.kind == SqlExprKind::Column && expr.qualifier.empty()) {
            const auto aliased = std::find_if(items.begin(), items.end(), [&](const auto& item) {
                return !item.alias.empty() && SameName(item.alias, expr.text);
            });
            if (aliased != items.end()) {
                key.outputIndex = static_cast<int>(aliased - items.begin());
                continue;
            }
        }
        BindExpr(expr, scope);
    }
}

void SqlBinder::BindUnionOrderBy(SqlQuery& query) {
    const SqlSelect& first = query.selects.front();
    for (auto& key : query.orderBy) {
        const SqlExpr& expr = *key.expr;
        int index = -1;
        if (expr.kind == SqlExprKind::Number) {
            int position = 0;
            std::from_chars(expr.text.data(), expr.text.data() + expr.text.size(), position);
            if (position >= 1 && static_cast<std::size_t>(position) <= query.columns.size()) {
                index = position - 1;
            }
        } else if (expr.kind == SqlExprKind::Column) {
            for (std::size_t i = 0; i < first.items.size() && index < 0; ++i) {
                const SqlExpr& item = *first.items[i].expr;
                const bool byName =
                    expr.qualifier.empty() && SameName(query.columns[i].name, expr.text);
                const bool byField =
                    item.binding == SqlColumnBinding::Field &&
                    SameName(item.fieldName, expr.text) &&
                    (expr.qualifier.empty() || SameName(item.sourceName, expr.qualifier));
                if (byName || byField) {
                    index = static_cast<int>(i);
                }
            }
        }
        if (index < 0) {
            ThrowSyntaxError("The ORDER BY expression near '" +
                             (expr.kind == SqlExprKind::Column ? WrittenName(expr) : expr.text) +
                             "' names no column of the UNION query");
        }
        key.outputIndex = index;
    }
}

void SqlBinder::BindExpr(SqlExpr& expr, Scope& scope) {
    for (auto& arg : expr.args) {
        if (arg && expr.kind != SqlExprKind::Call) {
            BindExpr(*arg, scope);
        }
    }
    switch (expr.kind) {
        case SqlExprKind::Number:
            expr.type = NumberLiteralType(expr.text);
            return;
        case SqlExprKind::Text:
            expr.type = Kind(AccessType::Text);
            return;
        case SqlExprKind::Date:
            expr.type = Kind(AccessType::DateTime);
            return;
        case SqlExprKind::Boolean:
            expr.type = Kind(AccessType::Boolean);
            return;
        case SqlExprKind::Null:
        case SqlExprKind::Parameter:
            return;
        case SqlExprKind::Column:
            BindColumn(expr, scope);
            return;
        case SqlExprKind::Star:
            ThrowSyntaxError("'*' is allowed only as the argument of Count");
        case SqlExprKind::Unary: {
            const ColumnType operand = expr.args[0]->type;
            if (expr.text == "NOT") {
                expr.type = Kind(AccessType::Boolean);
            } else if (operand.type == AccessType::Boolean) {
                expr.type = Kind(AccessType::Integer);
            } else if (IsNumericKind(operand.type) || operand.type == AccessType::DateTime) {
                expr.type = Kind(operand.type);
            } else {
                expr.type =
                    operand.type == AccessType::Unknown ? ColumnType{} : Kind(AccessType::Double);
            }
            return;
        }
        case SqlExprKind::Binary: {
            const std::string& op = expr.text;
            if (IsLogicalOperator(op)) {
                expr.type = Kind(AccessType::Boolean);
            } else if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" ||
                       op == ">=") {
                CheckComparable(*expr.args[0], *expr.args[1]);
                CheckComparable(*expr.args[1], *expr.args[0]);
                expr.type = Kind(AccessType::Boolean);
            } else {
                expr.type =
                    ArithmeticResultType(op, expr.args[0]->type, IsNullLiteral(*expr.args[0]),
                                         expr.args[1]->type, IsNullLiteral(*expr.args[1]));
            }
            return;
        }
        case SqlExprKind::Like:
        case SqlExprKind::Between:
        case SqlExprKind::InList:
        case SqlExprKind::IsNull:
            expr.type = Kind(AccessType::Boolean);
            return;
        case SqlExprKind::InQuery:
        case SqlExprKind::AnyQuery:
        case SqlExprKind::AllQuery:
        case SqlExprKind::Exists:
        case SqlExprKind::ScalarQuery:
            BindSubquery(expr, scope);
            return;
        case SqlExprKind::Call:
            BindCall(expr, scope);
            return;
    }
}

void SqlBinder::BindToSource(SqlExpr& expr, const Source& source, const SqlResultColumn& column) {
    expr.binding = SqlColumnBinding::Field;
    expr.type = column.type;
    expr.fieldName = column.name;
    expr.sourceName = source.name;
    expr.fieldSql = QuoteIdentifier(source.sqlAlias) + "." + QuoteIdentifier(column.name);
    expr.baseTable = source.tableName;
    expr.plainTableText = !source.tableName.empty() && IsTextKind(column.type.type);
}

void SqlBinder::BindColumn(SqlExpr& expr, Scope& scope) {
    if (expr.binding != SqlColumnBinding::Unbound) {
        return;
    }
    for (Scope* level = &scope; level; level = level->parent) {
        const Source* found = nullptr;
        const SqlResultColumn* foundColumn = nullptr;
        bool qualifierMatched = false;
        for (const Source& source : level->sources) {
            if (!expr.qualifier.empty() && !SameName(source.name, expr.qualifier)) {
                continue;
            }
            qualifierMatched = true;
            const auto column =
                std::find_if(source.columns.begin(), source.columns.end(),
                             [&](const SqlResultColumn& c) { return SameName(c.name, expr.text); });
            if (column == source.columns.end()) {
                continue;
            }
            if (found) {
                ThrowAmbiguousColumn(WrittenName(expr));
            }
            found = &source;
            foundColumn = &*column;
        }
        if (found) {
            BindToSource(expr, *found, *foundColumn);
            if (level->bindingItems) {
                level->shownBySelectList[static_cast<std::size_t>(found - level->sources.data())] =
                    true;
            }
            return;
        }
        // t.x where t is a source here but has no x: not looked for further out
        if (qualifierMatched && !expr.qualifier.empty()) {
            ThrowUnknownColumn(WrittenName(expr));
        }
        if (expr.qualifier.empty() && level->select && BindAlias(expr, *level)) {
            return;
        }
    }
    ThrowUnknownColumn(WrittenName(expr));
}

bool SqlBinder::BindAlias(SqlExpr& expr, Scope& scope) {
    auto& items = scope.select->items;
    for (std::size_t i = 0; i < items.size() && i < scope.itemStates.size(); ++i) {
        if (items[i].alias.empty() || !SameName(items[i].alias, expr.text)) {
            continue;
        }
        BindItem(scope, i);
        expr.binding = SqlColumnBinding::Alias;
        expr.aliasOf = items[i].expr.get();
        expr.type = items[i].expr->type;
        return true;
    }
    return false;
}

void SqlBinder::BindCall(SqlExpr& expr, Scope& scope) {
    const AccessFunctionInfo* info = FindAccessFunction(expr.text);
    if (!info) {
        throw DriverError("42000", "Undefined function '" + expr.text + "' in expression");
    }
    const int count = static_cast<int>(expr.args.size());
    if (count < info->minArguments || count > info->maxArguments) {
        throw DriverError("42000", "Wrong number of arguments used with function '" +
                                       std::string(info->name) + "'");
    }
    for (auto& arg : expr.args) {
        if (arg->kind == SqlExprKind::Star) {
            if (info->name != "Count") {
                ThrowSyntaxError("'*' is allowed only as the argument of Count");
            }
            continue;
        }
        BindExpr(*arg, scope);
    }
    expr.type = CallResultType(expr, *info);
}

void SqlBinder::BindSubquery(SqlExpr& expr, Scope& scope) {
    BindQuery(*expr.query, &scope);
    if (expr.kind != SqlExprKind::Exists && expr.query->columns.size() != 1) {
        ThrowSyntaxError("A subquery used as a value must select exactly one column");
    }
    if (expr.kind == SqlExprKind::ScalarQuery) {
        expr.type = expr.query->columns.front().type;
        expr.type.autoNumber = false;
    } else {
        expr.type = Kind(AccessType::Boolean);
    }
}

}  // namespace quillmar::driver
