#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "db/CDatabase.h"
#include "db/CTableCatalog.h"
#include "db/RegisterDataSource.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/ScopedUserConfiguration.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(DataSourceTest, RegistersTheUserDataSourceAndRewritesItOnEachCall) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    std::filesystem::create_directories(odbc.PathOf("Папка с пробелами"));
    std::string first = odbc.PathOf("Папка с пробелами/Борей; DBQ=x.mdb");
    std::filesystem::copy_file(odbc.CopyAccessFile("nwind.mdb"), first,
                               std::filesystem::copy_options::overwrite_existing);
    std::string second = odbc.CopyAccessFile("empty.mdb");

    ASSERT_TRUE(RegisterDataSource("dbTest", first));
    std::string ini = ReadFile(odbc.UserIniPath());
    EXPECT_NE(ini.find("[dbTest]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Driver=Microsoft Access Driver (*.mdb)"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DBQ=" + first + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Database=" + first + "\n"), std::string::npos) << ini;

    CDatabase database;
    ASSERT_TRUE(database.OpenEx("DSN=dbTest;UID=admin;PWD="));
    CTableCatalog catalog(&database);
    ASSERT_TRUE(catalog.OpenTableList(nullptr, nullptr, nullptr, "'TABLE'", CRecordset::snapshot));
    EXPECT_GT(catalog.GetRecordCount(), 0);
    database.Close();
    EXPECT_FALSE(catalog.IsOpen()) << "closing the session closes its catalog";

    ASSERT_TRUE(RegisterDataSource("dbTest", second));
    ini = ReadFile(odbc.UserIniPath());
    EXPECT_EQ(ini.find(first), std::string::npos) << "the earlier path stayed: " << ini;
    EXPECT_NE(ini.find("Database=" + second + "\n"), std::string::npos) << ini;
    EXPECT_TRUE(prompts->messages.empty());
}

TEST(DataSourceTest, RefusesAMissingFileOrALineBreakAndChangesNothing) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    std::string kept = odbc.CopyAccessFile("testV1997.mdb");
    ASSERT_TRUE(RegisterDataSource("dbTest", kept));
    std::string before = ReadFile(odbc.UserIniPath());

    EXPECT_FALSE(RegisterDataSource("dbTest", odbc.PathOf("missing.mdb")));
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].text,
              "Не найден файл базы.\nЗапустите программу установки\nи переустановите программу.");
    EXPECT_EQ(prompts->messages[0].caption, "Выполнение программы не возможно.");
    EXPECT_EQ(prompts->messages[0].style, MB_OK | MB_ICONEXCLAMATION);

    std::string withLineBreak = odbc.PathOf("two\nlines.mdb");
    std::filesystem::copy_file(kept, withLineBreak);
    EXPECT_FALSE(RegisterDataSource("dbTest", withLineBreak));
    EXPECT_EQ(prompts->messages.size(), 2u);
    EXPECT_EQ(ReadFile(odbc.UserIniPath()), before);
}

TEST(DataSourceTest, AnUnwritableConfigurationIsAFailureWithItsReasonAndNothingGoesElsewhere) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    const std::string kept = odbc.CopyAccessFile("testV1997.mdb");
    ASSERT_TRUE(RegisterDataSource("dbTest", kept));
    // The isolated configuration's system file is this same file.
    const std::string before = ReadFile(odbc.UserIniPath());
    const std::string folder = odbc.PathOf("configuration folder");
    std::filesystem::create_directories(folder);
    struct Case {
        std::string configuration;
        const char* reason;
    } cases[] = {
        {folder, "Is a directory"},
        {odbc.PathOf("no such folder/odbc.ini"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configuration);
        prompts->messages.clear();
        {
            ScopedUserConfiguration unwritable(c.configuration);
            EXPECT_FALSE(RegisterDataSource("dbTest", odbc.CopyAccessFile("nwind.mdb")));
        }
        ASSERT_EQ(prompts->messages.size(), 1u);
        const ScriptedPromptService::Message& message = prompts->messages[0];
        EXPECT_EQ(message.text.find("The data source dbTest cannot be registered"), 0u)
            << message.text;
        EXPECT_NE(message.text.find(c.configuration + ": " + c.reason), std::string::npos)
            << message.text;
        EXPECT_EQ(message.caption, "Open MDB file");
        EXPECT_EQ(message.style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(ReadFile(odbc.UserIniPath()), before) << "the entry went to the system's file";
    }
    EXPECT_TRUE(RegisterDataSource("dbTest", kept));
    EXPECT_EQ(prompts->messages.size(), 1u);
}

TEST(DataSourceTest, CatalogListsEveryEntryOfTheDriverAndEmptyCatalogsAreBothEnds) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    CDatabase database;
    ASSERT_TRUE(
        database.OpenEx(IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb")).c_str()));
    // The user tables of the file, as mdb-tables lists them.
    const std::set<std::string> userTables = {"Categories",    "Customers", "Employees",
                                              "Order Details", "Orders",    "Products",
                                              "Shippers",      "Suppliers", "Umsätze"};
    struct Case {
        const char* typeFilter;
        bool systemTables;  // whether the catalog holds the system tables too
    } cases[] = {{"'TABLE'", false}, {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeFilter != nullptr ? c.typeFilter : "no filter");
        CTableCatalog catalog(&database);
        ASSERT_TRUE(
            catalog.OpenTableList(nullptr, nullptr, nullptr, c.typeFilter, CRecordset::snapshot));
        std::set<std::string> tables;
        bool sawSystemTable = false;
        for (catalog.Move(1, SQL_FETCH_FIRST); !catalog.IsEOF(); catalog.Move(1, SQL_FETCH_NEXT)) {
            if (catalog.m_tableType == "TABLE") {
                tables.insert(catalog.m_tableName);
            } else {
                EXPECT_EQ(c.typeFilter, nullptr) << catalog.m_tableName << catalog.m_tableType;
            }
            sawSystemTable = sawSystemTable || catalog.m_tableType == "SYSTEM TABLE";
        }
        EXPECT_EQ(tables, userTables);
        EXPECT_EQ(sawSystemTable, c.systemTables);
    }

    CDatabase sqlite;
    ASSERT_TRUE(sqlite.OpenEx(IsolatedOdbc::SqliteConnect(odbc.NewPath(".db")).c_str()));
    CTableCatalog empty(&sqlite);
    ASSERT_TRUE(empty.OpenTableList(nullptr, nullptr, nullptr, "'TABLE'", CRecordset::snapshot));
    EXPECT_EQ(empty.GetRecordCount(), 0);
    EXPECT_TRUE(empty.IsBOF());
    EXPECT_TRUE(empty.IsEOF());

    CDatabase closed;
    CTableCatalog none(&closed);
    EXPECT_FALSE(none.OpenTableList(nullptr, nullptr, nullptr, "'TABLE'", CRecordset::snapshot));
}

}  // namespace
