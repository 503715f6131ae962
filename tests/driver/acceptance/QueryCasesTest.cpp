#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/driver/acceptance/AccessCopyInSqlite.h"
#include "tests/driver/acceptance/DriverConnection.h"
#include "tests/driver/acceptance/RowComparison.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

// An everyday Access query on nwind.mdb and the same question put by hand to SQLite over a copy
// of the file (AccessCopyInSqlite: dates are text "yyyy-mm-dd hh:mm:ss", Yes/No 1 or 0).
struct QueryCase {
    const char* name;
    const char* access;
    const char* expected;
    bool ordered = false;  // the Access query orders its rows, without ties
    long rows = -1;        // the row count, where it was counted by other means too
};

const QueryCase kCases[] = {
    // Filters on each kind of value.
    {"CurrencyAboveAValue", "SELECT ProductName, UnitPrice FROM Products WHERE UnitPrice > 20",
     "SELECT ProductName, UnitPrice FROM Products WHERE UnitPrice > 20", false, 37},
    {"FreightAboveAValue", "SELECT OrderID FROM Orders WHERE Freight > 500",
     "SELECT OrderID FROM Orders WHERE Freight > 500", false, 13},
    {"TextAndCurrency",
     "SELECT OrderID, Freight FROM Orders WHERE ShipCountry = 'France' AND Freight > 100",
     "SELECT OrderID, Freight FROM Orders WHERE ShipCountry = 'France' AND Freight > 100"},
    {"IsNull", "SELECT OrderID FROM Orders WHERE ShipRegion IS NULL",
     "SELECT OrderID FROM Orders WHERE ShipRegion IS NULL", false, 507},
    {"IsNotNull", "SELECT OrderID, ShipRegion FROM Orders WHERE ShipRegion IS NOT NULL",
     "SELECT OrderID, ShipRegion FROM Orders WHERE ShipRegion IS NOT NULL"},
    {"YesNoEqualsTrue", "SELECT ProductName FROM Products WHERE Discontinued = True",
     "SELECT ProductName FROM Products WHERE Discontinued <> 0", false, 8},
    {"YesNoAsCondition", "SELECT ProductName FROM Products WHERE NOT Discontinued",
     "SELECT ProductName FROM Products WHERE Discontinued = 0", false, 69},
    {"YesNoEqualsYes", "SELECT ProductID, Discontinued FROM Products WHERE Discontinued = Yes",
     "SELECT ProductID, Discontinued FROM Products WHERE Discontinued <> 0"},
    {"DateLiteral", "SELECT OrderID, OrderDate FROM Orders WHERE OrderDate >= #1/1/1996#",
     "SELECT OrderID, OrderDate FROM Orders WHERE OrderDate >= '1996-01-01 00:00:00'"},
    {"DateBetweenIsoLiterals",
     "SELECT OrderID FROM Orders WHERE OrderDate BETWEEN #1995-03-01# AND #1995-03-31 23:59:59#",
     "SELECT OrderID FROM Orders WHERE OrderDate BETWEEN '1995-03-01 00:00:00' AND "
     "'1995-03-31 23:59:59'"},
    {"DatesComparedWithEachOther",
     "SELECT OrderID, ShippedDate FROM Orders WHERE ShippedDate > RequiredDate",
     "SELECT OrderID, ShippedDate FROM Orders WHERE ShippedDate > RequiredDate", false, 37},
    {"SingleFilter",
     "SELECT OrderID, ProductID, Discount FROM [Order Details] WHERE Discount >= 0.2",
     "SELECT OrderID, ProductID, Discount FROM \"Order Details\" WHERE Discount >= 0.2"},
    {"TextCaseInsensitive", "SELECT OrderID FROM Orders WHERE ShipCountry = 'france'",
     "SELECT OrderID FROM Orders WHERE ShipCountry = 'France'"},
    {"DoubleQuotedText", "SELECT CustomerID FROM Customers WHERE City = \"London\"",
     "SELECT CustomerID FROM Customers WHERE City = 'London'"},
    {"LikeStar", "SELECT CompanyName FROM Customers WHERE CompanyName LIKE 'C*'",
     "SELECT CompanyName FROM Customers WHERE CompanyName LIKE 'C%'", false, 5},
    {"LikeRangeThenPercent", "SELECT CompanyName FROM Customers WHERE CompanyName LIKE '[A-C]%'",
     "SELECT CompanyName FROM Customers WHERE CompanyName GLOB '[A-Ca-c]*'", false, 16},
    {"LikeNotInRange", "SELECT CompanyName FROM Customers WHERE CompanyName LIKE '[!A-M]*'",
     "SELECT CompanyName FROM Customers WHERE CompanyName GLOB '[^A-Ma-m]*'"},
    {"LikeQuestionMark", "SELECT ProductName FROM Products WHERE ProductName LIKE '?a*'",
     "SELECT ProductName FROM Products WHERE ProductName LIKE '_a%'", false, 15},
    {"LikeDigits", "SELECT CustomerID FROM Customers WHERE PostalCode LIKE '#####'",
     "SELECT CustomerID FROM Customers WHERE PostalCode GLOB '[0-9][0-9][0-9][0-9][0-9]'"},
    {"NotLike", "SELECT ProductName FROM Products WHERE ProductName NOT LIKE '*e*'",
     "SELECT ProductName FROM Products WHERE ProductName NOT LIKE '%e%'"},
    {"AndOrNot",
     "SELECT ProductID FROM Products WHERE (CategoryID = 1 OR CategoryID = 2) AND NOT UnitPrice "
     "< 15",
     "SELECT ProductID FROM Products WHERE CategoryID IN (1, 2) AND UnitPrice >= 15"},

    // IN, BETWEEN, EXISTS and subqueries.
    {"InList", "SELECT CustomerID, Country FROM Customers WHERE Country IN ('Germany', 'uk')",
     "SELECT CustomerID, Country FROM Customers WHERE Country IN ('Germany', 'UK')"},
    {"InSubquery",
     "SELECT ProductName FROM Products WHERE CategoryID IN (SELECT CategoryID FROM Categories "
     "WHERE CategoryName LIKE 'C*')",
     "SELECT ProductName FROM Products WHERE CategoryID IN (SELECT CategoryID FROM Categories "
     "WHERE CategoryName LIKE 'C%')"},
    {"NotInSubquery",
     "SELECT CustomerID FROM Customers WHERE CustomerID NOT IN (SELECT CustomerID FROM Orders)",
     "SELECT CustomerID FROM Customers WHERE CustomerID NOT IN (SELECT CustomerID FROM Orders)",
     false, 2},
    {"BetweenCurrency", "SELECT ProductName FROM Products WHERE UnitPrice BETWEEN 10 AND 20",
     "SELECT ProductName FROM Products WHERE UnitPrice BETWEEN 10 AND 20"},
    {"NotBetween", "SELECT ProductID FROM Products WHERE UnitsInStock NOT BETWEEN 1 AND 100",
     "SELECT ProductID FROM Products WHERE UnitsInStock NOT BETWEEN 1 AND 100"},
    {"Exists",
     "SELECT CompanyName FROM Suppliers AS s WHERE EXISTS (SELECT * FROM Products AS p WHERE "
     "p.SupplierID = s.SupplierID AND p.UnitPrice > 50)",
     "SELECT CompanyName FROM Suppliers AS s WHERE EXISTS (SELECT * FROM Products AS p WHERE "
     "p.SupplierID = s.SupplierID AND p.UnitPrice > 50)",
     false, 7},
    {"ScalarSubqueryInCondition",
     "SELECT ProductName FROM Products WHERE UnitPrice > (SELECT Avg(UnitPrice) FROM Products)",
     "SELECT ProductName FROM Products WHERE UnitPrice > (SELECT avg(UnitPrice) FROM Products)"},
    {"SubqueryInFrom", "SELECT Count(*) FROM (SELECT DISTINCT Country FROM Customers)",
     "SELECT count(*) FROM (SELECT DISTINCT Country FROM Customers)", false, 1},

    // ORDER BY. A product with currency is exact in Access: the copy's REAL one is rounded to
    // four decimals, or its binary error would part equal values.
    {"OrderByColumnDesc",
     "SELECT ProductName, UnitPrice FROM Products ORDER BY UnitPrice DESC, "
     "ProductName",
     "SELECT ProductName, UnitPrice FROM Products ORDER BY UnitPrice DESC, ProductName", true},
    {"OrderByExpression",
     "SELECT OrderID, ProductID FROM [Order Details] ORDER BY UnitPrice * Quantity DESC, "
     "OrderID, ProductID",
     "SELECT OrderID, ProductID FROM \"Order Details\" ORDER BY round(UnitPrice * Quantity, 4) "
     "DESC, "
     "OrderID, ProductID",
     true},
    {"OrderByAlias",
     "SELECT ProductName, round(UnitsInStock * UnitPrice, 4) AS StockValue FROM Products ORDER BY "
     "StockValue DESC, ProductName",
     "SELECT ProductName, round(UnitsInStock * UnitPrice, 4) AS StockValue FROM Products ORDER BY "
     "StockValue DESC, ProductName",
     true},
    {"OrderByPosition", "SELECT LastName, FirstName FROM Employees ORDER BY 2",
     "SELECT LastName, FirstName FROM Employees ORDER BY FirstName", true},
    {"OrderByDate",
     "SELECT OrderID, OrderDate FROM Orders WHERE EmployeeID = 5 ORDER BY OrderDate DESC, "
     "OrderID",
     "SELECT OrderID, OrderDate FROM Orders WHERE EmployeeID = 5 ORDER BY OrderDate DESC, "
     "OrderID",
     true},
    {"OrderByText",
     "SELECT CompanyName FROM Customers WHERE CompanyName < 'b' ORDER BY "
     "CompanyName",
     "SELECT CompanyName FROM Customers WHERE CompanyName < 'B' ORDER BY CompanyName", true, 4},

    // Joins.
    {"InnerJoin",
     "SELECT Orders.OrderID, Customers.CompanyName FROM Customers INNER JOIN Orders ON "
     "Customers.CustomerID = Orders.CustomerID WHERE Orders.Freight > 200",
     "SELECT Orders.OrderID, Customers.CompanyName FROM Customers JOIN Orders ON "
     "Customers.CustomerID = Orders.CustomerID WHERE Orders.Freight > 200"},
    {"LeftJoinUnmatched",
     "SELECT Customers.CustomerID, Orders.OrderID FROM Customers LEFT JOIN Orders ON "
     "Customers.CustomerID = Orders.CustomerID WHERE Orders.OrderID IS NULL",
     "SELECT Customers.CustomerID, Orders.OrderID FROM Customers LEFT JOIN Orders ON "
     "Customers.CustomerID = Orders.CustomerID WHERE Orders.OrderID IS NULL",
     false, 2},
    {"RightOuterJoin",
     "SELECT Categories.CategoryName, Products.ProductName FROM Products RIGHT OUTER JOIN "
     "Categories ON Products.CategoryID = Categories.CategoryID",
     "SELECT Categories.CategoryName, Products.ProductName FROM Categories LEFT JOIN Products ON "
     "Products.CategoryID = Categories.CategoryID"},
    {"ThreeTablesNested",
     "SELECT Orders.OrderID, Products.ProductName, [Order Details].Quantity FROM (Orders INNER "
     "JOIN [Order Details] ON Orders.OrderID = [Order Details].OrderID) INNER JOIN Products ON "
     "[Order Details].ProductID = Products.ProductID WHERE Orders.CustomerID = 'ALFKI'",
     "SELECT o.OrderID, p.ProductName, d.Quantity FROM Orders o JOIN \"Order Details\" d ON "
     "o.OrderID = d.OrderID JOIN Products p ON d.ProductID = p.ProductID WHERE o.CustomerID = "
     "'ALFKI'"},
    {"FourTablesNestedGrouped",
     "SELECT Employees.LastName, Count(*) AS Lines FROM ((Employees INNER JOIN Orders ON "
     "Employees.EmployeeID = Orders.EmployeeID) INNER JOIN [Order Details] ON Orders.OrderID = "
     "[Order Details].OrderID) INNER JOIN Products ON [Order Details].ProductID = "
     "Products.ProductID WHERE Products.CategoryID = 1 GROUP BY Employees.LastName",
     "SELECT e.LastName, count(*) FROM Employees e JOIN Orders o ON e.EmployeeID = o.EmployeeID "
     "JOIN \"Order Details\" d ON o.OrderID = d.OrderID JOIN Products p ON d.ProductID = "
     "p.ProductID WHERE p.CategoryID = 1 GROUP BY e.LastName"},
    {"CommaJoinAliasWithoutAs",
     "SELECT p.ProductName, c.CategoryName FROM Products p, Categories c WHERE p.CategoryID = "
     "c.CategoryID AND c.CategoryName = 'Seafood'",
     "SELECT p.ProductName, c.CategoryName FROM Products p, Categories c WHERE p.CategoryID = "
     "c.CategoryID AND c.CategoryName = 'Seafood'"},

    // Grouping and aggregates.
    {"GroupCountHaving",
     "SELECT Country, Count(*) AS Customers FROM Customers GROUP BY Country HAVING Count(*) >= 5",
     "SELECT Country, count(*) FROM Customers GROUP BY Country HAVING count(*) >= 5"},
    {"SumOfCurrencyExact", "SELECT Sum(Freight), Sum(Freight * 3) - Sum(Freight) FROM Orders",
     "SELECT sum(CAST(round(Freight * 10000) AS INTEGER)) / 10000.0, "
     "2 * sum(CAST(round(Freight * 10000) AS INTEGER)) / 10000.0 FROM Orders",
     false, 1},
    {"SumOfCurrencyPerGroup",
     "SELECT CustomerID, Sum(Freight) AS TotalFreight FROM Orders GROUP BY CustomerID",
     "SELECT CustomerID, sum(Freight) FROM Orders GROUP BY CustomerID"},
    {"SumOfCurrencyTimesInteger", "SELECT Sum(UnitPrice * Quantity) FROM [Order Details]",
     "SELECT sum(UnitPrice * Quantity) FROM \"Order Details\"", false, 1},
    {"AvgMinMax",
     "SELECT CategoryID, Avg(UnitPrice) AS AvgPrice, Min(UnitPrice), Max(UnitPrice), "
     "Min(ProductName) FROM Products GROUP BY CategoryID",
     "SELECT CategoryID, avg(UnitPrice), min(UnitPrice), max(UnitPrice), min(ProductName) FROM "
     "Products GROUP BY CategoryID"},
    {"CountColumnSkipsNulls", "SELECT Count(ShipRegion), Count(*) FROM Orders",
     "SELECT count(ShipRegion), count(*) FROM Orders", false, 1},
    {"FirstLastInFileOrder",
     "SELECT CustomerID, First(OrderID), Last(OrderID), Last(Freight) FROM Orders GROUP BY "
     "CustomerID",
     "SELECT o.CustomerID, (SELECT OrderID FROM Orders f WHERE f.CustomerID = o.CustomerID ORDER "
     "BY f.rowid LIMIT 1), (SELECT OrderID FROM Orders l WHERE l.CustomerID = o.CustomerID "
     "ORDER BY l.rowid DESC LIMIT 1), (SELECT Freight FROM Orders l WHERE l.CustomerID = "
     "o.CustomerID ORDER BY l.rowid DESC LIMIT 1) FROM Orders o GROUP BY o.CustomerID"},
    {"MaxOfDate", "SELECT Max(OrderDate) AS Latest, Min(ShippedDate) FROM Orders",
     "SELECT max(OrderDate), min(ShippedDate) FROM Orders", false, 1},
    {"OrderedByAggregate",
     "SELECT ShipCountry, Sum(Freight) AS F FROM Orders GROUP BY ShipCountry ORDER BY "
     "Sum(Freight) DESC",
     "SELECT ShipCountry, sum(Freight) FROM Orders GROUP BY ShipCountry ORDER BY sum(Freight) "
     "DESC",
     true},

    // DISTINCT, TOP, UNION.
    {"Distinct", "SELECT DISTINCT Country FROM Customers", "SELECT DISTINCT Country FROM Customers",
     false, 21},
    {"DistinctTwoColumns", "SELECT DISTINCT ShipCountry, ShipVia FROM Orders",
     "SELECT DISTINCT ShipCountry, ShipVia FROM Orders"},
    {"DistinctRowOverJoin",
     "SELECT DISTINCTROW Customers.CompanyName FROM Customers INNER JOIN Orders ON "
     "Customers.CustomerID = Orders.CustomerID WHERE Orders.Freight > 300",
     "SELECT CompanyName FROM Customers c WHERE EXISTS (SELECT * FROM Orders o WHERE "
     "o.CustomerID = c.CustomerID AND o.Freight > 300)",
     false, 15},
    {"TopN", "SELECT TOP 5 ProductName, UnitPrice FROM Products ORDER BY UnitPrice DESC",
     "SELECT ProductName, UnitPrice FROM Products ORDER BY UnitPrice DESC LIMIT 5", true, 5},
    {"TopPercent", "SELECT TOP 10 PERCENT OrderID, Freight FROM Orders ORDER BY Freight DESC",
     "SELECT OrderID, Freight FROM Orders ORDER BY Freight DESC LIMIT 83", true, 83},
    {"Union", "SELECT City FROM Customers UNION SELECT City FROM Suppliers",
     "SELECT City FROM Customers UNION SELECT City FROM Suppliers", false, 93},
    {"UnionAll",
     "SELECT Country FROM Customers WHERE Country = 'Germany' UNION ALL SELECT Country FROM "
     "Suppliers WHERE Country = 'Germany'",
     "SELECT Country FROM Customers WHERE Country = 'Germany' UNION ALL SELECT Country FROM "
     "Suppliers WHERE Country = 'Germany'"},

    // Expressions and functions.
    {"Concatenation", "SELECT FirstName & ' ' & LastName AS FullName, Region & '' FROM Employees",
     "SELECT FirstName || ' ' || LastName, coalesce(Region, '') FROM Employees"},
    {"PlusPropagatesNull", "SELECT EmployeeID, FirstName + Region FROM Employees",
     "SELECT EmployeeID, FirstName || Region FROM Employees"},
    {"Arithmetic",
     "SELECT OrderID, ProductID, UnitPrice * Quantity - 1 AS X, Quantity / 4, Quantity \\ 4, "
     "Quantity Mod 4, 2 ^ 10 FROM [Order Details] WHERE OrderID < 10260",
     "SELECT OrderID, ProductID, UnitPrice * Quantity - 1, Quantity / 4.0, Quantity / 4, "
     "Quantity % 4, 1024 FROM \"Order Details\" WHERE OrderID < 10260"},
    {"IntegerDivisionRoundsItsOperands",
     "SELECT 7.5 \\ 2, 6.5 \\ 2, 8.5 Mod 3, -7 \\ 2, -7 Mod 3 FROM Shippers WHERE ShipperID = 1",
     "SELECT 4, 3, 2, -3, -1", false, 1},
    {"IIfAndNz",
     "SELECT ProductName, IIf(UnitsInStock = 0, 'out', 'in') AS Stock, Nz(UnitsOnOrder, 0) FROM "
     "Products",
     "SELECT ProductName, CASE WHEN UnitsInStock = 0 THEN 'out' ELSE 'in' END, "
     "coalesce(UnitsOnOrder, 0) FROM Products"},
    {"NzOfText", "SELECT OrderID, Nz(ShipRegion, '-') FROM Orders",
     "SELECT OrderID, coalesce(ShipRegion, '-') FROM Orders"},
    {"YearMonthGrouped",
     "SELECT Year(OrderDate) AS Y, Month(OrderDate) AS M, Count(*) FROM Orders GROUP BY "
     "Year(OrderDate), Month(OrderDate)",
     "SELECT CAST(strftime('%Y', OrderDate) AS INTEGER), CAST(strftime('%m', OrderDate) AS "
     "INTEGER), count(*) FROM Orders GROUP BY 1, 2"},
    {"YearMonthFilter",
     "SELECT OrderID FROM Orders WHERE Year(OrderDate) = 1995 AND Month(OrderDate) = 12",
     "SELECT OrderID FROM Orders WHERE OrderDate LIKE '1995-12-%'"},
    {"DateAddAndDateDiff",
     "SELECT OrderID, DateAdd('d', 30, OrderDate) AS Due, DateAdd('m', 1, OrderDate), "
     "DateDiff('d', OrderDate, ShippedDate) FROM Orders WHERE OrderID < 10260",
     "SELECT OrderID, datetime(OrderDate, '+30 days'), datetime(OrderDate, '+1 months'), "
     "CAST(julianday(ShippedDate) - julianday(OrderDate) AS INTEGER) FROM Orders WHERE OrderID "
     "< 10260"},
    {"FormatOfDate",
     "SELECT OrderID, Format(OrderDate, 'yyyy-mm-dd') FROM Orders WHERE OrderID < 10300",
     "SELECT OrderID, strftime('%Y-%m-%d', OrderDate) FROM Orders WHERE OrderID < 10300"},
    {"TextFunctions",
     "SELECT Left(CompanyName, 3), Mid(CompanyName, 2, 4), Len(CompanyName), UCase(City), "
     "Right(CustomerID, 2) FROM Customers WHERE Country = 'USA'",
     "SELECT substr(CompanyName, 1, 3), substr(CompanyName, 2, 4), length(CompanyName), "
     "upper(City), substr(CustomerID, -2) FROM Customers WHERE Country = 'USA'"},
    {"UpperCaseOfNonAscii",
     "SELECT UCase(ShipCity), LCase(ShipCity) FROM Orders WHERE OrderID "
     "= 10249",
     "SELECT 'MÜNSTER', 'münster'", false, 1},

    // Names.
    {"BackquotedNames",
     "SELECT Employees.`LastName`, Employees.`Notes` FROM Employees WHERE Employees.`EmployeeID` "
     "< 4",
     "SELECT LastName, Notes FROM Employees WHERE EmployeeID < 4", false, 3},
    {"BracketedNamesAndAliases",
     "SELECT [od].[OrderID], [od].[Quantity] AS [Qty Ordered] FROM [Order Details] AS [od] "
     "WHERE [od].[Quantity] >= 100",
     "SELECT OrderID, Quantity FROM \"Order Details\" WHERE Quantity >= 100"},
    {"NonAsciiTableName",
     "SELECT OrderID, ShipCity, Freight FROM Umsätze WHERE ShipCity = 'münchen'",
     "SELECT OrderID, ShipCity, Freight FROM \"Umsätze\" WHERE ShipCity = 'München'", false, 15},
    {"NonAsciiTableBracketed", "SELECT Count(*), Sum(Freight) FROM [Umsätze]",
     "SELECT count(*), sum(Freight) FROM \"Umsätze\"", false, 1},

    // Saved queries, by name.
    // Access sorts an accented letter with its base letter: Pâté chinois before Pavlova.
    {"SavedQueryCurrentProductList", "SELECT * FROM [Current Product List]",
     "SELECT ProductID, ProductName FROM Products WHERE Discontinued = 0 ORDER BY "
     "replace(ProductName, 'â', 'a')",
     true, 69},
    {"SavedQueryTenMostExpensive", "SELECT * FROM [Ten Most Expensive Products]",
     "SELECT ProductName, UnitPrice FROM Products ORDER BY UnitPrice DESC LIMIT 10", true, 10},
    {"SavedQueryWithSubquery", "SELECT * FROM [Products Above Average Price]",
     "SELECT ProductName, UnitPrice FROM Products WHERE UnitPrice > (SELECT avg(UnitPrice) FROM "
     "Products)"},
    {"SavedQueryWithJoin", "SELECT * FROM [Products by Category]",
     "SELECT c.CategoryName, p.ProductName, p.QuantityPerUnit, p.UnitsInStock, p.Discontinued "
     "FROM Categories c JOIN Products p ON c.CategoryID = p.CategoryID WHERE p.Discontinued = 0 "
     "ORDER BY c.CategoryName, p.ProductName",
     true},
    {"SavedQueryWithCurrencyExpression", "SELECT * FROM [Order Details Extended]",
     // CCur takes the Double times 10000 to the nearest whole number, a half to the even one:
     // 35.1 * 35 * 0.75 / 100 is a hair under 9.21375 and gives 9.2137; 49.3 * 15 * 0.75 / 100
     // times 10000 is 55462.5 exactly and gives 5.5462.
     "SELECT OrderID, ProductID, ProductName, UnitPrice, Quantity, Discount, (CASE WHEN units - "
     "CAST(units AS INTEGER) = 0.5 THEN CAST(units AS INTEGER) + CAST(units AS INTEGER) % 2 ELSE "
     "CAST(units + 0.5 AS INTEGER) END) / 100.0 FROM (SELECT d.OrderID, d.ProductID, "
     "p.ProductName, d.UnitPrice, d.Quantity, d.Discount, d.UnitPrice * d.Quantity * (1 - "
     "d.Discount) / 100 * 10000 AS units FROM \"Order Details\" d JOIN Products p ON "
     "p.ProductID = d.ProductID)",
     false, 2155},
    {"SavedQueryFiltered",
     "SELECT c.ProductName FROM [Current Product List] AS c WHERE c.ProductName LIKE 'G*'",
     "SELECT ProductName FROM Products WHERE Discontinued = 0 AND ProductName LIKE 'G%'"},
};

void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.name;
}

class NwindQueryTest : public ::testing::TestWithParam<QueryCase> {
  protected:
    static void SetUpTestSuite() {
        IsolatedOdbc& odbc = IsolatedOdbc::Shared();
        const std::string file = odbc.CopyAccessFileApart("nwind.mdb");
        s_copy = std::make_unique<AccessCopyInSqlite>(file, ":memory:");
        try {
            s_driver = std::make_unique<DriverConnection>(IsolatedOdbc::AccessConnect(file));
        } catch (const OdbcFailure& failure) {
            s_connectFailure = failure.what();
        }
    }
    static void TearDownTestSuite() {
        s_driver.reset();
        s_copy.reset();
    }

    static std::unique_ptr<AccessCopyInSqlite> s_copy;
    static std::unique_ptr<DriverConnection> s_driver;
    static std::string s_connectFailure;
};

std::unique_ptr<AccessCopyInSqlite> NwindQueryTest::s_copy;
std::unique_ptr<DriverConnection> NwindQueryTest::s_driver;
std::string NwindQueryTest::s_connectFailure;

TEST_P(NwindQueryTest, AnswersTheRowsWorkedOutWithoutTheDriver) {
    const QueryCase& c = GetParam();
    ASSERT_TRUE(s_driver) << "cannot connect: " << s_connectFailure;
    SCOPED_TRACE(c.access);
    ResultTable actual;
    try {
        actual = s_driver->Query(c.access);
    } catch (const OdbcFailure& failure) {
        FAIL() << "the driver refused the query: " << failure.what();
    }
    const std::vector<CanonicalRow> expected = s_copy->Query(c.expected, actual.columns);
    ASSERT_FALSE(expected.empty()) << "a case must answer rows";
    if (c.rows >= 0) {
        EXPECT_EQ(static_cast<long>(expected.size()), c.rows) << "the SQLite copy disagrees";
    }
    EXPECT_TRUE(SameRows(actual.rows, expected, c.ordered));
}

INSTANTIATE_TEST_SUITE_P(Nwind, NwindQueryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QueryCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
