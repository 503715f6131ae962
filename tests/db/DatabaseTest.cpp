#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "db/CDBException.h"
#include "db/CTransaction.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_sqlite = m_odbc.NewPath(".db");
        SqlScript::Run(IsolatedOdbc::SqliteConnect(m_sqlite),
                       {"CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, name TEXT)",
                        "INSERT INTO t VALUES (1, 10, 'one'), (2, 20, 'two'), (3, 30, 'three')"});
    }
    std::vector<std::vector<std::optional<std::string>>> Rows() {
        return SqlScript::Query(IsolatedOdbc::SqliteConnect(m_sqlite),
                                "SELECT id FROM t ORDER BY id");
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    std::string m_sqlite;
};

TEST_F(DatabaseTest, CloseClosesEveryRecordsetOpenOnTheSession) {
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(IsolatedOdbc::SqliteConnect(m_sqlite).c_str()));
    PairSet first(&database);
    PairSet second(&database);
    first.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    second.Open(CRecordset::forwardOnly, "SELECT id, k, name FROM t");
    database.Close();
    EXPECT_FALSE(database.IsOpen());
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_THROW(first.Move(1, SQL_FETCH_NEXT), CDBException);
    // Reopening works on the same objects.
    ASSERT_TRUE(database.OpenEx(IsolatedOdbc::SqliteConnect(m_sqlite).c_str()));
    first.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    EXPECT_EQ(first.m_first, 1);
}

TEST_F(DatabaseTest, ErrorTextsNeverShowThePassword) {
    // The MDB Tools driver repeats the whole connect string in its error text.
    struct Case {
        const char* driver;
        const char* text;  // part of the error text
    } cases[] = {
        {IsolatedOdbc::kMdbToolsDriver, "Could not find DSN nor DBQ"},
        {IsolatedOdbc::kAccessDriver, "[08001] [Quillmar][Access Driver]"},
        {IsolatedOdbc::kAccessDriver, "names no Access file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        CDatabase database;
        try {
            database.OpenEx(
                (std::string("DRIVER={") + c.driver + "};UID=admin;PWD={Top;Secret42}").c_str());
            ADD_FAILURE() << "a connect string without a database must fail";
        } catch (const CDBException& error) {
            EXPECT_NE(error.m_strError.find(c.text), std::string::npos) << error.m_strError;
            EXPECT_EQ(error.m_strError.find("Top;Secret42"), std::string::npos) << error.m_strError;
            EXPECT_EQ(error.m_strError.find("Secret42"), std::string::npos) << error.m_strError;
            EXPECT_EQ(error.m_nRetCode, SQL_ERROR);
        }
        EXPECT_FALSE(database.IsOpen());
    }
}

TEST_F(DatabaseTest, AnUnregisteredDriverFailsWithTheDriverManagersText) {
    CDatabase database;
    try {
        database.OpenEx("DRIVER={No Such Driver};DBQ=/nowhere.mdb;PWD=hunter2");
        FAIL() << "an unknown driver must fail";
    } catch (const CDBException& error) {
        // unixODBC takes a name it does not know for the driver's library.
        EXPECT_NE(error.m_strError.find("Can't open lib 'No Such Driver'"), std::string::npos)
            << error.m_strError;
        EXPECT_EQ(error.m_strError.find("hunter2"), std::string::npos);
        EXPECT_EQ(error.m_strStateNativeOrigin.rfind("State:01000", 0), 0u);
    }
    EXPECT_FALSE(database.IsOpen());
}

TEST_F(DatabaseTest, TransactionsCommitAndRollBackRecordsetDeletes) {
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(IsolatedOdbc::SqliteConnect(m_sqlite).c_str()));
    ASSERT_TRUE(database.CanTransact());
    PairSet set(&database);
    set.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    ASSERT_TRUE(set.CanUpdate());

    ASSERT_TRUE(database.BeginTrans());
    set.Delete();
    set.Move(1, SQL_FETCH_NEXT);
    set.Delete();
    ASSERT_TRUE(database.Rollback());
    EXPECT_EQ(Rows().size(), 3u);

    set.Requery();
    ASSERT_TRUE(database.BeginTrans());
    set.Delete();
    ASSERT_TRUE(database.CommitTrans());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "2");
    EXPECT_FALSE(database.CommitTrans()) << "no transaction is pending any more";
}

TEST_F(DatabaseTest, ATransactionGuardRollsBackUnlessCommitted) {
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(IsolatedOdbc::SqliteConnect(m_sqlite).c_str()));
    PairSet set(&database);
    set.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    try {
        CTransaction transaction(&database);
        ASSERT_TRUE(transaction.IsActive());
        set.Delete();
        throw CDBException(CDBException::kRecordChanged, "a later step failed");
    } catch (const CDBException&) {
    }
    EXPECT_EQ(Rows().size(), 3u) << "the scope left before Commit";
    EXPECT_FALSE(database.CommitTrans()) << "and no transaction is pending";

    set.Requery();
    {
        CTransaction transaction(&database);
        CTransaction nested(&database);
        EXPECT_FALSE(nested.IsActive()) << "one is pending already";
        set.Delete();
        transaction.Commit();
    }
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_FALSE(CTransaction(nullptr).IsActive());
}

TEST_F(DatabaseTest, TheAccessDriverHasNoTransactions) {
    CDatabase database;
    ASSERT_TRUE(
        database.OpenEx(IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile("nwind.mdb")).c_str()));
    EXPECT_FALSE(database.CanTransact());
    EXPECT_FALSE(database.BeginTrans());
    EXPECT_FALSE(CTransaction(&database).IsActive());
    // Its cursor goes forward only, so a snapshot scrolls back through the program's row cache.
    PairSet set(&database);
    set.Open(CRecordset::snapshot, "SELECT OrderID, ProductID, UnitPrice FROM [Order Details]");
    const std::pair<LONG, LONG> first(set.m_first, set.m_second);
    set.Move(5, SQL_FETCH_RELATIVE);
    EXPECT_NE(std::pair(set.m_first, set.m_second), first);
    set.Move(1, SQL_FETCH_FIRST);
    EXPECT_EQ(std::pair(set.m_first, set.m_second), first);
    EXPECT_GT(set.GetClientCacheBytes(), 0u);
}

}  // namespace
