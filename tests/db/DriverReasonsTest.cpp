#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/CDBException.h"
#include "db/CDatabase.h"
#include "platform/StandardErrorTee.h"
#include "tests/db/TestRecordsets.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/ReplacedStandardError.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The error text of opening the statement, or the empty text when it opens.
std::string OpenFailure(CDatabase& database, const char* sql) {
    PairSet set(&database);
    try {
        set.Open(CRecordset::snapshot, sql);
    } catch (const CDBException& error) {
        return error.GetErrorMessage();
    }
    return std::string();
}

// Standard error goes to a file of the test's own, through a tee installed for the test.
class DriverReasonsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_originalPath = m_odbc.NewPath(".log");
        m_original = open(m_originalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(m_original, 0);
        m_replaced = std::make_unique<ReplacedStandardError>(m_original);
        m_tee = std::make_unique<StandardErrorTee>();
        ASSERT_TRUE(m_tee->IsActive());
    }
    void TearDown() override {
        m_tee.reset();
        m_replaced.reset();
        close(m_original);
        // What the drivers wrote belongs in the test's log as well.
        WriteToStandardError(ReadOriginal());
    }
    // Ends the tee and answers what reached the original standard error.
    std::string OriginalText() {
        m_tee.reset();
        return ReadOriginal();
    }
    std::string ReadOriginal() const {
        std::ifstream file(m_originalPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    std::string m_originalPath;
    int m_original = -1;
    std::unique_ptr<ReplacedStandardError> m_replaced;
    std::unique_ptr<StandardErrorTee> m_tee;
};

// The MDB Tools driver answers every failed statement with "Couldn't parse SQL" and writes its
// reasons to standard error; it leaves no diagnostic record for a file it cannot open.
TEST_F(DriverReasonsTest, AFailedStatementEndsWithTheReasonsTheDriverWroteDuringIt) {
    CDatabase access;
    // The password is a text that the driver echoes below: it must not show.
    ASSERT_TRUE(access.OpenEx(
        (IsolatedOdbc::MdbToolsConnect(m_odbc.CopyAccessFile("nwind.mdb")) + ";PWD=Secret")
            .c_str()));
    struct Case {
        const char* sql;
        const char* reason;
    } cases[] = {
        {"SELECT Nope FROM Orders", "Column Nope not found"},
        {"SELECT * FROM Nope", "Nope is not a table in this database"},
        {"SELEC * FROM Orders", "syntax error"},
        {"SELECT Secret FROM Orders", "Column *** not found"},
    };
    const Case* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string text = OpenFailure(access, c.sql);
        const std::vector<std::string> lines = LinesOf(text);
        ASSERT_GE(lines.size(), 2u) << text;
        EXPECT_EQ(lines[0], "Couldn't parse SQL");
        EXPECT_NE(lines[1], "") << "no empty line between the driver's texts";
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.reason), lines.end()) << text;
        EXPECT_LE(lines.size(), 1 + StandardErrorTee::kLineCount);
        EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
        if (previous != nullptr) {
            EXPECT_EQ(text.find(previous->reason), std::string::npos)
                << "a reason of the call before: " << text;
        }
        previous = &c;
    }
    EXPECT_EQ(OpenFailure(access, "SELECT OrderID, ProductID, UnitPrice FROM [Order Details]"), "");

    // Output of others between calls, and reasons of earlier calls, stay out of a later failure
    // on a driver that gives its own diagnostics.
    WriteToStandardError("written outside any call\n");
    CDatabase sqlite;
    ASSERT_TRUE(sqlite.OpenEx(IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db")).c_str()));
    const std::string text = OpenFailure(sqlite, "SELECT * FROM NoSuchTable");
    EXPECT_EQ(LinesOf(text).size(), 1u) << text;
    EXPECT_NE(text.find("no such table: NoSuchTable"), std::string::npos) << text;

    // Everything still reached the original standard error, in order.
    const std::string original = OriginalText();
    std::size_t at = 0;
    for (const char* part : {"Column Nope not found", "Nope is not a table in this database",
                             "syntax error", "written outside any call"}) {
        at = original.find(part, at);
        EXPECT_NE(at, std::string::npos) << part << " in:\n" << original;
    }
}

TEST_F(DriverReasonsTest, AFailedConnectEndsWithTheDriversReasons) {
    // The driver leaves no diagnostic record for a file it cannot open: its reasons are all the
    // user gets.
    const std::string text = m_odbc.NewPath(".mdb");
    std::ofstream(text) << "This is a plain text file, not a database.\n";
    const std::string folder = m_odbc.PathOf("a folder.mdb");
    std::filesystem::create_directories(folder);
    for (const std::string& path : {text, folder}) {
        SCOPED_TRACE(path);
        CDatabase database;
        try {
            database.OpenEx(IsolatedOdbc::MdbToolsConnect(path).c_str());
            ADD_FAILURE() << "the file must be refused";
        } catch (const CDBException& error) {
            const std::vector<std::string> lines = LinesOf(error.GetErrorMessage());
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Unable to locate database " + path),
                      lines.end())
                << error.GetErrorMessage();
        }
        EXPECT_FALSE(database.IsOpen());
    }
}

}  // namespace
