#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/driver/acceptance/DriverConnection.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every kind of statement that would change the file, or that the driver does not run, is refused
// with an error state and a message that says so (read-only, or not supported); the connection goes
// on answering queries, and after all of them the file holds the same bytes with the same
// modification time, with nothing made beside it.
TEST(ReadOnlyTest, StatementsThatWouldWriteAreRefusedAndTheFileIsUntouched) {
    const char* const statements[] = {
        "INSERT INTO Shippers (CompanyName, Phone) VALUES ('Quick Ship', '555')",
        "INSERT INTO Shippers SELECT * FROM Shippers",
        "UPDATE Products SET UnitPrice = 0",
        "DELETE FROM [Order Details]",
        "DELETE * FROM Orders WHERE OrderID = 10248",
        "SELECT * INTO OrdersCopy FROM Orders",
        "CREATE TABLE Scratch (id INTEGER)",
        "CREATE INDEX ByName ON Shippers (CompanyName)",
        "DROP TABLE Shippers",
        "ALTER TABLE Products ADD COLUMN Extra TEXT(10)",
        "TRANSFORM Count(*) SELECT ShipCountry FROM Orders GROUP BY ShipCountry PIVOT ShipVia",
        "PARAMETERS [Which] Long; SELECT * FROM Orders WHERE OrderID = [Which]",
    };
    const fs::path file = IsolatedOdbc::Shared().CopyAccessFileApart("nwind.mdb");
    const std::string before = Bytes(file);
    const auto modifiedBefore = fs::last_write_time(file);
    const std::vector<std::string> listingBefore = FolderListing(file.parent_path());
    ASSERT_FALSE(before.empty());
    {
        DriverConnection driver(IsolatedOdbc::AccessConnect(file));
        for (const char* statement : statements) {
            SCOPED_TRACE(statement);
            try {
                driver.Query(statement);
                ADD_FAILURE() << "the driver ran the statement";
            } catch (const OdbcFailure& failure) {
                EXPECT_EQ(failure.SqlState().size(), 5u) << failure.what();
                EXPECT_NE(failure.SqlState().substr(0, 2), "01") << failure.what();
                const std::string message = Lower(failure.Message());
                EXPECT_TRUE(message.find("read-only") != std::string::npos ||
                            message.find("not support") != std::string::npos ||
                            message.find("does not run") != std::string::npos)
                    << failure.what();
            }
        }
        const ResultTable shippers = driver.Query("SELECT Count(*) FROM Shippers");
        ASSERT_EQ(shippers.rows.size(), 1u);
        EXPECT_EQ(shippers.rows[0][0], std::optional<std::string>("3"));
    }
    EXPECT_TRUE(Bytes(file) == before) << "the file's bytes changed";
    EXPECT_EQ(fs::last_write_time(file), modifiedBefore);
    EXPECT_EQ(FolderListing(file.parent_path()), listingBefore);
}

}  // namespace
