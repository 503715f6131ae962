#include "driver/engine/SelectQueryBuilder.h"

#include <strings.h>

#include <cstdint>

#include "driver/engine/DatabaseSchema.h"

namespace quillmar::driver {

namespace {

enum Attribute {
    kStart = 0,
    kKind = 1,
    kParameter = 2,
    kOptions = 3,
    kExternalDatabase = 4,
    kInput = 5,
    kColumn = 6,
    kJoin = 7,
    kWhere = 8,
    kGroupBy = 9,
    kHaving = 10,
    kOrderBy = 11,
    kEnd = 255,
};

constexpr std::int64_t kSelectQuery = 1;
constexpr std::int64_t kAllFields = 1;
constexpr std::int64_t kDistinct = 2;
constexpr std::int64_t kOwnerAccess = 4;
constexpr std::int64_t kDistinctRow = 8;
constexpr std::int64_t kTop = 16;
constexpr std::int64_t kPercent = 32;
constexpr std::int64_t kKnownOptions =
    kAllFields | kDistinct | kOwnerAccess | kDistinctRow | kTop | kPercent;
// Access joins at most 32 tables in a query; a definition with many more is damaged.
constexpr std::size_t kMaxInputs = 255;

// The words of Access SQL that a name must be bracketed to be told from.
bool IsReservedWord(const std::string& name) {
    static constexpr const char* kWords[] = {
        "ALL",         "AND",    "AS",    "ASC",   "BETWEEN", "BY",    "DESC",    "DISTINCT",
        "DISTINCTROW", "EXISTS", "FALSE", "FROM",  "FULL",    "GROUP", "HAVING",  "IN",
        "INNER",       "INTO",   "IS",    "JOIN",  "LEFT",    "LIKE",  "MOD",     "NO",
        "NOT",         "NULL",   "ON",    "OR",    "ORDER",   "OUTER", "PERCENT", "RIGHT",
        "SELECT",      "TOP",    "TRUE",  "UNION", "WHERE",   "YES"};
    for (const char* word : kWords) {
        if (strcasecmp(word, name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return !IsReservedWord(name);
}

// A name as Access writes it: bracketed unless it is a plain word; nullopt for one that cannot
// be written (empty, or holding the closing bracket).
std::optional<std::string> WrittenName(const std::string& name) {
    if (name.empty() || name.find(']') != std::string::npos) {
        return std::nullopt;
    }
    return IsPlainName(name) ? name : "[" + name + "]";
}

std::string Conditions(const std::vector<std::string>& conditions) {
    if (conditions.size() == 1) {
        return conditions.front();
    }
    std::string text;
    for (const std::string& condition : conditions) {
        text += (text.empty() ? "(" : " AND (") + condition + ")";
    }
    return text;
}

std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

}  // namespace

SelectQueryBuilder::SelectQueryBuilder(const std::vector<QueryDefinitionRow>& rows)
    : m_sql(Build(rows)) {}

std::optional<std::string> SelectQueryBuilder::Build(const std::vector<QueryDefinitionRow>& rows) {
    std::optional<std::int64_t> kind;
    std::int64_t options = 0;
    std::string top;
    std::vector<std::string> columns, where, groupBy, having, orderBy;
    std::vector<const QueryDefinitionRow*> joins;
    for (const QueryDefinitionRow& row : rows) {
        switch (row.attribute) {
            case kStart:
            case kEnd:
                break;
            case kKind:
                kind = row.flag;
                break;
            case kOptions:
                options = row.flag.value_or(0);
                top = row.name1;
                break;
            case kInput:
                if (!AddInput(row)) {
                    return std::nullopt;
                }
                break;
            case kColumn:
                if (row.expression.empty()) {
                    return std::nullopt;
                }
                if (row.name1.empty()) {
                    columns.push_back(row.expression);
                } else if (const auto alias = WrittenName(row.name1)) {
                    columns.push_back(row.expression + " AS " + *alias);
                } else {
                    return std::nullopt;
                }
                break;
            case kJoin:
                joins.push_back(&row);
                break;
            case kWhere:
            case kGroupBy:
            case kHaving:
            case kOrderBy: {
                if (row.expression.empty()) {
                    return std::nullopt;
                }
                auto& clause = row.attribute == kWhere     ? where
                               : row.attribute == kGroupBy ? groupBy
                               : row.attribute == kHaving  ? having
                                                           : orderBy;
                const bool descending =
                    row.attribute == kOrderBy && strcasecmp(row.name1.c_str(), "D") == 0;
                clause.push_back(row.expression + (descending ? " DESC" : ""));
                break;
            }
            default:
                // Declared parameters, an external database, and what is not known here.
                return std::nullopt;
        }
    }
    if (kind != kSelectQuery || (options & ~kKnownOptions) != 0) {
        return std::nullopt;
    }
    for (const QueryDefinitionRow* join : joins) {
        if (!AddJoin(*join)) {
            return std::nullopt;
        }
    }
    std::string sql = "SELECT ";
    if (options & kDistinct) {
        sql += "DISTINCT ";
    } else if (options & kDistinctRow) {
        sql += "DISTINCTROW ";
    }
    if (options & kTop) {
        if (top.empty() || top.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        sql += "TOP " + top + ((options & kPercent) ? " PERCENT " : " ");
    }
    if (options & kAllFields) {
        columns.insert(columns.begin(), "*");
    }
    if (columns.empty()) {
        return std::nullopt;
    }
    sql += List(columns);
    if (!m_inputs.empty()) {
        sql += "\nFROM " + FromClause();
    }
    if (!where.empty()) {
        sql += "\nWHERE " + Conditions(where);
    }
    if (!groupBy.empty()) {
        sql += "\nGROUP BY " + List(groupBy);
    }
    if (!having.empty()) {
        sql += "\nHAVING " + Conditions(having);
    }
    if (!orderBy.empty()) {
        sql += "\nORDER BY " + List(orderBy);
    }
    return sql + ";";
}

bool SelectQueryBuilder::AddInput(const QueryDefinitionRow& row) {
    if (m_inputs.size() >= kMaxInputs) {
        return false;
    }
    Input input;
    const auto alias = WrittenName(row.name2);
    if (!row.expression.empty()) {
        // A subquery, which only its alias names.
        if (!alias) {
            return false;
        }
        input.text = "(" + row.expression + ") AS " + *alias;
        input.name = row.name2;
    } else {
        const auto table = WrittenName(row.name1);
        if (!table || (!row.name2.empty() && !alias)) {
            return false;
        }
        input.text = alias ? *table + " AS " + *alias : *table;
        input.name = alias ? row.name2 : row.name1;
    }
    m_rootOfInput.push_back(static_cast<int>(m_nodes.size()));
    m_nodes.push_back(JoinNode{static_cast<int>(m_inputs.size()), -1, -1, "", {}});
    m_inputs.push_back(std::move(input));
    return true;
}

// Joins the inputs Name1 and Name2 name. Each side is the outermost join it is already part of,
// so that Access's nesting comes out: "A INNER JOIN (B INNER JOIN C ON ...) ON ...". A further
// condition between inputs already joined is added to that join's ON.
bool SelectQueryBuilder::AddJoin(const QueryDefinitionRow& row) {
    auto find = [this](const std::string& name) {
        const std::string folded = DatabaseSchema::Fold(name);
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            if (DatabaseSchema::Fold(m_inputs[i].name) == folded) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int left = find(row.name1);
    const int right = find(row.name2);
    const char* type = row.flag == 1   ? "INNER"
                       : row.flag == 2 ? "LEFT"
                       : row.flag == 3 ? "RIGHT"
                                       : "";
    if (left < 0 || right < 0 || left == right || row.expression.empty() || *type == '\0') {
        return false;
    }
    const int leftRoot = m_rootOfInput[left];
    const int rightRoot = m_rootOfInput[right];
    if (leftRoot == rightRoot) {
        m_nodes[leftRoot].conditions.push_back(row.expression);
        return true;
    }
    const int joined = static_cast<int>(m_nodes.size());
    m_nodes.push_back(JoinNode{-1, leftRoot, rightRoot, type, {row.expression}});
    for (int& root : m_rootOfInput) {
        root = root == leftRoot || root == rightRoot ? joined : root;
    }
    return true;
}

// The inputs in the order the definition lists them, each join where its first input is.
std::string SelectQueryBuilder::FromClause() const {
    std::vector<std::string> items;
    std::vector<bool> written(m_nodes.size(), false);
    for (const int root : m_rootOfInput) {
        if (!written[root]) {
            written[root] = true;
            items.push_back(JoinText(root));
        }
    }
    return List(items);
}

std::string SelectQueryBuilder::JoinText(int node) const {
    const JoinNode& join = m_nodes[node];
    if (join.input >= 0) {
        return m_inputs[join.input].text;
    }
    auto side = [this](int part) {
        const std::string text = JoinText(part);
        return m_nodes[part].input >= 0 ? text : "(" + text + ")";
    };
    return side(join.left) + " " + join.type + " JOIN " + side(join.right) + " ON " +
           Conditions(join.conditions);
}

}  // namespace quillmar::driver
