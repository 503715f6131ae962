#include <gtest/gtest.h>

#include <string>

#include "tests/driver/acceptance/DriverConnection.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

// A statement that fails, the SQLSTATE it fails with and a text its message must hold: the name
// that is not known, the text near a syntax error, the cause.
struct ErrorCase {
    const char* sql;
    const char* sqlState;
    const char* mentions;
};

const ErrorCase kErrors[] = {
    {"SELECT * FROM NoSuchTable", "42S02", "NoSuchTable"},
    {"SELECT o.OrderID FROM Orders AS o INNER JOIN [No Such Details] AS d ON o.OrderID = "
     "d.OrderID",
     "42S02", "No Such Details"},
    {"SELECT NoSuchColumn FROM Orders", "42S22", "NoSuchColumn"},
    {"SELECT OrderID FROM Orders WHERE Orders.Frieght > 10", "42S22", "Frieght"},
    {"SELECT OrderID, FROM Orders", "42000", "FROM"},
    {"SELECT OrderID FROM Orders WHERE OrderID IN (10248, 10249,)", "42000", ")"},
    {"SELECT OrderID FROM Orders ORDER OrderDate", "42000", "OrderDate"},
    {"SELECT OrderID / 0 FROM Orders", "22012", "zero"},
    {"SELECT Quantity \\ 0 FROM [Order Details]", "22012", "zero"},
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.sql;
}

class ErrorMessageTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorMessageTest, NamesItsCause) {
    const ErrorCase& c = GetParam();
    DriverConnection driver(
        IsolatedOdbc::AccessConnect(IsolatedOdbc::Shared().CopyAccessFileApart("nwind.mdb")));
    try {
        driver.Query(c.sql);
        FAIL() << "the statement ran";
    } catch (const OdbcFailure& failure) {
        EXPECT_EQ(failure.SqlState(), c.sqlState) << failure.what();
        EXPECT_NE(failure.Message().find(c.mentions), std::string::npos) << failure.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Nwind, ErrorMessageTest, ::testing::ValuesIn(kErrors));

// A file that cannot be opened is refused at connect, with its path in the message.
TEST(ConnectErrorTest, AFileThatIsNotThereOrNotAccessIsNamed) {
    const std::string missing = IsolatedOdbc::Shared().NewPath(".mdb");
    const std::string notAccess = IsolatedOdbc::Shared().NewPath(".mdb");
    {
        std::FILE* text = std::fopen(notAccess.c_str(), "w");
        ASSERT_NE(text, nullptr);
        std::fputs("not an Access file\n", text);
        std::fclose(text);
    }
    for (const std::string& path : {missing, notAccess}) {
        SCOPED_TRACE(path);
        try {
            DriverConnection driver(IsolatedOdbc::AccessConnect(path));
            ADD_FAILURE() << "the driver connected";
        } catch (const OdbcFailure& failure) {
            EXPECT_FALSE(failure.SqlState().empty());
            EXPECT_NE(failure.Message().find(path), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
