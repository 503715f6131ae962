#include <gtest/gtest.h>

#include <algorithm>

#include "db/CDBException.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

// A recordset that runs SQLTables itself through the steps open to subclasses, in the order a
// table catalog takes them.
class TableListSet : public CRecordset {
  public:
    explicit TableListSet(CDatabase* database) : CRecordset(database) { m_nFields = 3; }
    void DoFieldExchange(CFieldExchange* pFX) override {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Text(pFX, "[TABLE_QUALIFIER]", m_qualifier, 255);
        RFX_Text(pFX, "[TABLE_OWNER]", m_owner, 255);
        RFX_Text(pFX, "[TABLE_NAME]", m_name, 255);
    }
    bool OpenTableList() {
        SetState(snapshot, nullptr, readOnly);
        if (!AllocHstmt()) {
            return false;
        }
        try {
            OnSetOptions(GetHstmt());
            AllocStatusArrays();
            SQLRETURN rc = SQLTables(GetHstmt(), nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr,
                                     SQL_NTS, nullptr, SQL_NTS);
            if (!Check(rc)) {
                ThrowDBException(rc);
            }
            AllocAndCacheFieldInfo();
            AllocRowset();
            Move(1, SQL_FETCH_NEXT);
            m_bBOF = m_bEOF;
        } catch (...) {
            Close();
            throw;
        }
        return true;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (Move(1, SQL_FETCH_FIRST); !IsEOF(); Move(1, SQL_FETCH_NEXT)) {
            names.push_back(m_name);
        }
        return names;
    }

    CString m_qualifier;
    CString m_owner;
    CString m_name;
};

TEST(CatalogStepsTest, ASubclassRunsItsOwnCatalogStatementAndScrollsIt) {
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
        TableListSet tables(&database);
        ASSERT_TRUE(tables.OpenTableList());
        EXPECT_FALSE(tables.CanUpdate());
        const std::vector<std::string> names = tables.Names();
        for (const std::string& name : c.present) {
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
        EXPECT_EQ(tables.GetRecordCount(), static_cast<long>(names.size()));
        // Scrolling back works on the forward-only Access driver too.
        EXPECT_EQ(tables.Names(), names);
    }
    CDatabase closed;
    TableListSet none(&closed);
    EXPECT_FALSE(none.OpenTableList());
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
    EXPECT_EQ(info.m_nSQLType, SQL_VARCHAR);
    EXPECT_EQ(info.m_nPrecision, 20u);
    plain.GetODBCFieldInfo(5, info);
    EXPECT_EQ(info.m_strName, "BirthDate");
    EXPECT_EQ(info.m_nSQLType, SQL_TYPE_TIMESTAMP);
    EXPECT_THROW(plain.GetODBCFieldInfo(17, info), CDBException);

    PairSet set(&database);
    set.Open(CRecordset::snapshot, "SELECT EmployeeID, ReportsTo, LastName FROM Employees");
    // The driver calls its integer columns not nullable and its text columns nullable.
    EXPECT_FALSE(set.IsFieldNullable(&set.m_first));
    EXPECT_TRUE(set.IsFieldNullable(&set.m_text));
    // ReportsTo of the first employee holds a value; of the second it is NULL.
    EXPECT_FALSE(set.IsFieldNull(&set.m_second));
    set.Move(1, SQL_FETCH_NEXT);
    EXPECT_TRUE(set.IsFieldNull(&set.m_second));
}

}  // namespace
