#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

// One column of a result as the driver describes it (SQLDescribeCol).
struct ResultColumn {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
};

// A value in its canonical text (CanonicalText.h); nothing for NULL.
using CanonicalRow = std::vector<std::optional<std::string>>;

// A whole result: the driver's description of its columns and every row in canonical text.
struct ResultTable {
    std::vector<ResultColumn> columns;
    std::vector<CanonicalRow> rows;
};
