#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TranslatorTestDatabase.h"
#include "driver/DriverError.h"
#include "driver/sql/AccessSqlTranslator.h"

namespace quillmar::driver {
namespace {

using T = AccessType;

// One statement and what Access answers: the result columns' names (and kinds, when given) and
// the rows, each as its values joined by '|'. Unordered cases compare the rows as sets.
struct QueryCase {
    const char* accessSql;
    std::vector<std::string> names;
    std::vector<std::string> rows;
    std::vector<AccessType> types = {};
    bool ordered = true;
};

void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.accessSql;
}

class TranslatedQuery : public testing::TestWithParam<QueryCase> {
  protected:
    static TranslatorTestDatabase& Database() {
        static TranslatorTestDatabase database;
        return database;
    }
};

TEST_P(TranslatedQuery, GivesAccessRowsAndColumns) {
    const QueryCase& c = GetParam();
    const TranslatedStatement statement = TranslateAccessSql(c.accessSql, Database());
    SCOPED_TRACE(statement.sql);
    std::vector<std::string> sqliteNames;
    std::vector<std::string> rows = Database().Rows(statement.sql, &sqliteNames);
    std::vector<std::string> names;
    std::vector<AccessType> types;
    for (const auto& column : statement.columns) {
        names.push_back(column.name);
        types.push_back(column.type.type);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(sqliteNames, c.names);
    if (!c.types.empty()) {
        EXPECT_EQ(types, c.types);
    }
    std::vector<std::string> expected = c.rows;
    if (!c.ordered) {
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(rows, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT [OrderID], `Freight` FROM [Orders] WHERE OrderID < 3",
                  {"OrderID", "Freight"},
                  {"1|32.38", "2|140.51"},
                  {T::Long, T::Currency}},
        QueryCase{"select orderid, o.freight from ORDERS o where O.OrderID = 4",
                  {"OrderID", "Freight"},
                  {"4|500.0"}},
        // Text compares without regard to case beyond ASCII too.
        QueryCase{"SELECT x.[GRÖßE], x.[order] FROM [Straße \"Ä\" Select] AS x WHERE x.Order = "
                  "'äPFEL' OR x.[Order] = 'öl' ORDER BY x.Größe",
                  {"Größe", "Order"},
                  {"1|Äpfel", "2|ÖL"},
                  {T::Long, T::Text}},
        QueryCase{"SELECT * FROM [big orders] ORDER BY OrderID",
                  {"OrderID", "Freight"},
                  {"2|140.51", "4|500.0", "5|140.51"}},
        QueryCase{"SELECT Orders!OrderID FROM Orders WHERE Orders!OrderID = 1", {"OrderID"}, {"1"}},
        QueryCase{"SELECT Products.`ProductName` FROM Products WHERE ProductID = 11",
                  {"ProductName"},
                  {"Queso Cabrales"}},
        QueryCase{"SELECT OrderID -- the key\n FROM Orders /* all */ WHERE OrderID = 2;",
                  {"OrderID"},
                  {"2"}}));

INSTANTIATE_TEST_SUITE_P(
    Joins, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT o.OrderID, c.CompanyName FROM Orders o, Customers c WHERE "
                  "o.CustomerID = c.CustomerID AND c.Country = 'France' ORDER BY o.OrderID",
                  {"OrderID", "CompanyName"},
                  {"2|Bon app'", "5|Bon app'"}},
        // Order 3's customer is written "alfki": text joins ignore case.
        QueryCase{"SELECT Orders.OrderID, Customers.CompanyName FROM Customers INNER JOIN Orders "
                  "ON Customers.CustomerID = Orders.CustomerID WHERE Customers.CustomerID = "
                  "'ALFKI' ORDER BY Orders.OrderID",
                  {"OrderID", "CompanyName"},
                  {"1|Alfreds Futterkiste", "3|Alfreds Futterkiste"}},
        QueryCase{"SELECT o.OrderID, d.ProductID FROM Orders AS o LEFT JOIN [Order Details] AS d "
                  "ON o.OrderID = d.OrderID WHERE o.OrderID >= 4 ORDER BY o.OrderID",
                  {"OrderID", "ProductID"},
                  {"4|42", "5|NULL"}},
        QueryCase{"SELECT c.CustomerID, o.OrderID FROM Orders o RIGHT OUTER JOIN Customers c ON "
                  "o.CustomerID = c.CustomerID WHERE o.OrderID IS NULL",
                  {"CustomerID", "OrderID"},
                  {"ZEPHY|NULL"}},
        QueryCase{
            "SELECT o.OrderID, p.ProductName, c.CompanyName FROM ((Orders AS o INNER JOIN "
            "[Order Details] AS d ON o.OrderID = d.OrderID) INNER JOIN Products AS p ON "
            "d.ProductID = p.ProductID) INNER JOIN Customers AS c ON o.CustomerID = "
            "c.CustomerID WHERE p.ProductID = 42 ORDER BY o.OrderID",
            {"OrderID", "ProductName", "CompanyName"},
            {"1|Singaporean Hokkien|Alfreds Futterkiste", "4|Singaporean Hokkien|blauer See"}},
        QueryCase{"SELECT c.CustomerID, d.ProductID FROM Customers c INNER JOIN (Orders o INNER "
                  "JOIN [Order Details] d ON o.OrderID = d.OrderID) ON c.CustomerID = "
                  "o.CustomerID WHERE c.Country = 'germany' ORDER BY d.ProductID, c.CustomerID",
                  {"CustomerID", "ProductID"},
                  {"ALFKI|11", "ALFKI|42", "BLAUS|42", "ALFKI|72"}},
        QueryCase{"SELECT t.Region, t.Total FROM (SELECT Count(*) AS Total, c.Country AS Region "
                  "FROM Customers c GROUP BY c.Country) t WHERE t.Region = 'GERMANY'",
                  {"Region", "Total"},
                  {"Germany|2"},
                  {T::Text, T::Long}}));

// DISTINCTROW keeps one row per record of the sources the select list shows: order 1's two
// details make one row, while orders 1 and 3 stay two rows though their customers are equal text.
INSTANTIATE_TEST_SUITE_P(
    DistinctRow, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT DISTINCTROW o.CustomerID FROM Orders o INNER JOIN [Order Details] d ON "
                  "o.OrderID = d.OrderID",
                  {"CustomerID"},
                  {"ALFKI", "BONAP", "alfki", "BLAUS"},
                  {},
                  false},
        QueryCase{"SELECT DISTINCTROW Customers.CompanyName FROM Customers INNER JOIN Orders ON "
                  "Customers.CustomerID = Orders.CustomerID WHERE Orders.Freight > 100 ORDER BY "
                  "Orders.Freight DESC",
                  {"CompanyName"},
                  {"blauer See", "Bon app'"}},
        // The shown fields may sit in an expression or a correlated subquery of the list.
        QueryCase{"SELECT DISTINCTROW (SELECT Count(*) FROM Orders x WHERE x.CustomerID = "
                  "c.CustomerID) & ' of ' & c.CustomerID AS N FROM Customers c, Orders o WHERE "
                  "o.CustomerID = c.CustomerID",
                  {"N"},
                  {"2 of ALFKI", "1 of BLAUS", "2 of BONAP"},
                  {},
                  false},
        QueryCase{"SELECT DISTINCTROW d.*, p.ProductName FROM [Order Details] d, Products p WHERE "
                  "d.ProductID = p.ProductID AND d.ProductID = 11",
                  {"OrderID", "ProductID", "UnitPrice", "Quantity", "Discount", "ProductName"},
                  {"1|11|14.0|12|0.0|Queso Cabrales", "2|11|14.0|5|0.15|Queso Cabrales"},
                  {},
                  false},
        // A saved query has no rowid: its rows are told apart by their values.
        QueryCase{"SELECT DISTINCTROW b.OrderID FROM [Big Orders] b INNER JOIN Customers c ON "
                  "c.Country = 'Germany' ORDER BY b.OrderID",
                  {"OrderID"},
                  {"2", "4", "5"}},
        // One table, or every source shown: nothing to drop.
        QueryCase{"SELECT DISTINCTROW CustomerID FROM Orders WHERE Freight > 100",
                  {"CustomerID"},
                  {"BONAP", "BLAUS", "BONAP"},
                  {},
                  false},
        QueryCase{"SELECT DISTINCTROW o.OrderID, d.ProductID FROM Orders o INNER JOIN [Order "
                  "Details] d ON o.OrderID = d.OrderID WHERE o.OrderID = 1",
                  {"OrderID", "ProductID"},
                  {"1|11", "1|42"},
                  {},
                  false},
        // An aggregate query keeps its groups.
        QueryCase{"SELECT DISTINCTROW c.Country, Count(*) AS N FROM Customers c INNER JOIN Orders "
                  "o ON c.CustomerID = o.CustomerID GROUP BY c.Country",
                  {"Country", "N"},
                  {"France|2", "Germany|3"},
                  {},
                  false}));

INSTANTIATE_TEST_SUITE_P(
    Conditions, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight > 100 ORDER BY OrderID",
                  {"OrderID"},
                  {"2", "4", "5"}},
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight = 140.51",
                  {"OrderID"},
                  {"2", "5"},
                  {},
                  false},
        // Currency is exact: 9.80 * 3 is 29.40 and 32.38 - 32 is 0.38, not the doubles next to them
        QueryCase{"SELECT d.OrderID FROM [Order Details] d, Orders o WHERE d.OrderID = o.OrderID "
                  "AND (d.UnitPrice * 3 = 29.4 OR o.Freight - 32 = 0.38)",
                  {"OrderID"},
                  {"1", "1", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE ShipRegion IS NULL",
                  {"OrderID"},
                  {"1", "5"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE ShipRegion IS NOT NULL",
                  {"OrderID"},
                  {"2", "3", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE ShipRegion = 'SP'",
                  {"OrderID"},
                  {"3", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE Shipped = True",
                  {"OrderID"},
                  {"1", "3", "5"},
                  {},
                  false},
        QueryCase{
            "SELECT OrderID FROM Orders WHERE NOT Shipped", {"OrderID"}, {"2", "4"}, {}, false},
        QueryCase{"SELECT OrderID FROM Orders WHERE Shipped = No OR Freight < 1",
                  {"OrderID"},
                  {"2", "3", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight BETWEEN 1 AND 140.51",
                  {"OrderID"},
                  {"1", "2", "5"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight NOT BETWEEN 1 AND 140.51",
                  {"OrderID"},
                  {"3", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE OrderID IN (1, 3, 7)",
                  {"OrderID"},
                  {"1", "3"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE ShipRegion NOT IN ('rj')",
                  {"OrderID"},
                  {"3", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE CustomerID = 'alfki' AND (Freight < 1 OR "
                  "Freight > 30) AND NOT (Freight > 100)",
                  {"OrderID"},
                  {"1", "3"},
                  {},
                  false},
        QueryCase{"SELECT CustomerID FROM Customers c WHERE NOT EXISTS (SELECT * FROM Orders o "
                  "WHERE o.CustomerID = c.CustomerID)",
                  {"CustomerID"},
                  {"ZEPHY"}},
        QueryCase{"SELECT ProductName FROM Products WHERE ProductID IN (SELECT ProductID FROM "
                  "[Order Details] WHERE Quantity >= 10) ORDER BY ProductName",
                  {"ProductName"},
                  {"Queso Cabrales", "Singaporean Hokkien"}},
        QueryCase{"SELECT ProductName FROM Products WHERE ProductName LIKE 's*' OR ProductName "
                  "LIKE '%mutton'",
                  {"ProductName"},
                  {"Singaporean Hokkien", "alice mutton"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE OrderDate >= #1/1/1997# AND OrderDate < "
                  "#1998-05-01#",
                  {"OrderID"},
                  {"3", "4"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE UCase(ShipRegion) = 'sp'",
                  {"OrderID"},
                  {"3", "4"},
                  {},
                  false}));

// Xor, Eqv and Imp have Access's three-valued results and bind more loosely than Or, in that
// order; a condition joined with & shows as -1 or 0, as Access shows it.
INSTANTIATE_TEST_SUITE_P(
    LogicalOperators, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT True Xor False, True Xor True, False Xor False, Null Xor True, True Xor "
                  "Null FROM Customers WHERE CustomerID = 'ALFKI'",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004"},
                  {"-1|0|0|NULL|NULL"},
                  {T::Boolean, T::Boolean, T::Boolean, T::Boolean, T::Boolean}},
        QueryCase{"SELECT True Eqv True, True Eqv False, False Eqv False, Null Eqv False, False "
                  "Eqv Null FROM Customers WHERE CustomerID = 'ALFKI'",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004"},
                  {"-1|0|-1|NULL|NULL"}},
        QueryCase{"SELECT True Imp True, True Imp False, False Imp True, False Imp False, True Imp "
                  "Null, False Imp Null, Null Imp True, Null Imp False, Null Imp Null FROM "
                  "Customers WHERE CustomerID = 'ALFKI'",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004", "Expr1005",
                   "Expr1006", "Expr1007", "Expr1008"},
                  {"-1|0|-1|-1|NULL|-1|-1|NULL|NULL"}},
        // (True Or False) Xor True, False Imp (True Eqv False), (Not True) Xor True
        QueryCase{"SELECT True Or False Xor True, False Imp True Eqv False, Not True Xor True, "
                  "True Xor False And False FROM Customers WHERE CustomerID = 'ALFKI'",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003"},
                  {"0|-1|-1|-1"}},
        QueryCase{"SELECT OrderID FROM Orders WHERE Shipped Xor Freight > 100",
                  {"OrderID"},
                  {"1", "2", "3", "4"},
                  {},
                  false},
        // Orders 1 and 5 have no region: Null Imp True is True.
        QueryCase{"SELECT OrderID FROM Orders WHERE ShipRegion = 'SP' Imp Shipped",
                  {"OrderID"},
                  {"1", "2", "3", "5"},
                  {},
                  false},
        QueryCase{"SELECT OrderID FROM Orders WHERE Not (Shipped Eqv OrderID > 2)",
                  {"OrderID"},
                  {"1", "4"},
                  {},
                  false},
        QueryCase{"SELECT Shipped & '', True & '', False & '/' & Shipped, (Freight > 100) & '', "
                  "(ShipRegion = 'RJ') & '' FROM Orders WHERE OrderID <= 2 ORDER BY OrderID",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004"},
                  {"-1|-1|0/-1|0|", "0|-1|0/0|-1|-1"},
                  {T::Text, T::Text, T::Text, T::Text, T::Text}}));

// &H and &O numbers are read as VBA reads them: up to four hexadecimal digits an Integer, up to
// eight a Long, both in two's complement.
INSTANTIATE_TEST_SUITE_P(
    RadixNumbers, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT &HFF, &hff + 1, &H7FFF, &H8000, &HFFFF, &H10000, &H7FFFFFFF, "
                  "&HFFFFFFFF FROM Customers WHERE CustomerID = 'ALFKI'",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004", "Expr1005",
                   "Expr1006", "Expr1007"},
                  {"255|256|32767|-32768|-1|65536|2147483647|-1"},
                  {T::Integer, T::Integer, T::Integer, T::Integer, T::Integer, T::Long, T::Long,
                   T::Integer}},
        QueryCase{"SELECT &O17, &o777, &O177777, 10-&H1, OrderID&&H2 FROM Orders WHERE OrderID = "
                  "&H3",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004"},
                  {"15|511|-1|9|32"}}));

INSTANTIATE_TEST_SUITE_P(
    SelectList, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT * FROM Products WHERE ProductID = 11",
                  {"ProductID", "ProductName", "UnitPrice", "Discontinued"},
                  {"11|Queso Cabrales|21.0|0"},
                  {T::Long, T::Text, T::Currency, T::Boolean}},
        QueryCase{"SELECT d.*, p.ProductName FROM [Order Details] d INNER JOIN Products p ON "
                  "d.ProductID = p.ProductID WHERE d.OrderID = 3",
                  {"OrderID", "ProductID", "UnitPrice", "Quantity", "Discount", "ProductName"},
                  {"3|72|34.8|5|0.0|Mozzarella di Giovanni"}},
        QueryCase{"SELECT * FROM Orders INNER JOIN Customers ON Orders.CustomerID = "
                  "Customers.CustomerID WHERE OrderID = 2",
                  {"OrderID", "Orders.CustomerID", "OrderDate", "Freight", "ShipRegion", "Shipped",
                   "Customers.CustomerID", "CompanyName", "Country"},
                  {"2|BONAP|35424.0|140.51|RJ|0|BONAP|Bon app'|France"}},
        QueryCase{"SELECT UnitPrice * Quantity AS Amount, Quantity + 1, Quantity - ProductID, "
                  "OrderID * 2 FROM [Order Details] WHERE OrderID = 2",
                  {"Amount", "Expr1000", "Expr1001", "Expr1002"},
                  {"70.0|6|-6|4"},
                  {T::Currency, T::Integer, T::Long, T::Long}},
        QueryCase{"SELECT OrderID, Freight > 100 AS Big, Not Shipped, True, False, Null FROM "
                  "Orders WHERE OrderID = 2",
                  {"OrderID", "Big", "Expr1000", "Expr1001", "Expr1002", "Expr1003"},
                  {"2|-1|-1|-1|0|NULL"},
                  {T::Long, T::Boolean, T::Boolean, T::Boolean, T::Boolean, T::Unknown}},
        QueryCase{"SELECT CustomerID + '-' + Country FROM Customers WHERE CustomerID IN "
                  "('BONAP', 'ZEPHY') ORDER BY 1",
                  {"Expr1000"},
                  {"NULL", "BONAP-France"},
                  {T::Text}},
        QueryCase{"SELECT OrderID * .5 AS Half, 1.5e1 FROM Orders WHERE OrderID = 4",
                  {"Half", "Expr1000"},
                  {"2.0|15.0"},
                  {T::Double, T::Double}},
        QueryCase{"SELECT OrderID, IIf(Freight > 100, 'big', 'small') AS Size FROM Orders WHERE "
                  "OrderID <= 2 ORDER BY OrderID",
                  {"OrderID", "Size"},
                  {"1|small", "2|big"},
                  {T::Long, T::Text}},
        QueryCase{"SELECT OrderDate + 1 AS Next, OrderDate - OrderDate, 2 + 3 * 4 - 1, (2 + 3) * "
                  "4, -OrderID FROM Orders WHERE OrderID = 4",
                  {"Next", "Expr1000", "Expr1001", "Expr1002", "Expr1003"},
                  {"35811.5|0.0|13|20|-4"},
                  {T::DateTime, T::Double, T::Integer, T::Integer, T::Long}},
        QueryCase{"SELECT OrderDate & '', 'on ' & OrderDate, CStr(OrderDate) FROM Orders WHERE "
                  "OrderID = 4",
                  {"Expr1000", "Expr1001", "Expr1002"},
                  {"1/15/1998 12:00:00 PM|on 1/15/1998 12:00:00 PM|1/15/1998 12:00:00 PM"},
                  {T::Text, T::Text, T::Text},
                  true},
        QueryCase{"SELECT CustomerID & '/' & Country, 7 \\ 2, 7 Mod 3, 7 / 2, 2 ^ 3 FROM "
                  "Customers WHERE CustomerID = 'ZEPHY'",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003", "Expr1004"},
                  {"ZEPHY/|3|1|3.5|8.0"},
                  {T::Text, T::Integer, T::Integer, T::Double, T::Double},
                  true},
        QueryCase{"SELECT DateAdd('m', 1, OrderDate), CCur(Quantity) / 4, Left(ProductName, 4) & "
                  "Right(ProductName, 1), IIf(Discontinued, Null, p.UnitPrice) FROM (Products p "
                  "INNER JOIN [Order Details] d ON p.ProductID = d.ProductID) INNER JOIN Orders o "
                  "ON d.OrderID = o.OrderID WHERE o.OrderID = 3",
                  {"Expr1000", "Expr1001", "Expr1002", "Expr1003"},
                  {"35521.0|1.25|Mozzi|34.8"},
                  {T::DateTime, T::Double, T::Text, T::Currency},
                  true},
        QueryCase{"SELECT Year(OrderDate), Nz(ShipRegion, '-') AS Region, Len(CustomerID), "
                  "OrderID + '1' FROM Orders WHERE OrderID = 1",
                  {"Expr1000", "Region", "Expr1001", "Expr1002"},
                  {"1996|-|5|2"},
                  {T::Integer, T::Text, T::Long, T::Unknown},
                  true}));

INSTANTIATE_TEST_SUITE_P(
    Grouping, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT Country, Count(*) AS N, Count(Country) FROM Customers GROUP BY Country "
                  "ORDER BY Country",
                  {"Country", "N", "Expr1000"},
                  {"NULL|1|0", "France|1|1", "Germany|2|2"},
                  {T::Text, T::Long, T::Long}},
        QueryCase{"SELECT OrderID, Sum(Quantity), Avg(Quantity), Min(UnitPrice), Max(UnitPrice) "
                  "FROM [Order Details] GROUP BY OrderID HAVING Count(*) > 1",
                  {"OrderID", "Expr1000", "Expr1001", "Expr1002", "Expr1003"},
                  {"1|22|11.0|9.8|14.0"},
                  {T::Long, T::Long, T::Double, T::Currency, T::Currency}},
        // "sp" and "SP" are one group, one distinct value
        QueryCase{"SELECT Count(*) AS N FROM Orders WHERE ShipRegion IS NOT NULL GROUP BY "
                  "ShipRegion ORDER BY Count(*)",
                  {"N"},
                  {"1", "2"}},
        QueryCase{"SELECT Count(*) FROM (SELECT DISTINCT t.R FROM (SELECT ShipRegion AS R FROM "
                  "Orders WHERE ShipRegion IS NOT NULL) AS t)",
                  {"Expr1000"},
                  {"2"}},
        QueryCase{"SELECT Max(OrderDate) AS LastDate, Min(CustomerID) FROM Orders",
                  {"LastDate", "Expr1000"},
                  {"35921.0|ALFKI"},
                  {T::DateTime, T::Text}},
        QueryCase{"SELECT Sum(Freight), Avg(Freight), StDev(Quantity) FROM Orders, [Order Details] "
                  "WHERE Orders.OrderID = [Order Details].OrderID AND Quantity = 5",
                  {"Expr1000", "Expr1001", "Expr1002"},
                  {"141.26|70.63|0.0"},
                  {T::Currency, T::Currency, T::Double},
                  true}));

INSTANTIATE_TEST_SUITE_P(
    OrderingAndTop, TranslatedQuery,
    testing::Values(
        QueryCase{
            "SELECT ProductName FROM Products ORDER BY ProductName",
            {"ProductName"},
            {"alice mutton", "Mozzarella di Giovanni", "Queso Cabrales", "Singaporean Hokkien"}},
        QueryCase{"SELECT ProductName, UnitPrice * 2 AS Twice FROM Products ORDER BY Twice DESC",
                  {"ProductName", "Twice"},
                  {"alice mutton|78.0", "Mozzarella di Giovanni|69.6", "Queso Cabrales|42.0",
                   "Singaporean Hokkien|28.0"}},
        QueryCase{"SELECT ProductID, ProductName FROM Products ORDER BY 2 DESC",
                  {"ProductID", "ProductName"},
                  {"42|Singaporean Hokkien", "11|Queso Cabrales", "72|Mozzarella di Giovanni",
                   "99|alice mutton"}},
        QueryCase{"SELECT ProductID FROM Products ORDER BY UnitPrice - ProductID",
                  {"ProductID"},
                  {"99", "72", "42", "11"}},
        QueryCase{"SELECT CompanyName FROM Customers ORDER BY Country DESC, CompanyName ASC",
                  {"CompanyName"},
                  {"Alfreds Futterkiste", "blauer See", "Bon app'", "Zephyr Ltd"}},
        // Orders 2 and 5 tie on the second place: TOP 2 gives both.
        QueryCase{"SELECT TOP 2 OrderID, Freight FROM Orders ORDER BY Freight DESC",
                  {"OrderID", "Freight"},
                  {"4|500.0", "2|140.51", "5|140.51"},
                  {},
                  false},
        QueryCase{
            "SELECT Count(*) FROM (SELECT TOP 3 OrderID FROM Orders) AS t", {"Expr1000"}, {"3"}},
        QueryCase{"SELECT TOP 50 PERCENT OrderID FROM Orders ORDER BY OrderID",
                  {"OrderID"},
                  {"1", "2", "3"}},
        QueryCase{"SELECT DISTINCT TOP 1 Country FROM Customers WHERE Country IS NOT NULL ORDER "
                  "BY Country DESC",
                  {"Country"},
                  {"Germany"}}));

INSTANTIATE_TEST_SUITE_P(
    UnionsAndSubqueries, TranslatedQuery,
    testing::Values(
        QueryCase{"SELECT Count(*) FROM (SELECT ShipRegion AS Region FROM Orders WHERE OrderID = 3 "
                  "UNION SELECT ShipRegion FROM Orders WHERE OrderID = 4) AS u",
                  {"Expr1000"},
                  {"1"}},
        QueryCase{"SELECT CustomerID FROM Customers WHERE Country = 'France' UNION ALL SELECT "
                  "CustomerID FROM Orders WHERE OrderID = 5 ORDER BY CustomerID",
                  {"CustomerID"},
                  {"BONAP", "BONAP"}},
        QueryCase{"SELECT ProductName AS Name, UnitPrice FROM Products WHERE ProductID < 50 UNION "
                  "SELECT CompanyName, 0 FROM Customers WHERE Country = 'Germany' ORDER BY Name "
                  "DESC",
                  {"Name", "UnitPrice"},
                  {"Singaporean Hokkien|14.0", "Queso Cabrales|21.0", "blauer See|0.0",
                   "Alfreds Futterkiste|0.0"},
                  {T::Text, T::Currency}},
        QueryCase{"SELECT Null AS Amount FROM Customers WHERE Country = 'France' UNION ALL SELECT "
                  "Freight FROM Orders WHERE OrderID = 1",
                  {"Amount"},
                  {"NULL", "32.38"},
                  {T::Currency}},
        QueryCase{"SELECT c.CustomerID, (SELECT Count(*) FROM Orders o WHERE o.CustomerID = "
                  "c.CustomerID) AS Orders FROM Customers AS c ORDER BY c.CustomerID",
                  {"CustomerID", "Orders"},
                  {"ALFKI|2", "BLAUS|1", "BONAP|2", "ZEPHY|0"},
                  {T::Text, T::Long}},
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight > (SELECT Avg(Freight) FROM Orders) "
                  "OR Freight = (SELECT Min(Freight) FROM Orders) ORDER BY 1",
                  {"OrderID"},
                  {"3", "4"}},
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight >= ALL (SELECT Freight FROM Orders "
                  "o WHERE o.CustomerID = Orders.CustomerID) AND Freight < ANY (SELECT UnitPrice * "
                  "10 FROM Products) ORDER BY OrderID",
                  {"OrderID"},
                  {"1", "2", "5"}},
        // an unqualified name of the enclosing query, and aliases used in the select list and WHERE
        QueryCase{"SELECT ProductName AS Name, UnitPrice * 2 AS Twice, Twice + 1 AS More FROM "
                  "Products p WHERE Twice > 50 AND EXISTS (SELECT * FROM [Order Details] d WHERE "
                  "d.ProductID = p.ProductID AND d.Quantity < Len(ProductName) - 16)",
                  {"Name", "Twice", "More"},
                  {"Mozzarella di Giovanni|69.6|70.6"}},
        QueryCase{"SELECT OrderID FROM Orders WHERE Freight > (SELECT Avg(d.UnitPrice) FROM "
                  "[Order Details] d WHERE d.OrderID = Orders.OrderID) ORDER BY OrderID",
                  {"OrderID"},
                  {"1", "2", "4"}}));

// The statement that fails, its SQLSTATE and a piece of its message that names the cause.
struct ErrorCase {
    const char* accessSql;
    const char* sqlState;
    const char* named;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.accessSql;
}

class RejectedQuery : public testing::TestWithParam<ErrorCase> {};

TEST_P(RejectedQuery, FailsNamingTheCause) {
    static TranslatorTestDatabase database;
    const ErrorCase& c = GetParam();
    try {
        const auto statement = TranslateAccessSql(c.accessSql, database);
        ADD_FAILURE() << "translated to " << statement.sql;
    } catch (const DriverError& error) {
        EXPECT_EQ(error.SqlState(), c.sqlState) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RejectedQuery,
    testing::Values(
        ErrorCase{"SELECT * FROM Nowhere", "42S02", "'Nowhere'"},
        ErrorCase{"SELECT * FROM Orders INNER JOIN Nope ON Orders.OrderID = Nope.X", "42S02",
                  "'Nope'"},
        ErrorCase{"SELECT Bogus FROM Orders", "42S22", "'Bogus'"},
        ErrorCase{"SELECT o.Bogus FROM Orders o", "42S22", "'o.Bogus'"},
        ErrorCase{"SELECT OrderID FROM Orders WHERE Orders.Freight > x.Freight", "42S22",
                  "'x.Freight'"},
        ErrorCase{"SELECT OrderID FROM Orders WHERE OrderID = [Forms]![Orders]![OrderID]", "42S22",
                  "'Forms.Orders.OrderID'"},
        ErrorCase{"SELECT OrderID FROM Orders WHERE OrderID = '2'", "22018", "'OrderID'"},
        ErrorCase{"SELECT OrderID FROM Orders o WHERE 5 > o.CustomerID", "22018", "'o.CustomerID'"},
        ErrorCase{"SELECT CustomerID FROM Orders, Customers", "42000", "'CustomerID'"},
        ErrorCase{"SELECT OrderID FROM Orders WHERE FROM", "42000", "near 'FROM'"},
        ErrorCase{"SELECT OrderID, FROM Orders", "42000", "near 'FROM Orders'"},
        ErrorCase{"SELECT OrderID FROM Orders WHERE", "42000", "ends"},
        ErrorCase{"SELECT [OrderID FROM Orders", "42000", "'[OrderID FROM Orders'"},
        ErrorCase{"SELECT 'abc FROM Orders", "42000", "'abc FROM Orders'"},
        ErrorCase{"SELECT OrderID FROM Orders;;", "42000", "';'"},
        ErrorCase{"SELECT OrderID FROM Orders ORDER BY 3", "42000", "3"},
        ErrorCase{"SELECT Frobnicate(OrderID) FROM Orders", "42000", "'Frobnicate'"},
        ErrorCase{"SELECT &H100000000 FROM Orders", "42000", "&H100000000"},
        ErrorCase{"SELECT &HFFG FROM Orders", "42000", "&HFFG"},
        ErrorCase{"SELECT OrderID FROM Orders WHERE Shipped Xor", "42000", "ends"},
        ErrorCase{"SELECT Left(CustomerID) FROM Orders", "42000", "'Left'"},
        ErrorCase{"SELECT OrderID FROM Orders UNION SELECT OrderID, Freight FROM Orders", "42000",
                  "number of columns"},
        ErrorCase{"INSERT INTO Orders (OrderID) VALUES (9)", "42000", "read-only"},
        ErrorCase{"update Orders SET Freight = 0", "42000", "read-only"},
        ErrorCase{"DELETE FROM Orders", "42000", "read-only"},
        ErrorCase{"SELECT * INTO Copy FROM Orders", "42000", "read-only"},
        ErrorCase{"CREATE TABLE t (x INTEGER)", "42000", "read-only"},
        ErrorCase{"ALTER TABLE Orders ADD COLUMN y TEXT", "42000", "read-only"},
        ErrorCase{"DROP TABLE Orders", "42000", "read-only"},
        ErrorCase{"TRANSFORM Count(*) SELECT CustomerID FROM Orders GROUP BY CustomerID PIVOT "
                  "ShipRegion",
                  "42000", "TRANSFORM"},
        ErrorCase{"PARAMETERS [Which] Long; SELECT * FROM Orders WHERE OrderID = [Which]", "42000",
                  "PARAMETERS"},
        ErrorCase{"EXECUTE [Big Orders]", "42000", "EXECUTE"}));

// What the SQLite side must see: plain columns for a plain select, join keys as they are, and
// the Access functions for Access's operators.
struct GeneratedCase {
    const char* accessSql;
    const char* contains;
    const char* lacks = nullptr;
};

void PrintTo(const GeneratedCase& c, std::ostream* out) {
    *out << c.accessSql;
}

class GeneratedSql : public testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedSql, IsWhatSqliteCanPlan) {
    static TranslatorTestDatabase database;
    const GeneratedCase& c = GetParam();
    const std::string sql = TranslateAccessSql(c.accessSql, database).sql;
    EXPECT_NE(sql.find(c.contains), std::string::npos) << sql;
    if (c.lacks) {
        EXPECT_EQ(sql.find(c.lacks), std::string::npos) << sql;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Generation, GeneratedSql,
    testing::Values(
        GeneratedCase{"SELECT * FROM [Order Details]",
                      "SELECT \"Order Details\".\"OrderID\" AS \"OrderID\", \"Order "
                      "Details\".\"ProductID\" AS \"ProductID\", \"Order Details\".\"UnitPrice\" "
                      "AS \"UnitPrice\", \"Order Details\".\"Quantity\" AS \"Quantity\", \"Order "
                      "Details\".\"Discount\" AS \"Discount\" FROM \"Order Details\"",
                      "("},
        GeneratedCase{"SELECT o.OrderID FROM Orders o INNER JOIN [Order Details] d ON o.OrderID "
                      "= d.OrderID",
                      "FROM \"Orders\" AS \"o\" INNER JOIN \"Order Details\" AS \"d\" ON "
                      "(\"o\".\"OrderID\" = \"d\".\"OrderID\")"},
        GeneratedCase{"SELECT * FROM Orders WHERE ShipRegion = 'SP'",
                      "(\"Orders\".\"ShipRegion\" = 'SP')", "COLLATE"},
        GeneratedCase{"SELECT * FROM Orders WHERE UCase(ShipRegion) = 'SP'",
                      "acc_ucase(\"Orders\".\"ShipRegion\") COLLATE ACCESSTEXT = 'SP'"},
        GeneratedCase{"SELECT * FROM Products WHERE ProductName LIKE 'S*'",
                      "acc_like(\"Products\".\"ProductName\", 'S*')"},
        GeneratedCase{"SELECT * FROM Orders WHERE OrderDate > #1/1/1997#",
                      "> acc_dateliteral('1/1/1997')"},
        GeneratedCase{"SELECT Sum(Freight), Sum(Shipped) FROM Orders",
                      "acc_sum_currency(\"Orders\".\"Freight\") AS \"Expr1000\", "
                      "sum(\"Orders\".\"Shipped\")"},
        GeneratedCase{"SELECT Year(OrderDate) & Chr(65) FROM Orders",
                      "acc_concat(acc_year(\"Orders\".\"OrderDate\"), acc_chr(65))"},
        GeneratedCase{"SELECT Freight / 2 + ShipRegion FROM Orders",
                      "acc_add(acc_div(\"Orders\".\"Freight\", 2), \"Orders\".\"ShipRegion\")"},
        GeneratedCase{"SELECT * FROM [Straße \"Ä\" Select]", "FROM \"Straße \"\"Ä\"\" Select\""}));

TEST(TranslatedStatement, NestedTooDeeplyIsAnErrorNotACrash) {
    const TranslatorTestDatabase database;
    const auto repeated = [](std::string_view piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    const std::vector<std::string> statements = {
        "SELECT " + repeated("(", 100000) + "1" + repeated(")", 100000) + " FROM Orders",
        "SELECT 1" + repeated(" + 1", 100000) + " FROM Orders",
        "SELECT " + repeated("- ", 100000) + "1 FROM Orders",
        "SELECT * FROM Orders WHERE " + repeated("NOT ", 100000) + "Shipped",
        "SELECT * FROM Orders WHERE OrderID IN " +
            repeated("(SELECT OrderID FROM Orders WHERE OrderID IN ", 10000) + "(1)",
        "SELECT * FROM Orders o" + repeated(" INNER JOIN Orders ON 1 = 1", 100000),
        // each alias twice the one before: 2^40 copies of the first
        [&] {
            std::string sql = "SELECT Freight AS a0";
            for (int i = 1; i <= 40; ++i) {
                sql += ", a" + std::to_string(i - 1) + " + a" + std::to_string(i - 1) + " AS a" +
                       std::to_string(i);
            }
            return sql + " FROM Orders";
        }(),
    };
    for (const std::string& sql : statements) {
        try {
            TranslateAccessSql(sql, database);
            ADD_FAILURE() << "translated " << sql.substr(0, 60);
        } catch (const DriverError& error) {
            EXPECT_EQ(error.SqlState(), "42000");
            EXPECT_NE(std::string(error.what()).find("too complex"), std::string::npos)
                << error.what();
        }
    }
    // A long but flat statement is fine.
    EXPECT_NO_THROW(TranslateAccessSql(
        "SELECT OrderID FROM Orders WHERE OrderID IN (1" + repeated(", 1", 20000) + ")", database));
}

TEST(TranslatedStatement, KeepsParametersInTheirOrderWhereverItRepeatsThem) {
    const TranslatorTestDatabase database;
    const auto statement = TranslateAccessSql(
        "SELECT TOP 1 OrderID, Freight * ? AS Scaled FROM Orders WHERE Freight > ? ORDER BY Scaled",
        database);
    // Orders 2 and 5 tie on the sort key, so TOP 1 gives both.
    std::vector<std::string> rows = database.Rows(statement.sql, nullptr, {2.0, 100.0});
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, std::vector<std::string>({"2|281.02", "5|281.02"})) << statement.sql;
}

TEST(TranslatedColumns, NameTheirTableFieldOnlyForTablesFields) {
    const TranslatorTestDatabase database;
    const auto table = TranslateAccessSql(
        "SELECT o.Freight, o.Freight * 2 AS Twice, b.Freight FROM Orders o, [Big Orders] b",
        database);
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[0].name, "o.Freight");
    EXPECT_EQ(table.columns[0].baseTable, "Orders");
    EXPECT_EQ(table.columns[0].baseColumn, "Freight");
    EXPECT_EQ(table.columns[1].baseTable, "");
    EXPECT_EQ(table.columns[2].name, "b.Freight");
    EXPECT_EQ(table.columns[2].baseTable, "");
    EXPECT_TRUE(table.columns[0].type.type == AccessType::Currency &&
                table.columns[2].type.type == AccessType::Currency);
}

}  // namespace
}  // namespace quillmar::driver
