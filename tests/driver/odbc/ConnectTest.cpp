#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/driver/odbc/OdbcTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string CountOrders(const TestConnection& connection) {
    const auto rows = QueryTexts(connection, "SELECT Count(*) FROM Orders");
    return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? *rows[0][0] : "?";
}

TEST(ConnectTest, ByDataSourceReadsDbqOrDatabase) {
    for (const char* dataSource : {"nwind", "nwindDatabase"}) {
        SCOPED_TRACE(dataSource);
        TestConnection connection;
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ConnectDataSource(dataSource)))
            << FirstDiagnostic(connection.Dbc()).message;
        EXPECT_EQ(CountOrders(connection), "830");
    }
}

TEST(ConnectTest, ByConnectionStringAnswersTheCompletedString) {
    const std::string& path = OdbcTestSupport::Shared().Nwind();
    const std::string driver = std::string("DRIVER={") + OdbcTestSupport::kDriverName + "}";
    struct Case {
        std::string in;
    } cases[] = {
        {driver + ";DBQ=" + path},         {driver + ";Database=" + path},
        {driver + ";dbq={" + path + "};"}, {"DSN=nwind"},
        {"DSN=nwindDatabase;UID=admin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        TestConnection connection;
        std::string completed;
        ASSERT_TRUE(SQL_SUCCEEDED(connection.DriverConnect(c.in, &completed)))
            << FirstDiagnostic(connection.Dbc()).message;
        EXPECT_NE(completed.find(path), std::string::npos) << completed;
        EXPECT_EQ(CountOrders(connection), "830");
    }
}

TEST(ConnectTest, APathWithSemicolonsAndBracesNeedsBraces) {
    const std::string path = OdbcTestSupport::Shared().CopyAccessFile("nwind.mdb", "odd;{name}");
    std::string escaped;
    for (const char c : path) {
        escaped += c;
        if (c == '}') {
            escaped += '}';
        }
    }
    TestConnection connection(std::string("DRIVER={") + OdbcTestSupport::kDriverName + "};DBQ={" +
                              escaped + "}");
    EXPECT_EQ(CountOrders(connection), "830");
}

TEST(ConnectTest, BadFilesFailWithThePathAndTheReason) {
    OdbcTestSupport& support = OdbcTestSupport::Shared();
    const fs::path folder = fs::path(support.Folder()) / "bad";
    fs::create_directories(folder);
    const std::string empty = (folder / "empty.mdb").string();
    std::ofstream(empty).close();
    const std::string text = (folder / "text.mdb").string();
    std::ofstream(text) << "this is not an Access file, only some text that is long enough\n";
    const std::string missing = (folder / "missing.mdb").string();
    for (const std::string& path : {missing, empty, text, folder.string()}) {
        SCOPED_TRACE(path);
        TestConnection connection;
        EXPECT_EQ(connection.DriverConnect(OdbcTestSupport::ConnectString(path)), SQL_ERROR);
        const Diagnostic d = FirstDiagnostic(connection.Dbc());
        EXPECT_EQ(d.sqlState, "08001");
        EXPECT_NE(d.message.find(path), std::string::npos) << d.message;
        EXPECT_NE(d.message.find("[Quillmar][Access Driver]"), std::string::npos) << d.message;
    }
}

TEST(ConnectTest, NoFileNamedIsRefused) {
    for (const std::string& in : {std::string("DRIVER={") + OdbcTestSupport::kDriverName + "}",
                                  std::string("DSN=nowhere")}) {
        SCOPED_TRACE(in);
        TestConnection connection;
        EXPECT_EQ(connection.DriverConnect(in), SQL_ERROR);
        const Diagnostic d = FirstDiagnostic(connection.Dbc());
        EXPECT_EQ(d.sqlState, "08001");
        EXPECT_NE(d.message.find("DBQ"), std::string::npos) << d.message;
    }
}

TEST(ConnectTest, InformationAndAttributesSayReadOnlyWithoutTransactions) {
    TestConnection connection(OdbcTestSupport::ConnectString(OdbcTestSupport::Shared().Nwind()));
    auto text = [&](SQLUSMALLINT item) {
        SQLCHAR value[256] = {};
        SQLSMALLINT length = 0;
        EXPECT_TRUE(
            SQL_SUCCEEDED(SQLGetInfo(connection.Get(), item, value, sizeof value, &length)));
        return std::string(reinterpret_cast<char*>(value));
    };
    EXPECT_EQ(text(SQL_DBMS_NAME), "ACCESS");
    EXPECT_EQ(text(SQL_IDENTIFIER_QUOTE_CHAR), "`");
    EXPECT_EQ(text(SQL_DATA_SOURCE_READ_ONLY), "Y");
    EXPECT_EQ(text(SQL_DRIVER_ODBC_VER), "03.80");
    SQLUSMALLINT capable = 99;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetInfo(connection.Get(), SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)));
    EXPECT_EQ(capable, SQL_TC_NONE);
    SQLUINTEGER getData = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetInfo(connection.Get(), SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)));
    EXPECT_EQ(getData & (SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER),
              SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER);

    SQLUSMALLINT fetchScroll = SQL_FALSE;
    SQLUSMALLINT setPos = SQL_TRUE;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLGetFunctions(connection.Get(), SQL_API_SQLFETCHSCROLL, &fetchScroll)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(connection.Get(), SQL_API_SQLSETPOS, &setPos)));
    EXPECT_EQ(fetchScroll, SQL_TRUE);
    EXPECT_EQ(setPos, SQL_FALSE);

    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLSetConnectAttr(connection.Get(), SQL_ATTR_ACCESS_MODE,
                                        reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0)));
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection.Get(), SQL_COMMIT), SQL_SUCCESS);
}

SQLULEN Autocommit(const TestConnection& connection) {
    SQLULEN value = 99;
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLGetConnectAttr(connection.Get(), SQL_ATTR_AUTOCOMMIT, &value, sizeof value, nullptr)));
    return value;
}

// Manual commit, as pyodbc asks for by default: accepted and reported back; committing and
// rolling back, on the connection or the environment, succeed, keep an open cursor where it was
// and leave the file as it was.
TEST(ConnectTest, ManualCommitIsAcceptedAndEndingTransactionsChangesNothing) {
    const std::string path = OdbcTestSupport::Shared().CopyAccessFile("nwind.mdb", "manual");
    const std::string before = FileBytes(path);
    {
        TestConnection connection(OdbcTestSupport::ConnectString(path));
        EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_ON);
        ASSERT_EQ(SQLSetConnectAttr(connection.Get(), SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
                  SQL_SUCCESS)
            << FirstDiagnostic(connection.Dbc()).message;
        EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_OFF);

        OdbcHandle statement(SQL_HANDLE_STMT, connection.Get());
        Execute(statement, "SELECT OrderID FROM Orders ORDER BY OrderID");
        struct Case {
            SQLSMALLINT handleType;
            SQLSMALLINT completion;
        } cases[] = {{SQL_HANDLE_DBC, SQL_COMMIT},
                     {SQL_HANDLE_DBC, SQL_ROLLBACK},
                     {SQL_HANDLE_ENV, SQL_COMMIT},
                     {SQL_HANDLE_ENV, SQL_ROLLBACK}};
        std::vector<SQLINTEGER> seen;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.handleType << " " << c.completion);
            ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(statement.Get())));
            SQLINTEGER id = 0;
            ASSERT_TRUE(SQL_SUCCEEDED(
                SQLGetData(statement.Get(), 1, SQL_C_SLONG, &id, sizeof id, nullptr)));
            seen.push_back(id);
            const SQLHANDLE handle =
                c.handleType == SQL_HANDLE_DBC ? connection.Get() : connection.Environment().Get();
            EXPECT_EQ(SQLEndTran(c.handleType, handle, c.completion), SQL_SUCCESS);
            EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_OFF);
        }
        EXPECT_EQ(seen, (std::vector<SQLINTEGER>{10248, 10249, 10250, 10251}));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLCloseCursor(statement.Get())));
        EXPECT_EQ(CountOrders(connection), "830");

        EXPECT_EQ(SQLSetConnectAttr(connection.Get(), SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(SQLULEN{7}), 0),
                  SQL_ERROR);
        EXPECT_EQ(FirstDiagnostic(connection.Dbc()).sqlState, "HY024");
        EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_OFF);
        ASSERT_EQ(SQLSetConnectAttr(connection.Get(), SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
                  SQL_SUCCESS);
        EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_ON);
    }
    EXPECT_TRUE(FileBytes(path) == before);
}

}  // namespace
