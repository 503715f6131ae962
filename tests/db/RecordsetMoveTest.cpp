#include <gtest/gtest.h>

#include <functional>

#include "db/CDBException.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/MdbExport.h"
#include "tests/support/SqlScript.h"

namespace {

// The same result read through three roads: the MDB Tools driver (forward-only, so the client
// cache), the SQLite driver's static cursor, and the SQLite driver made to use the cache.
struct Source {
    const char* name;
    std::function<std::string(IsolatedOdbc&)> connect;  // answers the connect string
    DWORD options;
    const char* sql;
};

std::string NwindConnect(IsolatedOdbc& odbc) {
    return IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb"));
}

// A SQLite copy of Order Details' first three columns, with the same rows in the same order.
std::string SqliteCopyConnect(IsolatedOdbc& odbc) {
    static std::string connect;
    if (connect.empty()) {
        const auto rows = MdbExport(odbc.CopyAccessFile("nwind.mdb"), "Order Details");
        std::string insert = "INSERT INTO od(n, OrderID, ProductID, UnitPrice) VALUES ";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            insert += (i == 0 ? "(" : ",(") + std::to_string(i) + "," + *rows[i][0] + "," +
                      *rows[i][1] + ",'" + *rows[i][2] + "')";
        }
        connect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
        SqlScript::Run(connect, {"CREATE TABLE od(n INTEGER PRIMARY KEY, OrderID INTEGER, "
                                 "ProductID INTEGER, UnitPrice TEXT)",
                                 insert});
    }
    return connect;
}

const Source kSources[] = {
    {"Access", NwindConnect, 0, "SELECT OrderID, ProductID, UnitPrice FROM [Order Details]"},
    {"SqliteStatic", SqliteCopyConnect, 0, "SELECT OrderID, ProductID, UnitPrice FROM od"},
    {"SqliteCache", SqliteCopyConnect, CDatabase::useCursorLib,
     "SELECT OrderID, ProductID, UnitPrice FROM od"},
};

class RecordsetMoveTest : public ::testing::TestWithParam<Source> {
  protected:
    void SetUp() override {
        m_expected = MdbExport(m_odbc.CopyAccessFile("nwind.mdb"), "Order Details");
        ASSERT_EQ(m_expected.size(), 2155u);
        ASSERT_TRUE(m_database.OpenEx(GetParam().connect(m_odbc).c_str(), GetParam().options));
    }

    // The recordset stands on record `index` and holds that record's values.
    void ExpectAt(PairSet& set, long index) {
        ASSERT_FALSE(set.IsBOF());
        ASSERT_FALSE(set.IsEOF());
        ASSERT_EQ(set.GetCurrentRecordIndex(), index);
        const auto& row = m_expected[static_cast<std::size_t>(index)];
        EXPECT_EQ(std::to_string(set.m_first), *row[0]) << "record " << index;
        EXPECT_EQ(std::to_string(set.m_second), *row[1]) << "record " << index;
        EXPECT_EQ(set.m_text, *row[2]) << "record " << index;
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    CDatabase m_database;
    std::vector<std::vector<std::optional<std::string>>> m_expected;
};

TEST_P(RecordsetMoveTest, EveryKindOfMoveAcrossTheFirstBlockBoundary) {
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, GetParam().sql);
    ExpectAt(set, 0);
    EXPECT_EQ(set.GetRecordCount(), 1) << "opening fetches the first record only";

    set.Move(498, SQL_FETCH_RELATIVE);
    ExpectAt(set, 498);
    for (long index = 499; index <= 501; ++index) {
        set.Move(1, SQL_FETCH_NEXT);
        ExpectAt(set, index);
    }
    EXPECT_EQ(set.GetRecordCount(), 502);
    for (long index = 500; index >= 498; --index) {
        set.Move(-1, SQL_FETCH_PRIOR);
        ExpectAt(set, index);
    }
    set.Move(700, SQL_FETCH_RELATIVE);
    ExpectAt(set, 1198);
    EXPECT_EQ(set.GetRecordCount(), 1199) << "nothing is fetched past the record asked for";
    set.Move(-699, SQL_FETCH_RELATIVE);
    ExpectAt(set, 499);
    set.Move(1, SQL_FETCH_FIRST);
    ExpectAt(set, 0);
    EXPECT_FALSE(set.IsWholeSetSeen());

    // Before the first record, and back.
    set.Move(-5, SQL_FETCH_RELATIVE);
    EXPECT_TRUE(set.IsBOF());
    EXPECT_FALSE(set.IsEOF());
    EXPECT_EQ(set.GetCurrentRecordIndex(), -1);
    EXPECT_THROW(set.Move(-1, SQL_FETCH_PRIOR), CDBException);
    set.Move(1, SQL_FETCH_NEXT);
    ExpectAt(set, 0);

    // Past the end: the count becomes final, and a move back lands on the last record.
    set.Move(100000, SQL_FETCH_RELATIVE);
    EXPECT_TRUE(set.IsEOF());
    EXPECT_FALSE(set.IsBOF());
    EXPECT_TRUE(set.IsWholeSetSeen());
    EXPECT_EQ(set.GetRecordCount(), 2155);
    EXPECT_EQ(set.GetCurrentRecordIndex(), 2155);
    EXPECT_THROW(set.Move(1, SQL_FETCH_NEXT), CDBException);
    set.Move(-1, SQL_FETCH_PRIOR);
    ExpectAt(set, 2154);
    set.Move(-1654, SQL_FETCH_RELATIVE);
    ExpectAt(set, 500);
}

TEST_P(RecordsetMoveTest, AFarMoveLandsOnTheLastRecordOrJustPastIt) {
    // Moves from the first record that end on the last record, on the place after it, and
    // beyond; the static cursor reaches them without the rows on the way.
    struct Case {
        long rows;
        bool pastTheEnd;
        bool countFinal;
    };
    const Case cases[] = {
        {2154, false, false},
        {2155, true, true},
        {2156, true, true},
        {0x7FFFFFF0, true, true},
    };
    for (const Case& move : cases) {
        PairSet set(&m_database);
        set.Open(CRecordset::snapshot, GetParam().sql);
        set.Move(move.rows, SQL_FETCH_RELATIVE);
        EXPECT_EQ(set.IsEOF() != FALSE, move.pastTheEnd) << move.rows;
        EXPECT_EQ(set.IsWholeSetSeen() != FALSE, move.countFinal) << move.rows;
        EXPECT_EQ(set.GetRecordCount(), 2155) << move.rows;
        if (move.pastTheEnd) {
            EXPECT_EQ(set.GetCurrentRecordIndex(), 2155);
            set.Move(-1, SQL_FETCH_PRIOR);
        }
        ExpectAt(set, 2154);
        set.Move(-2154, SQL_FETCH_RELATIVE);
        ExpectAt(set, 0);
    }
}

TEST_P(RecordsetMoveTest, RequeryStartsOverAtTheFirstRecord) {
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, GetParam().sql);
    set.Move(600, SQL_FETCH_RELATIVE);
    ASSERT_TRUE(set.Requery());
    ExpectAt(set, 0);
    EXPECT_EQ(set.GetRecordCount(), 1);
    set.Move(1, SQL_FETCH_NEXT);
    ExpectAt(set, 1);
}

// A cancel that reaches the driver when no call runs (Esc as a fetch ends) closes the cursor in
// the driver manager: a read that reaches the driver after it fails as cancelled, never out of
// sequence, and the records the recordset holds stay.
TEST_P(RecordsetMoveTest, ACancelAfterTheCallEndedStopsTheReadingAsCancelled) {
    PairSet set(&m_database);
    set.Open(CRecordset::snapshot, GetParam().sql);
    set.Move(5, SQL_FETCH_RELATIVE);
    ExpectAt(set, 5);
    set.Cancel();
    auto movesOrIsCancelled = [&](long rows) {
        try {
            set.Move(rows, SQL_FETCH_RELATIVE);
            return true;
        } catch (const CDBException& error) {
            EXPECT_EQ(error.m_strStateNativeOrigin, "State:HY008,Native:0") << error.m_strError;
            return false;
        }
    };
    EXPECT_FALSE(movesOrIsCancelled(1500)) << "the read went on after the cancel";
    if (movesOrIsCancelled(-5)) {
        ExpectAt(set, 0);
    }
    // Running it again starts over.
    ASSERT_TRUE(set.Requery());
    set.Move(1500, SQL_FETCH_RELATIVE);
    ExpectAt(set, 1500);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RecordsetMoveTest, ::testing::ValuesIn(kSources),
                         [](const auto& suite) { return std::string(suite.param.name); });

class ForwardOnlyTest : public ::testing::Test {
  protected:
    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
};

TEST_F(ForwardOnlyTest, MovesForwardOnlyAndRefusesToGoBack) {
    const auto expected = MdbExport(m_odbc.CopyAccessFile("nwind.mdb"), "Order Details");
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(NwindConnect(m_odbc).c_str()));
    PairSet set(&database);
    set.Open(CRecordset::forwardOnly, kSources[0].sql);
    EXPECT_FALSE(set.CanScroll());
    set.Move(1, SQL_FETCH_NEXT);
    set.Move(600, SQL_FETCH_RELATIVE);
    EXPECT_EQ(set.GetCurrentRecordIndex(), 601);
    EXPECT_EQ(std::to_string(set.m_second), *expected[601][1]);
    EXPECT_THROW(set.Move(-1, SQL_FETCH_PRIOR), CDBException);
    EXPECT_THROW(set.Move(1, SQL_FETCH_FIRST), CDBException);
    EXPECT_EQ(set.GetClientCacheBytes(), 0u);
}

TEST_F(ForwardOnlyTest, AnEmptyResultIsBothBeforeTheFirstAndAfterTheLast) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(source.connect(m_odbc).c_str(), source.options));
        PairSet set(&database);
        set.Open(CRecordset::snapshot, (std::string(source.sql) + " WHERE OrderID = 1").c_str());
        EXPECT_TRUE(set.IsBOF());
        EXPECT_TRUE(set.IsEOF());
        EXPECT_TRUE(set.IsWholeSetSeen());
        EXPECT_EQ(set.GetRecordCount(), 0);
        EXPECT_THROW(set.Move(1, SQL_FETCH_NEXT), CDBException);
        set.Move(1, SQL_FETCH_FIRST);
        EXPECT_TRUE(set.IsEOF());
    }
}

}  // namespace
