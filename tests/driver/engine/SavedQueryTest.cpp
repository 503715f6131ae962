#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/engine/AccessDatabase.h"
#include "driver/engine/AccessFile.h"
#include "driver/engine/DatabaseSchema.h"
#include "driver/engine/SavedQueryReader.h"
#include "driver/engine/SelectQueryBuilder.h"
#include "driver/engine/SqliteHandles.h"
#include "driver/functions/AccessFunctions.h"
#include "driver/sql/AccessSqlTranslator.h"
#include "tests/driver/engine/EngineTestFiles.h"

using quillmar::driver::AccessDatabase;
using quillmar::driver::AccessFile;
using quillmar::driver::AccessType;
using quillmar::driver::DatabaseSchema;
using quillmar::driver::QueryDefinitionRow;
using quillmar::driver::SavedQueryReader;
using quillmar::driver::SelectQueryBuilder;
using quillmar::driver::SqlitePtr;
using quillmar::driver::TableInfo;
using quillmar::driver::TranslateAccessSql;

namespace {

// Runs an Access statement on the database as the driver does: translated, then on SQLite.
std::vector<Row> RunAccessSql(AccessDatabase& database, const std::string& accessSql) {
    return Query(database.Sql(), TranslateAccessSql(accessSql, database.Schema()).sql);
}

std::vector<std::string> ColumnNames(const TableInfo& table) {
    std::vector<std::string> names;
    for (const auto& column : table.columns) {
        names.push_back(column.name);
    }
    return names;
}

class SavedQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_path = m_folder.Copy("nwind.mdb");
        m_database = AccessDatabase::Open(m_path);
    }
    std::map<std::string, const TableInfo*> Queries() const {
        std::map<std::string, const TableInfo*> queries;
        for (const TableInfo& table : m_database->Tables()) {
            if (table.isQuery) {
                queries[table.name] = &table;
            }
        }
        return queries;
    }

    TestFolder m_folder;
    std::string m_path;
    std::unique_ptr<AccessDatabase> m_database;
};

TEST_F(SavedQueryTest, TheSelectQueriesOfTheFileAreListedWithTheirColumns) {
    const auto queries = Queries();
    // Left out: a union, a crosstab, two with declared parameters, and one whose condition
    // names a form's control ([Forms]![Orders]![OrderID]), which no SQL statement can read.
    const std::vector<std::string> expected{"Alphabetical List of Products",
                                            "Catalog",
                                            "Category Sales for 1995",
                                            "Current Product List",
                                            "Invoices",
                                            "Order Details Extended",
                                            "Order Subtotals",
                                            "Orders Qry",
                                            "Product Sales for 1995",
                                            "Products Above Average Price",
                                            "Products by Category",
                                            "Quarterly Orders",
                                            "Sales Totals by Amount",
                                            "Sales by Category",
                                            "Summary of Sales by Quarter",
                                            "Summary of Sales by Year",
                                            "Ten Most Expensive Products"};
    std::vector<std::string> names;
    for (const auto& [name, table] : queries) {
        names.push_back(name);
    }
    EXPECT_EQ(names, expected);
    for (const char* absent : {"Customers and Suppliers by City", "Quarterly Orders by Product",
                               "Employee Sales by Country", "Sales by Year", "Invoices Filter"}) {
        EXPECT_EQ(m_database->Schema().Find(absent), nullptr) << absent;
    }

    const TableInfo& top = *queries.at("Ten Most Expensive Products");
    EXPECT_EQ(ColumnNames(top),
              (std::vector<std::string>{"TenMostExpensiveProducts", "UnitPrice"}));
    EXPECT_EQ(top.columns[0].type.type, AccessType::Text);
    EXPECT_EQ(top.columns[1].type.type, AccessType::Currency);
    const TableInfo& subtotals = *queries.at("Order Subtotals");
    EXPECT_EQ(ColumnNames(subtotals), (std::vector<std::string>{"OrderID", "Subtotal"}));
    EXPECT_EQ(subtotals.columns[0].type.type, AccessType::Long);
    EXPECT_EQ(subtotals.columns[1].type.type, AccessType::Currency);
    // A query over another query takes its columns from it.
    EXPECT_EQ(ColumnNames(*queries.at("Category Sales for 1995")),
              (std::vector<std::string>{"CategoryName", "CategorySales"}));
    // Products.* brings every field of the table, in its order.
    const auto alphabetical = ColumnNames(*queries.at("Alphabetical List of Products"));
    ASSERT_EQ(alphabetical.size(), 11u);
    EXPECT_EQ(alphabetical.front(), "ProductID");
    EXPECT_EQ(alphabetical.back(), "CategoryName");
    const auto invoices = ColumnNames(*queries.at("Invoices"));
    ASSERT_EQ(invoices.size(), 26u);
    EXPECT_EQ(invoices[7], "Customers.CompanyName");
    EXPECT_EQ(invoices[13], "Salesperson");
    EXPECT_EQ(invoices[18], "Shippers.CompanyName");

    // The user tables are all still there, and the schema finds a query without regard to case.
    for (const char* table : {"Categories", "Customers", "Employees", "Order Details", "Orders",
                              "Products", "Shippers", "Suppliers"}) {
        ASSERT_NE(m_database->Schema().Find(table), nullptr) << table;
        EXPECT_FALSE(m_database->Schema().Find(table)->isQuery) << table;
    }
    ASSERT_NE(m_database->Schema().Find("CURRENT PRODUCT LIST"), nullptr);
    EXPECT_TRUE(m_database->Schema().Find("CURRENT PRODUCT LIST")->isQuery);
}

// Expected rows worked out on a SQLite copy of the tables made with mdb-export: the rows of
// the query's conditions, in its order, and the sums of its computed columns, each line's
// price rounded to four decimals, half to even.
TEST_F(SavedQueryTest, ASavedQueryRunsByNameWithTheRowsAccessGives) {
    const struct {
        const char* query;
        std::size_t rows;
        Row first;
        Row last;
    } cases[] = {
        {"Current Product List", 69, {"3", "Aniseed Syrup"}, {"47", "Zaanse koeken"}},
        {"Ten Most Expensive Products",
         10,
         {"Côte de Blaye", "263.5"},
         {"Rössle Sauerkraut", "45.6"}},
        {"Products Above Average Price",
         25,
         {"Côte de Blaye", "263.5"},
         {"Uncle Bob's Organic Dried Pears", "30.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto rows = RunAccessSql(*m_database, std::string("SELECT * FROM [") + c.query + "]");
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
    }

    EXPECT_EQ(RunAccessSql(*m_database,
                           "SELECT Count(*), Count(CompanyName), Sum(OrderID) FROM [Orders Qry]"),
              (std::vector<Row>{{"830", "830", "8849875"}}));
    EXPECT_EQ(RunAccessSql(*m_database,
                           "SELECT Count(*), Sum(Quantity), Count(Salesperson) FROM Invoices"),
              (std::vector<Row>{{"2155", "51317", "2155"}}));
    // Lines without a discount: their price comes out the same in any arithmetic.
    for (const char* query : {"Invoices", "[Order Details Extended]"}) {
        EXPECT_EQ(
            RunAccessSql(*m_database, std::string("SELECT Count(*), Sum(ExtendedPrice) FROM ") +
                                          query + " WHERE Discount = 0"),
            (std::vector<Row>{{"1317", "750698.61"}}))
            << query;
    }
    EXPECT_EQ(RunAccessSql(*m_database,
                           "SELECT TOP 1 OrderID, Subtotal FROM [Order Subtotals] "
                           "ORDER BY Subtotal DESC"),
              (std::vector<Row>{{"10865", "16387.5"}}));
    // A query over a query over the tables.
    EXPECT_EQ(RunAccessSql(*m_database,
                           "SELECT CategorySales FROM [Category Sales for 1995] "
                           "WHERE CategoryName = 'Beverages'"),
              (std::vector<Row>{{"104737.68"}}));
}

// The SQL written from the definitions, against the text read off MSysQueries by hand
// (mdb-export nwind.mdb MSysQueries).
TEST_F(SavedQueryTest, TheSqlIsWrittenAsAccessWritesIt) {
    const AccessFile file(m_path);
    const SavedQueryReader reader(file);
    auto sqlOf = [&](const std::string& name) -> std::optional<std::string> {
        const MdbHandle* mdb = file.Handle();
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            const auto* entry =
                static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_QUERY && name == entry->object_name) {
                return SelectQueryBuilder(reader.Rows(file.ObjectId(i))).Sql();
            }
        }
        ADD_FAILURE() << "no query " << name;
        return std::nullopt;
    };
    EXPECT_EQ(sqlOf("Ten Most Expensive Products"),
              "SELECT DISTINCTROW TOP 10 Products.ProductName AS TenMostExpensiveProducts, "
              "Products.UnitPrice\n"
              "FROM Products\n"
              "ORDER BY Products.UnitPrice DESC;");
    EXPECT_EQ(sqlOf("Current Product List"),
              "SELECT [Product List].ProductID, [Product List].ProductName\n"
              "FROM Products AS [Product List]\n"
              "WHERE ((([Product List].Discontinued)=No))\n"
              "ORDER BY [Product List].ProductName;");
    // Five joins, each made with the join its tables are already part of.
    const auto invoices = sqlOf("Invoices");
    ASSERT_TRUE(invoices);
    const std::string from =
        "\nFROM Shippers INNER JOIN (Products INNER JOIN ((Employees INNER JOIN (Customers "
        "INNER JOIN Orders ON Customers.CustomerID = Orders.CustomerID) ON "
        "Employees.EmployeeID = Orders.EmployeeID) INNER JOIN [Order Details] ON "
        "Orders.OrderID = [Order Details].OrderID) ON Products.ProductID = [Order "
        "Details].ProductID) ON Shippers.ShipperID = Orders.ShipVia;";
    ASSERT_GT(invoices->size(), from.size());
    EXPECT_EQ(invoices->substr(invoices->size() - from.size()), from);
    EXPECT_EQ(invoices->rfind("SELECT DISTINCTROW Orders.ShipName, Orders.ShipAddress, ", 0), 0u);

    EXPECT_EQ(sqlOf("Quarterly Orders by Product"), std::nullopt);      // crosstab
    EXPECT_EQ(sqlOf("Customers and Suppliers by City"), std::nullopt);  // union
    EXPECT_EQ(sqlOf("Employee Sales by Country"), std::nullopt);        // parameters
}

QueryDefinitionRow Definition(int attribute, std::optional<std::int64_t> flag = std::nullopt,
                              std::string name1 = "", std::string name2 = "",
                              std::string expression = "") {
    return QueryDefinitionRow{attribute, flag, std::move(name1), std::move(name2),
                              std::move(expression)};
}

// What nwind.mdb does not show: the other joins and options, HAVING, a subquery as an input,
// and definitions that cannot be written.
TEST(SelectQueryBuilderTest, EachPartOfADefinitionIsWrittenOrTheQueryIsLeftOut) {
    const auto start = Definition(0);
    const auto select = Definition(1, 1);
    const auto end = Definition(255);
    const auto a = Definition(5, std::nullopt, "A");
    const auto b = Definition(5, std::nullopt, "Order", "B");
    const auto column = Definition(6, 0, "", "", "A.x");
    const struct {
        const char* what;
        std::vector<QueryDefinitionRow> rows;
        std::optional<std::string> sql;
    } cases[] = {
        {"left join, grouped with a condition on the groups",
         {start, select, a, b, column, Definition(6, 0, "n", "", "Count(*)"),
          Definition(7, 2, "A", "B", "A.x = B.x"), Definition(9, 0, "", "", "A.x"),
          Definition(10, std::nullopt, "", "", "Count(*)>1"), end},
         "SELECT A.x, Count(*) AS n\nFROM A LEFT JOIN [Order] AS B ON A.x = B.x\n"
         "GROUP BY A.x\nHAVING Count(*)>1;"},
        {"two conditions between the same tables",
         {select, a, b, column, Definition(7, 3, "A", "B", "A.x = B.x"),
          Definition(7, 3, "A", "B", "A.y = B.y")},
         "SELECT A.x\nFROM A RIGHT JOIN [Order] AS B ON (A.x = B.x) AND (A.y = B.y);"},
        {"an input that is in no join",
         {select, a, b, Definition(5, std::nullopt, "C"), column,
          Definition(7, 1, "B", "C", "B.x = C.x")},
         "SELECT A.x\nFROM A, [Order] AS B INNER JOIN C ON B.x = C.x;"},
        {"distinct, top percent, all fields",
         {select, Definition(3, 1 | 2 | 16 | 32, "5"), a, column},
         "SELECT DISTINCT TOP 5 PERCENT *, A.x\nFROM A;"},
        {"a subquery as an input",
         {select, Definition(5, std::nullopt, "", "S", "SELECT x FROM A"),
          Definition(6, 0, "", "", "S.x"), Definition(11, std::nullopt, "D", "", "S.x")},
         "SELECT S.x\nFROM (SELECT x FROM A) AS S\nORDER BY S.x DESC;"},
        {"an action query", {Definition(1, 4), a, column}, std::nullopt},
        {"declared parameters", {select, Definition(2, 8, "When"), a, column}, std::nullopt},
        {"an external database",
         {select, Definition(4, std::nullopt, "x.mdb"), a, column},
         std::nullopt},
        {"an unknown attribute", {select, Definition(12), a, column}, std::nullopt},
        {"no kind of query", {a, column}, std::nullopt},
        {"a join of an input that is not there",
         {select, a, column, Definition(7, 1, "A", "Z", "A.x = Z.x")},
         std::nullopt},
        {"an unknown join type",
         {select, a, b, column, Definition(7, 9, "A", "B", "A.x = B.x")},
         std::nullopt},
        {"a TOP without a number", {select, Definition(3, 16, "ten"), a, column}, std::nullopt},
        {"no columns", {select, a}, std::nullopt},
        {"a name that cannot be bracketed",
         {select, Definition(5, std::nullopt, "A]B"), column},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectQueryBuilder(c.rows).Sql(), c.sql) << c.what;
    }
}

TEST(SavedQueryFilesTest, AFileWithoutSavedQueriesListsNone) {
    TestFolder folder;
    for (const std::string& name : AccessTestFiles()) {
        if (name == "nwind.mdb") {
            continue;
        }
        SCOPED_TRACE(name);
        const auto database = AccessDatabase::Open(folder.Copy(name));
        EXPECT_FALSE(database->Tables().empty());
        for (const TableInfo& table : database->Tables()) {
            EXPECT_FALSE(table.isQuery) << table.name;
        }
    }
}

TEST(DatabaseSchemaTest, QueriesThatDoNotTranslateOrReferToThemselvesAreLeftOut) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    const SqlitePtr db(raw);
    quillmar::driver::RegisterAccessFunctions(raw);
    Query(raw, "CREATE TABLE T(x INTEGER)");
    Query(raw, "INSERT INTO T VALUES (1), (2)");
    std::vector<TableInfo> tables = {
        {"T", false, false, {{"x", {AccessType::Long}}}, {}},
        {"Loop A", true, false, {}, {}},
        {"Loop B", true, false, {}, {}},
        {"Itself", true, false, {}, {}},
        {"Unknown Column", true, false, {}, {}},
        {"Over A Query", true, false, {}, {}},
        {"Good", true, false, {}, {}},
    };
    const DatabaseSchema schema(
        tables,
        {"", "SELECT * FROM [Loop B]", "SELECT * FROM [Loop A]", "SELECT * FROM Itself",
         "SELECT nosuch FROM T", "SELECT * FROM Good WHERE x > 1", "SELECT x FROM T"},
        raw);
    std::vector<std::string> names;
    for (const TableInfo& table : schema.Available()) {
        names.push_back(table.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"T", "Over A Query", "Good"}));
    for (const char* absent : {"loop a", "LOOP B", "itself", "unknown column"}) {
        EXPECT_EQ(schema.Find(absent), nullptr) << absent;
    }
    ASSERT_NE(schema.Find("over a query"), nullptr);
    EXPECT_EQ(schema.Find("over a query")->columns.size(), 1u);
    EXPECT_EQ(Query(raw, "SELECT * FROM \"Over A Query\""), (std::vector<Row>{{"2"}}));
}

}  // namespace
