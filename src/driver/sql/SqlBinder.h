#pragma once

#include <set>
#include <string>
#include <vector>

#include "driver/SchemaLookup.h"
#include "driver/sql/SqlAst.h"

namespace quillmar::driver {

// Resolves the names of a parsed statement against the schema and works out the kind of every
// expression: tables and saved queries of FROM, aliases, derived tables, subqueries with their
// references to enclosing queries, select-list aliases. Expands `*` and `t.*` into the sources'
// columns and names each result column as Access does. Fills the tree's bound fields; throws
// DriverError (42S02, 42S22, 42000) naming an unknown or ambiguous name.
class SqlBinder {
  public:
    explicit SqlBinder(const SchemaLookup& schema) : m_schema(schema) {}
    void BindStatement(SqlQuery& query);

  private:
    struct Source {
        std::string name;       // what the query calls it (alias or table), to match qualifiers
        std::string sqlAlias;   // what the generated SQL calls it
        std::string tableName;  // a table's own name; empty for a saved query or derived table
        std::vector<SqlResultColumn> columns;
    };
    enum class ItemState { Unbound, Binding, Bound };
    struct Scope {
        Scope* parent = nullptr;
        std::vector<Source> sources;
        SqlSelect* select = nullptr;
        std::vector<ItemState> itemStates;
        bool bindingItems = false;            // the select list is being bound
        std::vector<bool> shownBySelectList;  // per source: a select item uses its fields
    };

    void BindQuery(SqlQuery& query, Scope* parent);
    std::vector<SqlResultColumn> BindSelect(SqlSelect& select, Scope* parent,
                                            std::vector<SqlOrderItem>* orderBy);
    void BindTableRef(SqlTableRef& ref, Scope& scope);
    void ExpandStars(SqlSelect& select, Scope& scope);
    void BindItem(Scope& scope, std::size_t index);
    static void BindDistinctRow(SqlSelect& select, const Scope& scope);
    std::vector<SqlResultColumn> NameResultColumns(SqlSelect& select);
    void BindOrderBy(std::vector<SqlOrderItem>& orderBy, Scope& scope);
    void BindUnionOrderBy(SqlQuery& query);
    void BindExpr(SqlExpr& expr, Scope& scope);
    void BindColumn(SqlExpr& expr, Scope& scope);
    static void BindToSource(SqlExpr& expr, const Source& source, const SqlResultColumn& column);
    void BindCall(SqlExpr& expr, Scope& scope);
    void BindSubquery(SqlExpr& expr, Scope& scope);
    bool BindAlias(SqlExpr& expr, Scope& scope);
    std::string UniqueAlias(const std::string& wanted);

    const SchemaLookup& m_schema;
    std::set<std::string> m_usedAliases;  // folded
    int m_derivedCount = 0;
};

}  // namespace quillmar::driver
