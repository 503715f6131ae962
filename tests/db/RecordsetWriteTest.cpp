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
             "INSERT INTO u VALUES (1,'x'),(2,'y')", "INSERT INTO nokey VALUES (1,2,'z')",
             "CREATE VIEW vt AS SELECT * FROM t"});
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
        // Each row is the record of its key; the computed column alone cannot be changed.
        {"SELECT id, k + 1, name FROM t", CRecordset::snapshot, 0, true, true},
        {"SELECT k, k, name FROM t", CRecordset::snapshot, 0, false, true},
        // Without a key, a record is found by all its columns.
        {"SELECT a, b, c FROM nokey", CRecordset::snapshot, 0, true, true},
        {"SELECT a, b, a FROM nokey", CRecordset::snapshot, 0, false, true},
        // Labels over the key's column name other columns: the key is still the column "id".
        {"SELECT k AS id, id AS k, name FROM t", CRecordset::snapshot, 0, true, true},
        {"SELECT k AS id, name, name FROM t", CRecordset::snapshot, 0, false, true},
        {"SELECT id + 0 AS id, k, name FROM t", CRecordset::snapshot, 0, false, true},
        {"SELECT \"q\".\"id\" AS [x], q.k, name AS n FROM t AS q WHERE id > 0 ORDER BY k",
         CRecordset::snapshot, 0, true, true},
        {"SELECT * FROM t", CRecordset::snapshot, 0, true, true},
        // Rows that are no record of one base table.
        {"SELECT * FROM vt", CRecordset::snapshot, 0, false, false},
        {"SELECT DISTINCT id, k, name FROM t", CRecordset::snapshot, 0, false, false},
        {"SELECT id, count(*), max(name) FROM t GROUP BY id", CRecordset::snapshot, 0, false,
         false},
        {"SELECT t.id, k, name FROM t, u", CRecordset::snapshot, 0, false, false},
        {"SELECT id, k, name FROM t UNION SELECT id, 0, v FROM u", CRecordset::snapshot, 0, false,
         false},
        {"SELECT id, k, name FROM (SELECT * FROM t)", CRecordset::snapshot, 0, false, false},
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

// Writes one after another through one recordset run statements prepared once per text: each
// still changes its own record with its own values, one whose conditions may match two records is
// counted and refused, and a record changed by another session meanwhile changes nothing, while
// the writes before and after it go through.
TEST_F(RecordsetWriteTest, WritesOneAfterAnotherEachChangeTheirOwnRecord) {
    SqlScript::Run(m_connect,
                   {"CREATE TABLE w(a INTEGER, b INTEGER, c TEXT)",
                    "INSERT INTO w VALUES (1,1,'p'),(1,NULL,'q'),(2,NULL,'q'),(2,NULL,'q'),"
                    "(3,3,'r'),(NULL,4,'s'),(5,5,'t'),(6,6,'u')"});
    auto storedW = [&] {
        return SqlScript::Query(m_connect, "SELECT a, b, c FROM w ORDER BY rowid");
    };
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, "SELECT a, b, c FROM w ORDER BY rowid");
    ASSERT_TRUE(set.CanUpdate());
    auto moveTo = [&](long index) {
        set.Move(index - set.GetCurrentRecordIndex(), SQL_FETCH_RELATIVE);
        ASSERT_EQ(set.GetCurrentRecordIndex(), index);
    };
    moveTo(0);
    set.Delete();
    moveTo(1);
    set.Delete();
    moveTo(2);
    EXPECT_THROW(set.Delete(), CDBException) << "two records read the same";
    moveTo(4);
    set.Edit();
    set.m_text = "R";
    set.SetFieldDirty(&set.m_text);
    ASSERT_TRUE(set.Update());
    moveTo(5);
    set.Delete();
    SqlScript::Run(m_connect, {"UPDATE w SET c = 'elsewhere' WHERE a = 6"});
    moveTo(7);
    EXPECT_THROW(set.Delete(), CDBException) << "changed by another session";
    moveTo(6);
    set.Delete();
    moveTo(4);
    set.Edit();
    set.m_text = "RR";
    set.SetFieldDirty(&set.m_text);
    ASSERT_TRUE(set.Update());

    const Rows expected = {{"2", std::nullopt, "q"},
                           {"2", std::nullopt, "q"},
                           {"3", "3", "RR"},
                           {"6", "6", "elsewhere"}};
    EXPECT_EQ(storedW(), expected);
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
    // Only the changed field is written: the cut text stays whole.
    set.Edit();
    set.m_second = 11;
    set.SetFieldDirty(&set.m_second);
    EXPECT_TRUE(set.Update());
    EXPECT_EQ(*Stored()[0][2], "a rather long name");
    EXPECT_EQ(*Stored()[0][1], "11");
}

// Dates and times are written to the second (and the fraction where there is one), both those
// the user changed and those written back unchanged with the rest of the record.
TEST_F(RecordsetWriteTest, DatesAndTimesAreWrittenToTheSecond) {
    class StampSet : public CRecordset {
      public:
        explicit StampSet(CDatabase* database) : CRecordset(database) { m_nFields = 5; }
        void DoFieldExchange(CFieldExchange* pFX) override {
            pFX->SetFieldType(CFieldExchange::outputColumn);
            RFX_Long(pFX, "[id]", m_id);
            RFX_Text(pFX, "[name]", m_name, 20);
            RFX_Date(pFX, "[stamp]", m_stamp);
            RFX_Date(pFX, "[ole]", m_ole);
            RFX_Date(pFX, "[day]", m_day);
        }
        LONG m_id = 0;
        CString m_name;
        TIMESTAMP_STRUCT m_stamp{};
        COleDateTime m_ole;
        TIMESTAMP_STRUCT m_day{};
    };
    SqlScript::Run(
        m_connect,
        {"CREATE TABLE s(id INTEGER PRIMARY KEY, name TEXT, stamp TIMESTAMP, "
         "ole TIMESTAMP, day DATE)",
         "INSERT INTO s VALUES (1, 'a', '2004-12-24 18:45:07', "
         "'2003-05-01 12:30:59', '2001-02-03'), (2, 'b', '2004-12-24 18:45:07.250', NULL, NULL)"});
    const auto stored = [&] {
        return SqlScript::Query(m_connect, "SELECT name, stamp, ole, day FROM s ORDER BY id");
    };
    StampSet set(&m_database);
    set.Open(CRecordset::snapshot, "SELECT id, name, stamp, ole, day FROM s");
    set.Edit();
    set.m_name = "changed";
    set.SetFieldDirty(&set.m_name);
    set.Update();
    set.Move(1, SQL_FETCH_NEXT);
    set.Edit();
    set.m_name = "also";
    set.SetFieldDirty(&set.m_name);
    set.Update();
    auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][1], "2004-12-24 18:45:07") << "a time written back unchanged";
    EXPECT_EQ(*rows[0][2], "2003-05-01 12:30:59");
    EXPECT_EQ(*rows[0][3], "2001-02-03") << "a date column keeps a date alone";
    EXPECT_EQ(*rows[1][1], "2004-12-24 18:45:07.250") << "an unchanged field is not written";
    EXPECT_FALSE(rows[1][2].has_value());

    set.Move(0, SQL_FETCH_FIRST);
    set.Edit();
    set.m_stamp.second = 9;
    set.SetFieldDirty(&set.m_stamp);
    set.m_ole = COleDateTime(2020, 2, 29, 23, 59, 58);
    set.SetFieldDirty(&set.m_ole);
    set.Update();
    set.AddNew();
    set.m_id = 3;
    set.m_name = "new";
    set.m_stamp = TIMESTAMP_STRUCT{1999, 1, 5, 0, 0, 1, 0};
    set.m_ole = COleDateTime(2037, 10, 9, 1, 2, 3);
    for (void* field : {static_cast<void*>(&set.m_id), static_cast<void*>(&set.m_name),
                        static_cast<void*>(&set.m_stamp), static_cast<void*>(&set.m_ole)}) {
        set.SetFieldNull(field, FALSE);
    }
    ASSERT_TRUE(set.Update());
    rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(*rows[0][1], "2004-12-24 18:45:09");
    EXPECT_EQ(*rows[0][2], "2020-02-29 23:59:58");
    EXPECT_EQ(*rows[2][1], "1999-01-05 00:00:01");
    EXPECT_EQ(*rows[2][2], "2037-10-09 01:02:03");
}

}  // namespace
