#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "db/CDBException.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

namespace fs = std::filesystem;

class BadInputTest : public ::testing::Test {
  protected:
    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
};

TEST_F(BadInputTest, BadStatementsThrowTheDriversTextAndLeaveTheSessionUsable) {
    const std::string sqlite = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    SqlScript::Run(sqlite, {"CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, name TEXT)"});
    struct Case {
        std::string connect;
        const char* sql;
        const char* text;  // part of the error text
    };
    const std::string access = IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile("nwind.mdb"));
    const Case cases[] = {
        {access, "SELEC * FROM Orders",
         "[42000] [Quillmar][Access Driver]Syntax error near 'SELEC"},
        {access, "SELECT * FROM NoSuchTable", "[42S02]"},
        {access, "SELECT * FROM NoSuchTable", "'NoSuchTable'"},
        {access, "SELECT OrderID, NoSuchColumn, Freight FROM Orders ORDER BY OrderID",
         "'NoSuchColumn'"},
        {access, "DELETE FROM Orders", "read-only"},
        {sqlite, "SELEC * FROM t", "syntax error"},
        {sqlite, "SELECT * FROM NoSuchTable", "no such table: NoSuchTable"},
        {sqlite, "CREATE TABLE z(a)", "returned no result set"},
        {sqlite, "", ""},  // the driver's own text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(c.connect.c_str()));
        PairSet set(&database);
        try {
            set.Open(CRecordset::snapshot, c.sql);
            ADD_FAILURE() << "the statement must be refused";
        } catch (const CDBException& error) {
            EXPECT_NE(error.GetErrorMessage().find(c.text), std::string::npos)
                << error.GetErrorMessage();
        }
        EXPECT_FALSE(set.IsOpen());
        EXPECT_THROW(set.Move(1, SQL_FETCH_NEXT), CDBException);
        // The session still runs good statements.
        const bool isAccess = c.connect == access;
        set.Open(CRecordset::snapshot,
                 isAccess ? "SELECT OrderID, ProductID, UnitPrice FROM [Order Details]"
                          : "SELECT id, k, name FROM t");
        EXPECT_TRUE(set.IsOpen());
    }
}

TEST_F(BadInputTest, AFieldCountThatDoesNotMatchTheResultIsRefused) {
    CDatabase database;
    ASSERT_TRUE(
        database.OpenEx(IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile("nwind.mdb")).c_str()));
    PairSet set(&database);
    EXPECT_THROW(set.Open(CRecordset::snapshot, "SELECT OrderID FROM [Order Details]"),
                 CDBException);
    EXPECT_FALSE(set.IsOpen());
}

TEST_F(BadInputTest, FilesThatAreNotAccessFilesGiveAnErrorNotACrash) {
    std::mt19937 random(4);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    std::ifstream original(m_odbc.CopyAccessFile("nwind.mdb"), std::ios::binary);
    std::string nwind((std::istreambuf_iterator<char>(original)), {});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"random.mdb", noise},
        {"truncated.mdb", nwind.substr(0, 16 * 1024)},
        {"empty.mdb", ""},
        {"text.mdb", "This is a plain text file, not a database.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_odbc.PathOf(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        CDatabase database;
        bool failed = false;
        try {
            // A damaged file may still open; reading it must then fail cleanly.
            database.OpenEx(IsolatedOdbc::AccessConnect(path).c_str());
            PairSet set(&database);
            set.Open(CRecordset::snapshot,
                     "SELECT OrderID, ProductID, UnitPrice FROM [Order Details]");
            while (!set.IsEOF()) {
                set.Move(1, SQL_FETCH_NEXT);
            }
        } catch (const CDBException& error) {
            failed = true;
            EXPECT_FALSE(error.GetErrorMessage().empty());
        }
        EXPECT_TRUE(failed);
    }
}

}  // namespace
