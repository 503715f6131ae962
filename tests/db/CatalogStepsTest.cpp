#include <gtest/gtest.h>

#include <algorithm>

#include "db/CDBException.h"
#include "db/CTableCatalog.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

std::vector<std::string> TableNames(CTableCatalog& tables) {
    std::vector<std::string> names;
    for (tables.Move(1, SQL_FETCH_FIRST); !tables.IsEOF(); tables.Move(1, SQL_FETCH_NEXT)) {
        names.push_back(tables.m_tableName);
    }
    return names;
}

TEST(CatalogStepsTest, TheCatalogRunsItsOwnStatementThroughTheStepsAndScrollsIt) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    const std::string sqlite = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
    SqlScript::Run(sqlite, {"CREATE TABLE alpha(a)", "CREATE TABLE beta(b)"});
    struct Case {
        std::string connect;
        std::vector<std::string> present;
    };
    const Case cases[] = {
        {IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb")),
         {"Order Details", "Employees", "Umsätze"}},
        {sqlite, {"alpha", "beta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(c.connect.c_str()));
        CTableCatalog tables(&database);
        ASSERT_TRUE(tables.OpenTableList(nullptr, nullptr, nullptr, nullptr, CRecordset::snapshot));
        EXPECT_FALSE(tables.CanUpdate());
        const std::vector<std::string> names = TableNames(tables);
        for (const std::string& name : c.present) {
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
        EXPECT_EQ(tables.GetRecordCount(), static_cast<long>(names.size()));
        // Scrolling back works on the forward-only Access driver too.
        EXPECT_EQ(TableNames(tables), names);
    }
    CDatabase closed;
    CTableCatalog none(&closed);
    EXPECT_FALSE(none.OpenTableList(nullptr, nullptr, nullptr, nullptr, CRecordset::snapshot));
}

TEST(CatalogStepsTest, APlainRecordsetDescribesItsColumns) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    CDatabase database;
    ASSERT_TRUE(
        database.OpenEx(IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb")).c_str()));
    CRecordset plain(&database);
    plain.Open(CRecordset::forwardOnly, "select * from Employees");
    ASSERT_EQ(plain.GetODBCFieldCount(), 17);
    CODBCFieldInfo info;
    plain.GetODBCFieldInfo(1, info);
    EXPECT_EQ(info.m_strName, "LastName");
    // A text of the file's own, in Unicode, as Access's driver describes it.
    EXPECT_EQ(info.m_nSQLType, SQL_WVARCHAR);
    EXPECT_EQ(info.m_nPrecision, 20u);
    plain.GetODBCFieldInfo(5, info);
    EXPECT_EQ(info.m_strName, "BirthDate");
    EXPECT_EQ(info.m_nSQLType, SQL_TYPE_TIMESTAMP);
    EXPECT_THROW(plain.GetODBCFieldInfo(17, info), CDBException);

    // The MDB Tools driver calls its integer columns not nullable and its text columns nullable;
    // the Access driver does not say, which leaves every column nullable.
    struct Case {
        std::string connect;
        bool integersNullable;
    };
    const std::string path = odbc.CopyAccessFile("nwind.mdb");
    const Case cases[] = {
        {IsolatedOdbc::MdbToolsConnect(path), false},
        {IsolatedOdbc::AccessConnect(path), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        CDatabase session;
        ASSERT_TRUE(session.OpenEx(c.connect.c_str()));
        PairSet set(&session);
        set.Open(CRecordset::snapshot, "SELECT EmployeeID, ReportsTo, LastName FROM Employees");
        EXPECT_EQ(set.IsFieldNullable(&set.m_first), c.integersNullable);
        EXPECT_EQ(set.IsFieldNullable(&set.m_second), c.integersNullable);
        EXPECT_TRUE(set.IsFieldNullable(&set.m_text));
        // ReportsTo of the first employee holds a value; of the second it is NULL.
        EXPECT_FALSE(set.IsFieldNull(&set.m_second));
        set.Move(1, SQL_FETCH_NEXT);
        EXPECT_TRUE(set.IsFieldNull(&set.m_second));
    }
}

}  // namespace
