#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/CDatabase.h"
#include "db/CTableCatalog.h"
#include "db/OdbcConfigurationLock.h"
#include "db/RegisterDataSource.h"
#include "db/UserDataSourceFile.h"
#include "tests/support/HangGuard.h"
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

// The tables of the Access file the session is open on.
std::vector<std::string> TablesOf(CDatabase& database) {
    CTableCatalog catalog(&database);
    std::vector<std::string> tables;
    if (catalog.OpenTableList(nullptr, nullptr, nullptr, "'TABLE'", CRecordset::snapshot) &&
        catalog.GetRecordCount() > 0) {
        for (catalog.Move(1, SQL_FETCH_FIRST); !catalog.IsEOF(); catalog.Move(1, SQL_FETCH_NEXT)) {
            if (catalog.m_tableType == "TABLE") {
                tables.push_back(catalog.m_tableName);
            }
        }
    }
    return tables;
}

bool Holds(const std::vector<std::string>& tables, const std::string& table) {
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

TEST(DataSourceTest, APathTheConfigurationCannotHoldExactlyIsRefusedWithItsReason) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    const std::string plain = odbc.PathOf("tr.mdb");
    std::filesystem::copy_file(odbc.CopyAccessFile("testV1997.mdb"), plain,
                               std::filesystem::copy_options::overwrite_existing);
    // A path of about 1000 bytes, with a folder that would become a section of its own and one
    // that would add an attribute once the configuration split the line. Appended piece by piece:
    // GCC 12 at -O3 misreads a literal before a string as an overlapping copy (-Wrestrict).
    std::string deep = odbc.Folder();
    while (deep.size() < 740) {
        deep.append(1, '/').append(std::min<std::size_t>(200, 740 - deep.size()), 'd');
    }
    deep.append("/[evil/PWD=x/").append(240, 'e').append(1, '/');
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {plain + " ", "begins or ends with a space or a tab"},
        {plain + "\t", "begins or ends with a space or a tab"},
        {plain + "  \t ", "begins or ends with a space or a tab"},
        {deep + "tr.mdb", "bytes long; the ODBC configuration keeps at most 990"},
    };
    ASSERT_TRUE(RegisterDataSource("dbTest", plain));
    const std::string before = ReadFile(odbc.UserIniPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::filesystem::create_directories(std::filesystem::path(c.path).parent_path());
        std::filesystem::copy_file(odbc.CopyAccessFile("nwind.mdb"), c.path,
                                   std::filesystem::copy_options::overwrite_existing);
        prompts->messages.clear();
        EXPECT_FALSE(RegisterDataSource("dbTest", c.path));
        ASSERT_EQ(prompts->messages.size(), 1u);
        EXPECT_NE(prompts->messages[0].text.find(c.reason), std::string::npos)
            << prompts->messages[0].text;
        EXPECT_EQ(prompts->messages[0].caption, "Open MDB file");
        EXPECT_EQ(ReadFile(odbc.UserIniPath()), before);
    }

    // The longest path the configuration holds is stored and read back whole.
    std::string longest = odbc.Folder() + "/";
    while (longest.size() < 990 - 7) {
        longest += std::string(std::min<std::size_t>(200, 990 - 7 - longest.size()), 'l') + "/";
    }
    longest += std::string(990 - longest.size() - 4, 'n') + ".mdb";
    ASSERT_EQ(longest.size(), 990u);
    std::filesystem::create_directories(std::filesystem::path(longest).parent_path());
    std::filesystem::copy_file(odbc.CopyAccessFile("nwind.mdb"), longest);
    prompts->messages.clear();
    ASSERT_TRUE(RegisterDataSource("dbTest", longest));
    EXPECT_TRUE(prompts->messages.empty());
    CDatabase database;
    ASSERT_TRUE(database.OpenEx("DSN=dbTest;UID=admin;PWD="));
    EXPECT_TRUE(Holds(TablesOf(database), "Orders"));
}

TEST(DataSourceTest, OnlyTheEntrysOwnLinesChange) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    const std::string file = odbc.CopyAccessFile("testV1997.mdb");
    const std::string other = odbc.PathOf("other configuration.ini");
    const std::string head =
        "# the user's own notes\n"
        "[Reports]\n"
        "Driver   =   SQLite3\n"
        "; a comment in an entry\n"
        "Database = /srv/reports.db  \n"
        "\n";
    const std::string tail =
        "\n; about the next one\n"
        "[Later]\r\n"
        "Driver=SQLite3\r\n"
        "Database=/srv/later.db";
    std::ofstream(other, std::ios::binary)
        << head << "[DBTEST]\nDriver=old\nDatabase=/old.mdb\nPWD=x\n"
        << tail;
    ScopedUserConfiguration configuration(other);
    ASSERT_TRUE(RegisterDataSource("dbTest", file));
    EXPECT_EQ(ReadFile(other), head + "[dbTest]\nDriver=Microsoft Access Driver (*.mdb)\nDBQ=" +
                                   file + "\nDatabase=" + file + "\n" + tail);
    EXPECT_TRUE(prompts->messages.empty());
}

TEST(DataSourceTest, TheEntryIsReplacedWhereItStandsOrAddedAtTheEnd) {
    const UserDataSourceFile::Attributes attributes = {{"Driver", "D"}, {"DBQ", "/f.mdb"}};
    const std::string entry = "[dbTest]\nDriver=D\nDBQ=/f.mdb\n";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"an empty file", "", entry},
        {"no entry", "[a]\nk=v\n", "[a]\nk=v\n\n" + entry},
        {"no entry, no final line end", "[a]\nk=v", "[a]\nk=v\n\n" + entry},
        {"the last entry, without a final line end", "[a]\nk=v\n[dbTest]\nx=y",
         "[a]\nk=v\n" + entry.substr(0, entry.size() - 1)},
        {"the first of two entries", "[dbtest]\nx=1\n[dbTest]\nx=2\n", entry + "[dbTest]\nx=2\n"},
        {"a spaced header", "  [ dbTest ]  \nx=y\n\n# next\n[b]\n", entry + "\n# next\n[b]\n"},
        {"a longer name is another entry", "[dbTest2]\nx=y\n", "[dbTest2]\nx=y\n\n" + entry},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserDataSourceFile::WithEntry(c.text, "dbTest", attributes), c.expected)
            << c.name;
    }
}

TEST(DataSourceTest, ASecondRegistrationAMomentLaterOpensTheSecondFile) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    // Paths of the same length: unixODBC's memory of what it read would not notice the change.
    const std::string first = odbc.PathOf("first.mdb");
    const std::string second = odbc.PathOf("secnd.mdb");
    std::filesystem::copy_file(odbc.CopyAccessFile("nwind.mdb"), first,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(odbc.CopyAccessFile("testV1997.mdb"), second,
                               std::filesystem::copy_options::overwrite_existing);
    for (int round = 0; round < 3; ++round) {
        for (const std::string& path : {first, second}) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(RegisterDataSource("dbTest", path));
            CDatabase database;
            ASSERT_TRUE(database.OpenEx("DSN=dbTest;UID=admin;PWD="));
            EXPECT_EQ(Holds(TablesOf(database), "Orders"), path == first);
        }
    }
}

// One side of two Connects at the same moment, run in a process of its own by the test below:
// again and again it registers its file and opens the data source as Connect does, and checks
// that the session is on its own file. It shares the configuration of the process that started
// it (ODBCINI and ODBCSYSINI), and runs only when started so.
TEST(DataSourceRaceSide, ConnectsToItsOwnFileAgainAndAgain) {
    const char* file = std::getenv("QUILLMAR_RACE_FILE");
    const char* table = std::getenv("QUILLMAR_RACE_TABLE");
    if (file == nullptr || table == nullptr) {
        GTEST_SKIP() << "one side of ConnectsAtTheSameMomentOpenEachTheirOwnFile";
    }
    ScopedPrompts prompts;
    for (int round = 0; round < 60; ++round) {
        const std::unique_ptr<OdbcConfigurationLock> lock = RegisterDataSource("dbTest", file);
        ASSERT_TRUE(lock) << round;
        CDatabase database;
        ASSERT_TRUE(database.OpenEx("DSN=dbTest;UID=admin;PWD=")) << round;
        ASSERT_TRUE(Holds(TablesOf(database), table))
            << "round " << round << " opened another file";
    }
}

TEST(DataSourceTest, ConnectsAtTheSameMomentOpenEachTheirOwnFile) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    struct Side {
        std::string file;
        const char* table;
        pid_t pid = -1;
    } sides[] = {{odbc.CopyAccessFile("testV1997.mdb"), "Table4"},
                 {odbc.CopyAccessFile("indexTestV2003.mdb"), "Table3"}};
    ASSERT_FALSE(Holds(std::vector<std::string>{"Table1", "Table2", "Table3"}, "Table4"));
    HangGuard guard("two Connects at the same moment", std::chrono::seconds(120));
    for (Side& side : sides) {
        std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=DataSourceRaceSide.*";
        char* argv[] = {program.data(), filter.data(), nullptr};
        std::vector<std::string> environment = {"QUILLMAR_RACE_FILE=" + side.file,
                                                std::string("QUILLMAR_RACE_TABLE=") + side.table};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&side.pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }
    for (Side& side : sides) {
        int status = 0;
        ASSERT_EQ(waitpid(side.pid, &status, 0), side.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << side.file << " saw another file, or failed (status " << status << ")";
    }
}

// Whether some Connect holds the lock on the configuration's folder.
bool ConfigurationIsLocked(const std::string& configuration) {
    const std::string folder = std::filesystem::path(configuration).parent_path().string();
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        ADD_FAILURE() << folder << " cannot be opened";
        return false;
    }
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return locked;
}

// Another program rewrites the entry between the write and the read back: the read back differs
// from the chosen path, nothing is handed to the driver, and the message shows with the lock
// already let go.
TEST(DataSourceTest, AnEntryChangedBeforeItIsReadBackOpensNothing) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    ScopedPrompts prompts;
    const std::string configuration = odbc.UserIniPath();
    const std::string chosen = odbc.CopyAccessFile("nwind.mdb");
    const std::string other = odbc.CopyAccessFile("testV1997.mdb");
    struct Case {
        const char* name;
        UserDataSourceFile::Attributes written;
        const char* key;
    } cases[] = {
        {"both paths", {{"Driver", kAccessDriverName}, {"DBQ", other}, {"Database", other}}, "DBQ"},
        {"the driver's path",
         {{"Driver", kAccessDriverName}, {"DBQ", chosen}, {"Database", other}},
         "Database"},
        {"the driver", {{"Driver", "MDBTools"}, {"DBQ", chosen}, {"Database", chosen}}, "Driver"},
        {"the entry dropped", {{"Description", "another"}}, "Driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->messages.clear();
        bool lockedWhileShowing = true;
        prompts->whileShowing = [&] { lockedWhileShowing = ConfigurationIsLocked(configuration); };
        const std::unique_ptr<OdbcConfigurationLock> lock =
            RegisterDataSource("dbTest", chosen, [&] {
                EXPECT_TRUE(ConfigurationIsLocked(configuration)) << "written without the lock";
                UserDataSourceFile::Write(configuration, "dbTest", c.written);
            });
        prompts->whileShowing = nullptr;
        EXPECT_FALSE(lock);
        ASSERT_EQ(prompts->messages.size(), 1u);
        const std::string& text = prompts->messages[0].text;
        EXPECT_NE(text.find("does not read back as written: " + std::string(c.key) + " is"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Nothing was opened."), std::string::npos) << text;
        EXPECT_EQ(prompts->messages[0].caption, "Open MDB file");
        EXPECT_FALSE(lockedWhileShowing) << "the message waited with the lock held";
        EXPECT_FALSE(ConfigurationIsLocked(configuration));
    }
    // A registration without interference goes through again.
    prompts->messages.clear();
    EXPECT_TRUE(RegisterDataSource("dbTest", chosen));
    EXPECT_TRUE(prompts->messages.empty());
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
        bool everything;  // whether the catalog holds the saved queries and system tables too
    } cases[] = {{"'TABLE'", false}, {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeFilter != nullptr ? c.typeFilter : "no filter");
        CTableCatalog catalog(&database);
        ASSERT_TRUE(
            catalog.OpenTableList(nullptr, nullptr, nullptr, c.typeFilter, CRecordset::snapshot));
        std::set<std::string> tables;
        bool sawSystemTable = false;
        bool sawView = false;
        for (catalog.Move(1, SQL_FETCH_FIRST); !catalog.IsEOF(); catalog.Move(1, SQL_FETCH_NEXT)) {
            if (catalog.m_tableType == "TABLE") {
                tables.insert(catalog.m_tableName);
            } else {
                EXPECT_EQ(c.typeFilter, nullptr) << catalog.m_tableName << catalog.m_tableType;
            }
            sawSystemTable = sawSystemTable || catalog.m_tableType == "SYSTEM TABLE";
            sawView = sawView || (catalog.m_tableType == "VIEW" &&
                                  catalog.m_tableName == "Current Product List");
        }
        EXPECT_EQ(tables, userTables);
        EXPECT_EQ(sawSystemTable, c.everything);
        EXPECT_EQ(sawView, c.everything);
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
