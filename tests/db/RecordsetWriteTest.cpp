#include <gtest/gtest.h>

#include "db/CDBException.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

using Rows = std::vector<std::vector<std::optional<std::string>>>;

class RecordsetWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
        SqlScript::Run(
            m_connect,
            {"CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, name TEXT)",
             "CREATE TABLE u(id INTEGER PRIMARY KEY, v TEXT)",
             "CREATE TABLE nokey(a INTEGER, b INTEGER, c TEXT)",
             "INSERT INTO t VALUES (1,10,'a'),(2,20,'b'),(3,30,'c'),(4,40,'d'),(5,50,'e')",
             "INSERT INTO u VALUES (1,'x'),(2,'y')", "INSERT INTO nokey VALUES (1,2,'z')"});
        ASSERT_TRUE(m_database.OpenEx(m_connect.c_str()));
    }
    Rows Stored() { return SqlScript::Query(m_connect, "SELECT id, k, name FROM t ORDER BY id"); }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    std::string m_connect;
    CDatabase m_database;
};

TEST_F(RecordsetWriteTest, CanUpdateAndCanAppendTellTheTruth) {
    struct Case {
        const char* sql;
        UINT type;
        DWORD options;
        bool update;
        bool append;
    };
    const Case cases[] = {
        {"SELECT id, k, name FROM t", CRecordset::snapshot, 0, true, true},
        {"SELECT id, k, name FROM t", CRecordset::snapshot, CRecordset::readOnly, false, false},
        {"SELECT id, k, name FROM t", CRecordset::forwardOnly, 0, false, false},
        {"SELECT t.id, t.k, u.v FROM t JOIN u ON t.id = u.id", CRecordset::snapshot, 0, false,
         false},
        {"SELECT id, k + 1, name FROM t", CRecordset::snapshot, 0, false, false},
        {"SELECT k, k, name FROM t", CRecordset::snapshot, 0, false, true},
        {"SELECT a, b, c FROM nokey", CRecordset::snapshot, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        PairSet set(&m_database);
        set.Open(c.type, c.sql, c.options);
        EXPECT_EQ(set.CanUpdate() != FALSE, c.update);
        EXPECT_EQ(set.CanAppend() != FALSE, c.append);
        if (!c.update) {
            EXPECT_THROW(set.Edit(), CDBException);
            EXPECT_THROW(set.Delete(), CDBException);
        }
    }

    CDatabase cached;
    ASSERT_TRUE(cached.OpenEx(m_connect.c_str(), CDatabase::useCursorLib));
    PairSet viaCache(&cached);
    viaCache.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    EXPECT_FALSE(viaCache.CanUpdate()) << "a forward-only cursor cannot be written through";

    CDatabase access;
    ASSERT_TRUE(
        access.OpenEx(IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile("nwind.mdb")).c_str()));
    PairSet orders(&access);
    orders.Open(CRecordset::snapshot, "SELECT OrderID, ProductID, UnitPrice FROM [Order Details]");
    EXPECT_FALSE(orders.CanUpdate());
    EXPECT_FALSE(orders.CanAppend());
}

TEST_F(RecordsetWriteTest, UpdateAndDeleteChangeExactlyTheCurrentRow) {
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    set.Move(2, SQL_FETCH_RELATIVE);
    ASSERT_EQ(set.m_first, 3);
    set.Edit();
    set.m_text = "changed";
    set.SetFieldDirty(&set.m_text);
    set.SetFieldNull(&set.m_second);
    ASSERT_TRUE(set.Update());

    Rows rows = Stored();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], (std::vector<std::optional<std::string>>{"3", std::nullopt, "changed"}));
    EXPECT_EQ(rows[1], (std::vector<std::optional<std::string>>{"2", "20", "b"}));
    EXPECT_EQ(rows[3], (std::vector<std::optional<std::string>>{"4", "40", "d"}));

    // Moving away and back shows the record as written, though the driver's cursor does not.
    set.Move(1, SQL_FETCH_NEXT);
    EXPECT_EQ(set.m_text, "d");
    set.Move(-1, SQL_FETCH_PRIOR);
    EXPECT_EQ(set.m_text, "changed");
    EXPECT_TRUE(set.IsFieldNull(&set.m_second));

    set.Move(1, SQL_FETCH_NEXT);
    set.Delete();
    EXPECT_TRUE(set.IsDeleted());
    EXPECT_THROW(set.Delete(), CDBException);
    set.Move(1, SQL_FETCH_NEXT);
    EXPECT_FALSE(set.IsDeleted());
    EXPECT_EQ(set.m_first, 5);
    rows = Stored();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(*rows[3][0], "5");
    EXPECT_EQ(*rows[2][0], "3");

    // Edit without a change writes nothing.
    set.Edit();
    EXPECT_FALSE(set.Update());
}

TEST_F(RecordsetWriteTest, AddNewInsertsARecordThatARequeryShows) {
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    set.AddNew();
    set.m_first = 9;
    set.SetFieldNull(&set.m_first, FALSE);
    set.m_text = "new";
    set.SetFieldNull(&set.m_text, FALSE);
    ASSERT_TRUE(set.Update());
    EXPECT_EQ(set.m_first, 1) << "the buffers go back to the current record";
    const Rows rows = Stored();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], (std::vector<std::optional<std::string>>{"9", std::nullopt, "new"}));
}

TEST_F(RecordsetWriteTest, RequeryOrdersBySortText) {
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    set.m_strSort = "k DESC";
    ASSERT_TRUE(set.Requery());
    EXPECT_EQ(set.m_first, 5);
    set.Move(1, SQL_FETCH_NEXT);
    EXPECT_EQ(set.m_first, 4);

    SqlScript::Run(m_connect, {"UPDATE t SET k = 0 WHERE id IN (2, 4)"});
    set.m_strSort = "k, id DESC";
    set.Requery();
    std::vector<LONG> order;
    while (!set.IsEOF()) {
        order.push_back(set.m_first);
        set.Move(1, SQL_FETCH_NEXT);
    }
    EXPECT_EQ(order, (std::vector<LONG>{4, 2, 1, 3, 5}));

    // A sort text the driver refuses throws and leaves the recordset closed.
    set.m_strSort = "no_such_column";
    EXPECT_THROW(set.Requery(), CDBException);
    EXPECT_FALSE(set.IsOpen());
}

TEST_F(RecordsetWriteTest, AValueCutOnReadingIsNeverWrittenBack) {
    SqlScript::Run(m_connect, {"UPDATE t SET name = 'a rather long name' WHERE id = 1"});
    PairSet set(&m_database, 6);
    set.Open(CRecordset::snapshot, "SELECT id, k, name FROM t");
    EXPECT_EQ(set.m_text, "a rath");
    set.Edit();
    set.m_second = 11;
    set.SetFieldDirty(&set.m_second);
    EXPECT_THROW(set.Update(), CDBException);
    EXPECT_EQ(*Stored()[0][2], "a rather long name");
    EXPECT_EQ(*Stored()[0][1], "10");
}

}  // namespace
