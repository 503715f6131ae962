#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "driver/AccessColumnType.h"

// The syntax tree of an Access select statement. The parser fills the syntax; the binder then
// fills the fields marked "bound" (resolved names, kinds of value, result names) and expands the
// select list's stars; the generator only reads the tree.
namespace quillmar::driver {

struct SqlQuery;

enum class SqlExprKind {
    Number,   // text: the digits as written
    Text,     // text: the value
    Date,     // text: between the hashes
    Boolean,  // text: "-1" or "0"
    Null,
    Column,       // qualifier (may be empty) and text: the name as written
    Star,         // the * of Count(*)
    Unary,        // text: "-", "+" or "NOT"; args[0]
    Binary,       // text: the operator in upper case ("+", "AND", "MOD", "<>", ...); args[0..1]
    Like,         // args: value, pattern; negated
    Between,      // args: value, low, high; negated
    InList,       // args: value, then the list; negated
    InQuery,      // args[0] value, query; negated
    AnyQuery,     // x op ANY (SOME) (query): text: op; args[0] x; query
    AllQuery,     // x op ALL (query): text: op; args[0] x; query
    Exists,       // query; negated
    IsNull,       // args[0]; negated for IS NOT NULL
    ScalarQuery,  // query
    Call,         // text: the function's name as written; args
    Parameter,    // ? of a prepared statement; text: its number, 1 for the first in the text
};

// How a bound column reference came to be.
enum class SqlColumnBinding {
    Unbound,
    Field,  // a column of a FROM source (here or in an enclosing query)
    Alias,  // the alias of a select item of the same select
};

struct SqlExpr {
    SqlExprKind kind = SqlExprKind::Null;
    std::string text;
    std::string qualifier;
    bool negated = false;
    std::vector<std::unique_ptr<SqlExpr>> args;
    std::unique_ptr<SqlQuery> query;
    std::size_t height = 1;  // levels of expression from here down, this one included

    // bound
    ColumnType type;
    SqlColumnBinding binding = SqlColumnBinding::Unbound;
    std::string fieldSql;              // Field: the quoted reference, e.g. "o"."OrderID"
    std::string fieldName;             // Field: the name as the source spells it
    std::string sourceName;            // Field: the source's name as the query writes it
    std::string baseTable;             // Field of a table: the table as the file spells it
    bool plainTableText = false;       // Field of a table, Text or Memo: declared with ACCESSTEXT
    const SqlExpr* aliasOf = nullptr;  // Alias: the aliased expression
};

struct SqlSelectItem {
    std::unique_ptr<SqlExpr> expr;  // null for a star before binding
    bool star = false;
    std::string starQualifier;  // t.*: t
    std::string alias;

    // bound
    std::string outputName;
};

enum class SqlJoinKind { Inner, Left, Right };

struct SqlTableRef {
    enum class Kind { Named, Derived, Join };
    Kind kind = Kind::Named;
    std::string name;                 // Named: as written
    std::string alias;                // Named, Derived: as written, may be empty
    std::unique_ptr<SqlQuery> query;  // Derived
    SqlJoinKind join = SqlJoinKind::Inner;
    std::unique_ptr<SqlTableRef> left;
    std::unique_ptr<SqlTableRef> right;
    std::unique_ptr<SqlExpr> on;

    // bound
    std::string tableName;  // Named: as the file spells it
    std::string sqlAlias;   // Named, Derived: the name the generated SQL gives the source
};

struct SqlOrderItem {
    std::unique_ptr<SqlExpr> expr;
    bool descending = false;

    // bound: the result column the key names (by position, alias or, after a UNION, by name),
    // or -1 for an expression over the FROM sources
    int outputIndex = -1;
};

struct SqlSelect {
    bool distinct = false;
    bool distinctRow = false;
    bool hasTop = false;
    std::string topCount;  // the number as written
    bool topPercent = false;
    std::vector<SqlSelectItem> items;
    std::vector<std::unique_ptr<SqlTableRef>> from;
    std::unique_ptr<SqlExpr> where;
    std::vector<std::unique_ptr<SqlExpr>> groupBy;
    std::unique_ptr<SqlExpr> having;

    // bound: for DISTINCTROW over a join whose select list shows only some of its sources, the
    // quoted terms that tell those sources' rows apart (a table's rowid, every column of a query)
    std::vector<std::string> distinctRowKeys;
};

struct SqlResultColumn {
    std::string name;
    ColumnType type;
    std::string baseTable;
    std::string baseColumn;
};

struct SqlQuery {
    std::vector<SqlSelect> selects;  // joined by UNION
    std::vector<bool> unionAll;      // one fewer than selects
    std::vector<SqlOrderItem> orderBy;

    // bound
    std::vector<SqlResultColumn> columns;
};

}  // namespace quillmar::driver
