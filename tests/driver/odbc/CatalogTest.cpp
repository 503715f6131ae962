#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/driver/odbc/OdbcTestSupport.h"

namespace {

class CatalogTest : public ::testing::Test {
  protected:
    CatalogTest()
        : m_connection(OdbcTestSupport::ConnectString(OdbcTestSupport::Shared().Nwind())),
          m_statement(SQL_HANDLE_STMT, m_connection.Get()) {}

    // SQLTables with the arguments given (nullptr for one left out): "name|type" of each row.
    std::vector<std::string> Tables(const char* catalog, const char* schema, const char* table,
                                    const char* types) {
        auto arg = [](const char* text) {
            return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(text));
        };
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLTables(m_statement.Get(), arg(catalog), SQL_NTS, arg(schema),
                                            SQL_NTS, arg(table), SQL_NTS, arg(types), SQL_NTS)))
            << FirstDiagnostic(m_statement).message;
        std::vector<std::string> rows;
        for (const TextRow& row : FetchTexts(m_statement)) {
            rows.push_back(row[2].value_or("") + "|" + row[3].value_or(""));
        }
        return rows;
    }

    TestConnection m_connection;
    OdbcHandle m_statement;
};

TEST_F(CatalogTest, TablesListsUserTablesSystemTablesAndSavedQueriesByType) {
    const std::vector<std::string> userTables = {
        "Categories|TABLE",    "Customers|TABLE", "Employees|TABLE",
        "Order Details|TABLE", "Orders|TABLE",    "Products|TABLE",
        "Shippers|TABLE",      "Suppliers|TABLE", "Umsätze|TABLE"};
    EXPECT_EQ(Tables(nullptr, nullptr, "%", "TABLE"), userTables);
    EXPECT_EQ(Tables("", "", nullptr, "'TABLE'"), userTables);

    const auto all = Tables(nullptr, nullptr, nullptr, nullptr);
    const std::set<std::string> everything(all.begin(), all.end());
    for (const char* expected : {"MSysObjects|SYSTEM TABLE", "Orders|TABLE", "Umsätze|TABLE"}) {
        EXPECT_TRUE(everything.count(expected)) << expected;
    }
    // Ordered by type, then name.
    auto typeThenName = [](const std::string& row) {
        const std::size_t bar = row.find('|');
        return std::make_pair(row.substr(bar + 1), row.substr(0, bar));
    };
    EXPECT_TRUE(
        std::is_sorted(all.begin(), all.end(), [&](const std::string& a, const std::string& b) {
            return typeThenName(a) < typeThenName(b);
        }));
}

TEST_F(CatalogTest, SavedSelectQueriesAreListedAsViews) {
    const auto views = Tables(nullptr, nullptr, nullptr, "VIEW");
    const std::set<std::string> listed(views.begin(), views.end());
    for (const char* expected :
         {"Current Product List|VIEW", "Invoices|VIEW", "Order Subtotals|VIEW"}) {
        EXPECT_TRUE(listed.count(expected)) << expected;
    }
    EXPECT_EQ(Tables(nullptr, nullptr, "%Product List", nullptr),
              (std::vector<std::string>{"Current Product List|VIEW"}));
    // "Orders Qry" is a saved select query too (SELECT DISTINCTROW over Customers and Orders).
    EXPECT_EQ(Tables(nullptr, nullptr, "order%", "TABLE,VIEW"),
              (std::vector<std::string>{"Order Details|TABLE", "Orders|TABLE",
                                        "Order Details Extended|VIEW", "Order Subtotals|VIEW",
                                        "Orders Qry|VIEW"}));
}

TEST_F(CatalogTest, TablesHonoursNamePatternsTypeListsAndTheEnumerations) {
    EXPECT_EQ(Tables(nullptr, nullptr, "order%", "TABLE"),
              (std::vector<std::string>{"Order Details|TABLE", "Orders|TABLE"}));
    EXPECT_EQ(Tables(nullptr, nullptr, "Order_", "TABLE"),
              (std::vector<std::string>{"Orders|TABLE"}));
    EXPECT_EQ(Tables(nullptr, nullptr, "Order\\_", "TABLE"), std::vector<std::string>{});
    EXPECT_EQ(Tables("elsewhere", nullptr, "Orders", nullptr), std::vector<std::string>{});
    EXPECT_EQ(Tables("", "", "", SQL_ALL_TABLE_TYPES),
              (std::vector<std::string>{"|SYSTEM TABLE", "|TABLE", "|VIEW"}));
    EXPECT_EQ(Tables(SQL_ALL_CATALOGS, "", "", nullptr), std::vector<std::string>{});
}

TEST_F(CatalogTest, ColumnsGiveTypesSizesAndPositions) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(
        m_statement.Get(), nullptr, 0, nullptr, 0,
        const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("orders")), SQL_NTS, nullptr, 0)));
    const auto rows = FetchTexts(m_statement);
    ASSERT_EQ(rows.size(), 14u);
    struct Expected {
        const char* name;
        int dataType;
        const char* typeName;
        const char* size;
        std::optional<std::string> digits;
    } expected[] = {
        {"OrderID", SQL_INTEGER, "COUNTER", "10", "0"},
        {"CustomerID", SQL_WVARCHAR, "VARCHAR", "5", std::nullopt},
        {"OrderDate", SQL_TYPE_TIMESTAMP, "DATETIME", "19", "0"},
        {"Freight", SQL_NUMERIC, "CURRENCY", "19", "4"},
        {"ShipCountry", SQL_WVARCHAR, "VARCHAR", "15", std::nullopt},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const TextRow& r) { return r[3] == e.name; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ((*row)[2], "Orders");
        EXPECT_EQ((*row)[4], std::to_string(e.dataType));
        EXPECT_EQ((*row)[5], e.typeName);
        EXPECT_EQ((*row)[6], e.size);
        EXPECT_EQ((*row)[8], e.digits);
    }
    EXPECT_EQ(rows.front()[3], "OrderID");
    EXPECT_EQ(rows.front()[16], "1");
    EXPECT_EQ(rows.back()[3], "ShipCountry");
    EXPECT_EQ(rows.back()[16], "14");

    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLColumns(m_statement.Get(), nullptr, 0, nullptr, 0,
                   const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("Employees")), SQL_NTS,
                   const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("%o")), SQL_NTS)));
    std::vector<std::string> names;
    for (const TextRow& row : FetchTexts(m_statement)) {
        names.push_back(row[3].value_or("") + " " + row[4].value_or(""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Photo " + std::to_string(SQL_LONGVARBINARY),
                                               "ReportsTo " + std::to_string(SQL_INTEGER)}));
}

TEST_F(CatalogTest, PrimaryKeysAndStatisticsComeFromTheFilesIndexes) {
    auto keys = [&](const char* table) {
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLPrimaryKeys(
            m_statement.Get(), nullptr, 0, nullptr, 0,
            const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(table)), SQL_NTS)));
        std::vector<std::string> columns;
        for (const TextRow& row : FetchTexts(m_statement)) {
            columns.push_back(row[3].value_or("") + ":" + row[4].value_or(""));
        }
        return columns;
    };
    EXPECT_EQ(keys("Orders"), (std::vector<std::string>{"OrderID:1"}));
    EXPECT_EQ(keys("Order Details"), (std::vector<std::string>{"OrderID:1", "ProductID:2"}));
    EXPECT_EQ(keys("Current Product List"), std::vector<std::string>{});

    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLStatistics(m_statement.Get(), nullptr, 0, nullptr, 0,
                      const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("Orders")), SQL_NTS,
                      SQL_INDEX_ALL, SQL_QUICK)));
    const auto statistics = FetchTexts(m_statement);
    ASSERT_FALSE(statistics.empty());
    EXPECT_EQ(statistics[0][6], std::to_string(SQL_TABLE_STAT));
    const bool keyListed =
        std::any_of(statistics.begin() + 1, statistics.end(),
                    [](const TextRow& r) { return r[8] == "OrderID" && r[3] == "0"; });
    EXPECT_TRUE(keyListed);

    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSpecialColumns(m_statement.Get(), SQL_BEST_ROWID, nullptr, 0, nullptr, 0,
                          const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>("Orders")), SQL_NTS,
                          SQL_SCOPE_SESSION, SQL_NULLABLE)));
    EXPECT_TRUE(FetchTexts(m_statement).empty());
}

TEST_F(CatalogTest, TypeInfoListsEachAccessTypeInDataTypeOrder) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetTypeInfo(m_statement.Get(), SQL_ALL_TYPES)));
    const auto rows = FetchTexts(m_statement);
    std::vector<int> types;
    std::set<std::string> names;
    for (const TextRow& row : rows) {
        types.push_back(std::stoi(row[1].value_or("0")));
        names.insert(row[0].value_or(""));
    }
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    for (const char* name : {"BIT", "BYTE", "SMALLINT", "INTEGER", "COUNTER", "CURRENCY", "REAL",
                             "DOUBLE", "DATETIME", "VARCHAR", "LONGCHAR", "LONGBINARY", "GUID"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetTypeInfo(m_statement.Get(), SQL_TYPE_TIMESTAMP)));
    const auto dates = FetchTexts(m_statement);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0][0], "DATETIME");
    EXPECT_EQ(dates[0][3], "#");
}

}  // namespace
