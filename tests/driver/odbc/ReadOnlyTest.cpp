#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/driver/odbc/OdbcTestSupport.h"

namespace {

struct timespec ModificationTime(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mtim;
}

TEST(ReadOnlyTest, StatementsThatWouldChangeTheFileAreRefusedAndTheFileStaysAsItWas) {
    const std::string path = OdbcTestSupport::Shared().CopyAccessFile("nwind.mdb", "readonly");
    const std::string before = FileBytes(path);
    const struct timespec modifiedBefore = ModificationTime(path);
    {
        TestConnection connection(OdbcTestSupport::ConnectString(path));
        const char* statements[] = {
            "INSERT INTO Shippers (CompanyName) VALUES ('New')",
            "UPDATE Orders SET Freight = 0",
            "DELETE FROM [Order Details]",
            "CREATE TABLE Extra (Id LONG)",
            "DROP TABLE Orders",
            "ALTER TABLE Orders ADD COLUMN Extra TEXT",
            "SELECT * INTO Copy FROM Orders",
        };
        for (const char* sql : statements) {
            SCOPED_TRACE(sql);
            OdbcHandle statement(SQL_HANDLE_STMT, connection.Get());
            std::string text = sql;
            EXPECT_EQ(
                SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS),
                SQL_ERROR);
            const Diagnostic d = FirstDiagnostic(statement);
            EXPECT_FALSE(d.sqlState.empty());
            EXPECT_NE(d.message.find("read-only"), std::string::npos) << d.message;
        }
        // The file still reads as it did.
        EXPECT_EQ(QueryTexts(connection, "SELECT Count(*) FROM Shippers"),
                  (std::vector<TextRow>{{"3"}}));
    }
    EXPECT_EQ(FileBytes(path) == before, true);
    const struct timespec modifiedAfter = ModificationTime(path);
    EXPECT_EQ(modifiedAfter.tv_sec, modifiedBefore.tv_sec);
    EXPECT_EQ(modifiedAfter.tv_nsec, modifiedBefore.tv_nsec);
}

}  // namespace
