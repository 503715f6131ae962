#include <gtest/gtest.h>

#include "tests/driver/odbc/OdbcTestSupport.h"

namespace {

SQLWCHAR* Arg(std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

TEST(WideTextTest, NonAsciiNamesAndValuesAreExactBothWays) {
    TestConnection connection;
    std::u16string in = u"DRIVER={Quillmar Access Driver};DBQ=";
    for (const char c : OdbcTestSupport::Shared().Nwind()) {
        in.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    SQLWCHAR completed[1024] = {};
    SQLSMALLINT completedLength = 0;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLDriverConnectW(connection.Get(), nullptr, Arg(in), SQL_NTS, completed,
                                        1024, &completedLength, SQL_DRIVER_NOPROMPT)))
        << FirstDiagnostic(connection.Dbc()).message;
    OdbcHandle statement(SQL_HANDLE_STMT, connection.Get());

    std::u16string table = u"Ums_tze";
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLTablesW(statement.Get(), nullptr, 0, nullptr, 0, Arg(table), SQL_NTS, nullptr, 0)));
    ASSERT_EQ(SQLFetch(statement.Get()), SQL_SUCCESS);
    SQLWCHAR name[64] = {};
    SQLLEN nameLength = 0;
    ASSERT_EQ(SQLGetData(statement.Get(), 3, SQL_C_WCHAR, name, sizeof name, &nameLength),
              SQL_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(name)), u"Umsätze");
    EXPECT_EQ(nameLength, static_cast<SQLLEN>(7 * sizeof(SQLWCHAR)));
    SQLFreeStmt(statement.Get(), SQL_CLOSE);

    // 10332,"MEREP",...,"Mère Paillarde","43 rue St. Laurent","Montréal","Québec",...
    std::u16string query =
        u"SELECT ShipName AS [Schiffsname für Lieferung], ShipCity FROM [Umsätze] WHERE "
        u"ShipCity = 'Montréal' AND OrderID = 10332";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirectW(statement.Get(), Arg(query), SQL_NTS)))
        << FirstDiagnostic(statement).message;
    SQLWCHAR label[64] = {};
    SQLSMALLINT labelLength = 0;
    SQLSMALLINT type = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeColW(statement.Get(), 1, label, 64, &labelLength, &type,
                                              nullptr, nullptr, nullptr)));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(label)), u"Schiffsname für Lieferung");
    EXPECT_EQ(labelLength, 25);
    EXPECT_EQ(type, SQL_WVARCHAR);
    ASSERT_EQ(SQLFetch(statement.Get()), SQL_SUCCESS);
    SQLWCHAR value[64] = {};
    SQLLEN valueLength = 0;
    ASSERT_EQ(SQLGetData(statement.Get(), 1, SQL_C_WCHAR, value, sizeof value, &valueLength),
              SQL_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(value)), u"Mère Paillarde");
    char narrow[64] = {};
    ASSERT_EQ(SQLGetData(statement.Get(), 2, SQL_C_CHAR, narrow, sizeof narrow, &valueLength),
              SQL_SUCCESS);
    EXPECT_STREQ(narrow, "Montréal");
    EXPECT_EQ(valueLength, 9);
    EXPECT_EQ(SQLFetch(statement.Get()), SQL_NO_DATA);

    // A message comes whole through the wide diagnostics, with the unknown name in it.
    SQLFreeStmt(statement.Get(), SQL_CLOSE);
    std::u16string unknown = u"SELECT * FROM [Überweisungen]";
    EXPECT_EQ(SQLExecDirectW(statement.Get(), Arg(unknown), SQL_NTS), SQL_ERROR);
    SQLWCHAR state[6] = {};
    SQLWCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT messageLength = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, statement.Get(), 1, state, &native,
                                             message, 512, &messageLength)));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(state)), u"42S02");
    EXPECT_NE(std::u16string(reinterpret_cast<char16_t*>(message)).find(u"Überweisungen"),
              std::u16string::npos);
}

}  // namespace
