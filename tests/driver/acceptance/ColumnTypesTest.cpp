#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/driver/acceptance/DriverConnection.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

// What SQLDescribeCol answers for one result column: each Access kind as Access's own driver
// reports it, with the file's name for a field; an expression column takes the kind of its value.
struct ColumnCase {
    const char* file;
    const char* sql;  // its first column is the one described
    const char* name;
    SQLSMALLINT type;
    SQLSMALLINT otherType = 0;  // the Unicode twin a text may be reported as instead
    SQLULEN size = 0;           // 0: not checked
    SQLSMALLINT digits = -1;    // -1: not checked
};

const ColumnCase kColumns[] = {
    {"testV2003.mdb", "SELECT C FROM Table1", "C", SQL_TINYINT},
    {"testV2003.mdb", "SELECT D FROM Table1", "D", SQL_SMALLINT},
    {"testV2003.mdb", "SELECT E FROM Table1", "E", SQL_INTEGER},
    {"testV2003.mdb", "SELECT F FROM Table1", "F", SQL_DOUBLE},
    {"testV2003.mdb", "SELECT G FROM Table1", "G", SQL_TYPE_TIMESTAMP},
    {"testV2003.mdb", "SELECT H FROM Table1", "H", SQL_NUMERIC, 0, 19, 4},
    {"testV2003.mdb", "SELECT I FROM Table1", "I", SQL_BIT},
    {"testV2003.mdb", "SELECT B FROM Table1", "B", SQL_VARCHAR, SQL_WVARCHAR, 100},
    {"testV2003.mdb", "SELECT data FROM Table4", "data", SQL_GUID},
    {"fixedNumericTestV2003.mdb", "SELECT col2 FROM test", "col2", SQL_NUMERIC, 0, 18, 0},
    {"nwind.mdb", "SELECT ProductID FROM Products", "ProductID", SQL_INTEGER},
    {"nwind.mdb", "SELECT UnitsInStock FROM Products", "UnitsInStock", SQL_SMALLINT},
    {"nwind.mdb", "SELECT ProductName FROM Products", "ProductName", SQL_VARCHAR, SQL_WVARCHAR, 40},
    {"nwind.mdb", "SELECT Discount FROM [Order Details]", "Discount", SQL_REAL},
    {"nwind.mdb", "SELECT Description FROM Categories", "Description", SQL_LONGVARCHAR,
     SQL_WLONGVARCHAR},
    {"nwind.mdb", "SELECT Picture FROM Categories", "Picture", SQL_LONGVARBINARY},
    {"nwind.mdb", "SELECT * FROM [Umsätze]", "OrderID", SQL_INTEGER},
    {"nwind.mdb", "SELECT ShipCity AS [Stadt der Lieferung] FROM Umsätze", "Stadt der Lieferung",
     SQL_VARCHAR, SQL_WVARCHAR, 15},
    // Expressions, by the kind of their value.
    {"nwind.mdb", "SELECT Max(OrderDate) AS Latest FROM Orders", "Latest", SQL_TYPE_TIMESTAMP},
    {"nwind.mdb", "SELECT DateAdd('m', 1, OrderDate) AS Later FROM Orders", "Later",
     SQL_TYPE_TIMESTAMP},
    {"nwind.mdb", "SELECT Sum(Freight) AS Total FROM Orders", "Total", SQL_NUMERIC, 0, 19, 4},
    {"nwind.mdb", "SELECT UnitPrice * Quantity AS Amount FROM [Order Details]", "Amount",
     SQL_NUMERIC, 0, 19, 4},
    {"nwind.mdb", "SELECT Count(*) AS Lines FROM [Order Details]", "Lines", SQL_INTEGER},
    {"nwind.mdb", "SELECT Quantity / 4 AS Quarter FROM [Order Details]", "Quarter", SQL_DOUBLE},
    {"nwind.mdb", "SELECT FirstName & ' ' & LastName AS FullName FROM Employees", "FullName",
     SQL_VARCHAR, SQL_WVARCHAR},
    {"nwind.mdb", "SELECT Len(ProductName) AS Length FROM Products", "Length", SQL_INTEGER},
};

void PrintTo(const ColumnCase& c, std::ostream* out) {
    *out << c.sql;
}

class ColumnTypeTest : public ::testing::TestWithParam<ColumnCase> {
  protected:
    // One connection for each file, made the first time a case needs it.
    static DriverConnection& ConnectionTo(const std::string& file) {
        auto& connection = s_connections[file];
        if (!connection) {
            connection = std::make_unique<DriverConnection>(
                IsolatedOdbc::AccessConnect(IsolatedOdbc::Shared().CopyAccessFileApart(file)));
        }
        return *connection;
    }
    static void TearDownTestSuite() { s_connections.clear(); }

    static std::map<std::string, std::unique_ptr<DriverConnection>> s_connections;
};

std::map<std::string, std::unique_ptr<DriverConnection>> ColumnTypeTest::s_connections;

TEST_P(ColumnTypeTest, IsDescribedAsAccessDescribesIt) {
    const ColumnCase& c = GetParam();
    std::vector<ResultColumn> columns;
    try {
        columns = ConnectionTo(c.file).Describe(c.sql);
    } catch (const OdbcFailure& failure) {
        FAIL() << "the driver refused the query: " << failure.what();
    }
    ASSERT_FALSE(columns.empty());
    const ResultColumn& column = columns.front();
    EXPECT_EQ(column.name, c.name);
    EXPECT_TRUE(column.sqlType == c.type || (c.otherType != 0 && column.sqlType == c.otherType))
        << "described as SQL type " << column.sqlType << ", expected " << c.type;
    if (c.size != 0) {
        EXPECT_EQ(column.size, c.size);
    }
    if (c.digits >= 0) {
        EXPECT_EQ(column.digits, c.digits);
    }
}

INSTANTIATE_TEST_SUITE_P(AccessKinds, ColumnTypeTest, ::testing::ValuesIn(kColumns));

}  // namespace
