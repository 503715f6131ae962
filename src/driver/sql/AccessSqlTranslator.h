#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/AccessColumnType.h"
#include "driver/SchemaLookup.h"

namespace quillmar::driver {

struct ResultColumn {
    std::string name;  // the label Access gives the column (alias, field name, or Expr1000 ...)
    ColumnType type;   // the kind of its values; Unknown only when it cannot be told
    // For a column that is a table's field as it stands: that table and field (as the file spells
    // them), for SQL_DESC_BASE_TABLE_NAME and SQL_DESC_BASE_COLUMN_NAME; empty otherwise.
    std::string baseTable;
    std::string baseColumn;
};

struct TranslatedStatement {
    std::string sql;                    // what SQLite runs
    std::vector<ResultColumn> columns;  // one per result column, in order
    int parameterCount = 0;             // its ? markers, ?1 to ?n in what SQLite runs
};

// Translates one Access SQL select statement (with its UNIONs and subqueries) into SQLite SQL with
// Access's meaning, naming each result column and its kind. A trailing ";" is allowed; the
// statement's ? parameters become ?1, ?2, ... in the order they are written. Throws
// DriverError: 42000 for a syntax error (the message quotes the text near it) and for any
// statement that is not a query (INSERT, UPDATE, DELETE, SELECT ... INTO, CREATE, ALTER, DROP,
// TRANSFORM, PARAMETERS: "the driver opens Access files read-only"), 42S02 for an unknown table
// or query, 42S22 for an unknown column, both naming it; 42000 also for an ambiguous column and
// an unknown function, 22018 for a number field compared with a quoted text or a text field with
// a number.
TranslatedStatement TranslateAccessSql(std::string_view accessSql, const SchemaLookup& schema);

}  // namespace quillmar::driver
