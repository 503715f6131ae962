#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/CTableCatalog.h"
#include "db/OdbcConfigurationLock.h"
#include "platform/CWinApp.h"
#include "platform/StandardErrorTee.h"
#include "res/resource.h"
#include "results/Globals.h"
#include "tests/support/HangGuard.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/ReplacedStandardError.h"
#include "tests/support/ScopedUserConfiguration.h"
#include "tests/support/ScriptedPromptService.h"
#include "ui/CMainDialog.h"
#include "util/Globals.h"

namespace {

const char* const kConnected = "Quillmar   :::  DataBase conected";
const char* const kDisconnected = "Quillmar   :::  All base disconected";
const char* const kNotConnected = "Quillmar   :::  No DataBase conected";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The main window, with a record of the table names that Insert Field asked for; the field
// query of one table can be made one that the driver refuses.
class RecordingMainDialog : public CMainDialog {
  public:
    std::vector<CString> askedFor;
    CString rejectedTable;
    int FillFieldList(const CString& tableName) override {
        askedFor.push_back(tableName);
        return CMainDialog::FillFieldList(tableName == rejectedTable ? tableName + " where"
                                                                     : tableName);
    }
};

class ConnectAndInsertNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_colorFile = QUILLMAR_SOURCE_DIR "/res/settings/color/color.ini";
        m_application.m_pMainWnd = &m_dialog;
        ASSERT_TRUE(m_dialog.Create(nullptr));
        m_dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.GetSafeHwnd()));
    }
    void TearDown() override {
        m_dialog.SendCommand(ID_DATABASE_DISCONNECT);
        m_application.m_pMainWnd = nullptr;
    }

    void Connect(const std::string& path) {
        m_prompts->QueueFileChoice(path);
        m_dialog.SendCommand(ID_DATABASE_CONNECT);
    }
    std::string Caption() { return m_dialog.GetWindowText(); }
    QWidget* Editor() { return m_dialog.GetDlgItem(IDC_EDITOR); }
    CNameListDialog& Popup() { return m_dialog.NamePopup(); }
    QListWidget* PopupList() {
        return static_cast<QListWidget*>(Popup().GetDlgItem(IDC_NAME_LIST));
    }
    std::vector<CString> PopupNames() {
        std::vector<CString> names;
        for (int i = 0; i < Popup().m_list.GetCount(); ++i) {
            CString name;
            Popup().m_list.GetText(i, name);
            names.push_back(name);
        }
        return names;
    }
    // Types the text and then the full stop, as the user does.
    void TypeThenFullStop(const char* text) {
        QTest::keyClicks(Editor(), text);
        QTest::keyClick(Editor(), Qt::Key_Period);
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    ScopedPrompts m_prompts;
    CWinApp m_application;
    RecordingMainDialog m_dialog;
};

TEST_F(ConnectAndInsertNameTest, ConnectRegistersTheDataSourceAndListsTheTables) {
    std::string path = m_odbc.CopyAccessFile("nwind.mdb");
    Connect(path);
    EXPECT_TRUE(m_prompts->messages.empty()) << m_prompts->messages[0].text;
    ASSERT_EQ(m_prompts->fileChoices.size(), 1u);
    EXPECT_EQ(m_prompts->fileChoices[0].title, "Open MDB file");
    // The driver reads .accdb files too: the first filter lists both patterns.
    ASSERT_EQ(m_prompts->fileChoices[0].filters.size(), 2u);
    EXPECT_EQ(m_prompts->fileChoices[0].filters[0].description, "DataBase File (*.mdb *.accdb)");
    EXPECT_EQ(m_prompts->fileChoices[0].filters[0].pattern, "*.mdb;*.accdb");
    EXPECT_EQ(m_prompts->fileChoices[0].filters[1].pattern, "*.*");

    std::string ini = ReadFile(m_odbc.UserIniPath());
    EXPECT_NE(ini.find("[dbTest]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Driver=Microsoft Access Driver (*.mdb)"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DBQ=" + path), std::string::npos) << ini;
    EXPECT_EQ(Caption(), kConnected);
    EXPECT_TRUE(g_database.IsOpen());
    EXPECT_EQ(g_resultRecordset.m_pDatabase, &g_database);

    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(Popup().IsWindowVisible());
    EXPECT_EQ(PopupNames(),
              (std::vector<CString>{"Categories", "Customers", "Employees", "Order Details",
                                    "Orders", "Products", "Shippers", "Suppliers", "Umsätze"}));

    // Enter inserts the name at the caret; the popup hides.
    Popup().m_list.SetCurSel(4);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "Orders");
}

TEST_F(ConnectAndInsertNameTest, ATableNameThatIsNotAPlainIdentifierIsInsertedInBrackets) {
    struct Case {
        const char* name;
        const char* inserted;
    } cases[] = {
        {"Orders", "Orders"},
        {"a_1", "a_1"},
        {"Order Details", "[Order Details]"},
        {"Price-List", "[Price-List]"},
        {"1st", "[1st]"},
        {"_x", "[_x]"},
        {"Umsätze", "[Umsätze]"},
        {"Тест", "[Тест]"},
        {"a\tb", "[a\tb]"},
        // Reserved words, in any case, run only in brackets.
        {"Table", "[Table]"},
        {"order", "[order]"},
        {"GROUP", "[GROUP]"},
        {"Select", "[Select]"},
        {"Orders2", "Orders2"},
    };
    for (const Case& c : cases) {
        Popup().m_list.ResetContent();
        Popup().m_list.AddString(c.name);
        Popup().m_list.SetCurSel(0);
        m_dialog.Editor().SetWindowText("select * from ");
        m_dialog.Editor().SetSel(14, 14);
        m_dialog.InsertChosenName(CNameListDialog::kTableNames);
        EXPECT_EQ(m_dialog.Editor().GetWindowText(), std::string("select * from ") + c.inserted)
            << c.name;
    }
    // Brackets cannot hold "]": such a name goes between the driver's quote characters, the
    // quote doubled inside (no database: no quote character, brackets as the last resort).
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    SQLCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(g_database.GetConnection(), SQL_IDENTIFIER_QUOTE_CHAR,
                                         quote, sizeof quote, &length)));
    const std::string mark(reinterpret_cast<const char*>(quote));
    ASSERT_FALSE(mark.empty());
    for (const std::string& name : {std::string("we]ird"), "a" + mark + "b]"}) {
        Popup().m_list.ResetContent();
        Popup().m_list.AddString(name);
        Popup().m_list.SetCurSel(0);
        m_dialog.Editor().SetWindowText("");
        m_dialog.InsertChosenName(CNameListDialog::kTableNames);
        std::string expected = mark;
        for (char c : name) {
            expected += std::string(1, c) == mark ? mark + mark : std::string(1, c);
        }
        expected += mark;
        EXPECT_EQ(m_dialog.Editor().GetWindowText(), expected) << name;
    }
    // With nothing chosen nothing is inserted.
    Popup().m_list.SetCurSel(-1);
    m_dialog.Editor().SetWindowText("x");
    m_dialog.Editor().SetSel(1, 1);
    m_dialog.InsertChosenName(CNameListDialog::kTableNames);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "x");
}

TEST_F(ConnectAndInsertNameTest, ABracketedTableNameRunsAndAFullStopAfterItListsItsFields) {
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    QTest::keyClicks(Editor(), "select * from ");
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(Popup().IsWindowVisible());
    ASSERT_EQ(PopupNames()[3], "Order Details");
    Popup().m_list.SetCurSel(3);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "select * from [Order Details]");

    QTest::keyClick(Editor(), Qt::Key_Period);
    EXPECT_TRUE(m_prompts->messages.empty()) << m_prompts->messages[0].text;
    ASSERT_EQ(m_dialog.askedFor, std::vector<CString>{"[Order Details]"});
    ASSERT_TRUE(Popup().IsWindowVisible());
    EXPECT_EQ(PopupNames(),
              (std::vector<CString>{"Discount", "OrderID", "ProductID", "Quantity", "UnitPrice"}));
    Popup().m_list.SetCurSel(0);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "select * from [Order Details].`Discount`");
}

TEST_F(ConnectAndInsertNameTest, FullStopAfterATableNameOffersItsFieldsAndInsertsTheChosenOne) {
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    TypeThenFullStop("select Orders");
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "select Orders") << "the full stop waits";
    ASSERT_TRUE(Popup().IsWindowVisible());
    std::vector<CString> expected = {"CustomerID",  "EmployeeID",   "Freight",     "OrderDate",
                                     "OrderID",     "RequiredDate", "ShipAddress", "ShipCity",
                                     "ShipCountry", "ShipName",     "ShippedDate", "ShipPostalCode",
                                     "ShipRegion",  "ShipVia"};
    EXPECT_EQ(PopupNames(), expected);

    Popup().m_list.SetCurSel(4);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "select Orders.`OrderID`");
    // The grave accents make the inserted name a quoted text.
    m_dialog.Editor().SetSel(14, 23);
    CHARFORMAT format;
    m_dialog.Editor().GetSelectionCharFormat(format);
    EXPECT_EQ(format.crTextColor, 0x000261B1u);
    EXPECT_NE(format.dwMask & CFM_COLOR, 0u) << "the name is not one colour";

    // Esc inserts neither the full stop nor a name.
    long end = m_dialog.Editor().GetTextLength();
    m_dialog.Editor().SetSel(end, end);
    TypeThenFullStop(" , Customers");
    ASSERT_TRUE(Popup().IsWindowVisible());
    QTest::keyClick(PopupList(), Qt::Key_Escape);
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "select Orders.`OrderID` , Customers");
}

TEST_F(ConnectAndInsertNameTest, TheTableNameIsWhatFollowsTheNearestDelimiterWithin30Characters) {
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    // The name found before the full stop, when it names a table ("" where none is asked for
    // and the full stop is typed).
    struct Case {
        const char* before;
        CString name;
    } cases[] = {
        {"select a,Orders", "Orders"},
        {"count(Orders", "Orders"},
        {"from [Order Details", ""},
        // A name in brackets goes back to its opening bracket, even past a delimiter or 30
        // characters.
        {"from [Order Details]", "[Order Details]"},
        {"count([Order Details]", "[Order Details]"},
        {"x,[a (b), c]", ""},
        {"[x] [Order Details]", "[Order Details]"},
        {"from [A name of forty-eight characters, all told]", ""},
        {"Orders]", ""},
        {"select *\r\nfrom\r\nOrders", "Orders"},
        {"select\tOrders", "Orders"},
        {"select ORDERS", "ORDERS"},
        {"x12345678901234567890123456Orders", ""},
        {"", ""},
        {"a ", ""},
    };
    for (const Case& c : cases) {
        m_dialog.Editor().SetWindowText(c.before);
        long end = m_dialog.Editor().GetTextLength();
        m_dialog.Editor().SetSel(end, end);
        m_dialog.askedFor.clear();
        m_prompts->messages.clear();
        m_dialog.SendCommand(ID_EDIT_INSERT_FIELD);
        if (c.name.empty()) {
            EXPECT_TRUE(m_dialog.askedFor.empty()) << c.before;
            EXPECT_EQ(m_dialog.Editor().GetWindowText(), std::string(c.before) + ".");
        } else {
            ASSERT_EQ(m_dialog.askedFor.size(), 1u) << c.before;
            EXPECT_EQ(m_dialog.askedFor[0], c.name) << c.before;
        }
        EXPECT_TRUE(m_prompts->messages.empty()) << c.before;
        Popup().ShowWindow(SW_HIDE);
    }

    // With a selection, the name ends where the selection ends and replaces it.
    m_dialog.Editor().SetWindowText("select Orders.x from t");
    m_dialog.Editor().SetSel(7, 13);
    m_dialog.askedFor.clear();
    m_dialog.SendCommand(ID_EDIT_INSERT_FIELD);
    ASSERT_EQ(m_dialog.askedFor, std::vector<CString>{"Orders"});
    Popup().m_list.SetCurSel(0);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "select .`CustomerID`.x from t");
}

// A full stop after a word that names no table, in a quoted text or in a comment is typed as it
// is: no popup, no message, and the key typed next is not lost.
TEST_F(ConnectAndInsertNameTest, AFullStopThatFollowsNoTableNameIsTypedAndNoKeyIsLost) {
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    for (const char* typed :
         {"WHERE Freight > 1.5", "// see Mr. Smith", "select 'a.b'", "select 'Orders.x'",
          "/* Orders.x */", "-- Orders.x", "select Nope.x", "x.y.z"}) {
        SCOPED_TRACE(typed);
        m_dialog.Editor().SetWindowText("");
        m_dialog.askedFor.clear();
        Editor()->setFocus();
        QTest::keyClicks(Editor(), typed);
        EXPECT_EQ(m_dialog.Editor().GetWindowText(), typed);
        EXPECT_TRUE(m_dialog.askedFor.empty());
        EXPECT_FALSE(Popup().IsWindowVisible());
        EXPECT_TRUE(m_prompts->messages.empty()) << m_prompts->messages[0].text;
    }
}

// "." after an alias that the statement's FROM or JOIN gives a table lists that table's fields;
// Ctrl+Space, or a list of one table, selects the first name, so Enter at once inserts it.
TEST_F(ConnectAndInsertNameTest, AnAliasListsItsTablesFieldsAndThePopupStartsOnTheFirstName) {
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    struct Case {
        const char* text;  // the full stop goes where "|" stands
        CString table;
    } cases[] = {
        {"SELECT o| FROM Orders o", "Orders"},
        {"SELECT x FROM Orders AS ord WHERE ord|", "Orders"},
        {"SELECT * FROM Shippers s, [Order Details] AS d WHERE d|", "[Order Details]"},
        {"SELECT * FROM Orders o INNER JOIN Customers c ON c|", "Customers"},
        {"SELECT * FROM Orders WHERE Orders|", "Orders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        const long bar = static_cast<long>(text.find('|'));
        text.erase(static_cast<std::size_t>(bar), 1);
        m_dialog.Editor().SetWindowText(text);
        m_dialog.Editor().SetSel(bar, bar);
        m_dialog.askedFor.clear();
        QTest::keyClick(Editor(), Qt::Key_Period);
        ASSERT_EQ(m_dialog.askedFor, std::vector<CString>{c.table});
        ASSERT_TRUE(Popup().IsWindowVisible());
        EXPECT_EQ(Popup().m_list.GetCurSel(), 0);
        QTest::keyClick(PopupList(), Qt::Key_Escape);
    }
    EXPECT_TRUE(m_prompts->messages.empty());

    // Ctrl+Space then Enter at once inserts the first table; Down then Enter the second.
    m_dialog.Editor().SetWindowText("");
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(Popup().IsWindowVisible());
    EXPECT_EQ(Popup().m_list.GetCurSel(), 0);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "Categories");
    QTest::keyClicks(Editor(), ", ");
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(PopupList(), Qt::Key_Down);
    QTest::keyClick(PopupList(), Qt::Key_Return);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "Categories, Customers");
}

TEST_F(ConnectAndInsertNameTest, ATableTheDatabaseRejectsIsReportedAndTheFullStopStays) {
    // As at the program's start, standard error goes through the tee, here to a file.
    const std::string log = m_odbc.NewPath(".log");
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(logFd, 0);
    ReplacedStandardError replaced(logFd);
    StandardErrorTee tee;
    Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    Popup().m_list.ResetContent();
    Popup().m_list.AddString("earlier list");
    // A table the catalog lists, which the driver's field query cannot take.
    m_dialog.rejectedTable = "Orders";
    TypeThenFullStop("where Orders");
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    // The driver's answer, with its reason; nothing it wrote elsewhere is added.
    EXPECT_EQ(m_prompts->messages[0].text,
              "[42000] [Quillmar][Access Driver]Syntax error: the statement ends unexpectedly");
    close(logFd);
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(PopupNames(), std::vector<CString>{"earlier list"});
    QTest::keyClicks(Editor(), "5");
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "where Orders.5");
}

TEST_F(ConnectAndInsertNameTest, WithoutADatabaseTheFullStopIsTypedAndInsertTableDoesNothing) {
    TypeThenFullStop("Orders");
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "Orders.");
    EXPECT_TRUE(m_dialog.askedFor.empty());
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_TRUE(m_prompts->messages.empty());
    // The full stop is undone with the typing it ends: the undo history is still there.
    QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "");
    QTest::keyClick(Editor(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "Orders.");
}

TEST_F(ConnectAndInsertNameTest, ADatabaseWithOnlySystemTablesSaysThereIsNoTable) {
    Popup().m_list.AddString("kept");
    Connect(m_odbc.CopyAccessFile("empty.mdb"));
    ASSERT_EQ(Caption(), kConnected);
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text, "Table not found!");
    EXPECT_EQ(m_prompts->messages[0].caption, "Error");
    EXPECT_EQ(m_prompts->messages[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(Popup().IsWindowVisible());
    EXPECT_EQ(PopupNames(), std::vector<CString>{"kept"});
}

TEST_F(ConnectAndInsertNameTest, BadFilesLeaveTheProgramAndItsTextIntact) {
    m_dialog.Editor().SetWindowText("unsaved work");
    std::string good = m_odbc.CopyAccessFile("testV2003.mdb");
    Connect(good);
    ASSERT_EQ(Caption(), kConnected);

    // A missing file: the message, and the open session stays.
    Connect(m_odbc.PathOf("no such file.mdb"));
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].caption, "Выполнение программы не возможно.");
    EXPECT_TRUE(g_database.IsOpen());
    EXPECT_EQ(Caption(), kConnected);

    // A file cut inside a page is refused before the driver sees it.
    QFile nwind(QUILLMAR_TESTDATA_DIR "/nwind.mdb");
    ASSERT_TRUE(nwind.open(QIODevice::ReadOnly));
    std::string cut = m_odbc.NewPath(".mdb");
    QFile cutFile(QString::fromStdString(cut));
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(nwind.read(1500000));
    cutFile.close();
    Connect(cut);
    ASSERT_EQ(m_prompts->messages.size(), 2u);
    EXPECT_NE(m_prompts->messages[1].text.find("damaged"), std::string::npos);
    EXPECT_TRUE(g_database.IsOpen());

    // Files that are not Access databases are refused by name, before the driver sees them.
    std::string empty = m_odbc.NewPath(".mdb");
    std::ofstream(empty, std::ios::binary).flush();
    std::string zeros = m_odbc.NewPath(".mdb");
    std::ofstream(zeros, std::ios::binary) << std::string(8192, '\0');
    for (const std::string& refused : {empty, zeros}) {
        m_prompts->messages.clear();
        Connect(refused);
        ASSERT_EQ(m_prompts->messages.size(), 1u) << refused;
        EXPECT_EQ(m_prompts->messages[0].text.rfind(
                      "The file " + refused + " is not an Access database", 0),
                  0u)
            << m_prompts->messages[0].text;
        EXPECT_TRUE(g_database.IsOpen());
        EXPECT_EQ(Caption(), kConnected);
    }

    // Files the driver refuses: its text is shown and the program is left not connected.
    std::string text = m_odbc.NewPath(".mdb");
    std::ofstream(text) << "select * from nowhere\n";
    std::string folder = m_odbc.PathOf("folder.mdb");
    std::filesystem::create_directories(folder);
    for (const std::string& refused : {text, folder}) {
        m_prompts->messages.clear();
        Connect(refused);
        ASSERT_EQ(m_prompts->messages.size(), 1u) << refused;
        EXPECT_FALSE(m_prompts->messages[0].text.empty());
        EXPECT_FALSE(g_database.IsOpen());
        EXPECT_EQ(Caption(), kDisconnected);
    }

    // Five Connects in a row, then Disconnect twice.
    for (int i = 0; i < 5; ++i) {
        Connect(good);
        EXPECT_EQ(Caption(), kConnected);
    }
    m_dialog.SendCommand(ID_DATABASE_DISCONNECT);
    EXPECT_FALSE(g_database.IsOpen());
    m_dialog.SendCommand(ID_DATABASE_DISCONNECT);
    EXPECT_EQ(Caption(), kDisconnected);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "unsaved work");

    // A cancelled choice changes nothing.
    m_prompts->QueueFileChoice(std::nullopt);
    m_dialog.SendCommand(ID_DATABASE_CONNECT);
    EXPECT_EQ(Caption(), kDisconnected);
}

// While another window is between its write and its open (it holds the configuration's lock), a
// Connect that is refused says why at once: only the write waits for the lock.
TEST_F(ConnectAndInsertNameTest, ARefusalIsShownAtOnceWhileAnotherWindowIsConnecting) {
    const std::string good = m_odbc.CopyAccessFile("testV2003.mdb");
    const std::string spaced = m_odbc.PathOf("spaced.mdb ");
    std::filesystem::copy_file(good, spaced, std::filesystem::copy_options::overwrite_existing);
    const std::string cut = m_odbc.NewPath(".mdb");
    std::filesystem::copy_file(good, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, std::filesystem::file_size(good) - 100);
    struct Case {
        std::string path;
        const char* said;
    } cases[] = {
        {m_odbc.PathOf("no such file.mdb"), "Не найден файл базы"},
        {spaced, "ends with a space or a tab"},
        {cut, "damaged"},
    };
    {
        OdbcConfigurationLock anotherWindow;
        HangGuard guard("a refused Connect beside another window's", std::chrono::seconds(60));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            m_prompts->messages.clear();
            Connect(c.path);
            ASSERT_EQ(m_prompts->messages.size(), 1u);
            EXPECT_NE(m_prompts->messages[0].text.find(c.said), std::string::npos)
                << m_prompts->messages[0].text;
            EXPECT_FALSE(g_database.IsOpen());
        }
    }
    m_prompts->messages.clear();
    Connect(good);
    EXPECT_TRUE(m_prompts->messages.empty()) << m_prompts->messages[0].text;
    EXPECT_EQ(Caption(), kConnected);
}

TEST_F(ConnectAndInsertNameTest, AnUnwritableConfigurationFailsTheConnectAndKeepsTheSession) {
    m_dialog.Editor().SetWindowText("unsaved work");
    const std::string good = m_odbc.CopyAccessFile("testV2003.mdb");
    Connect(good);
    ASSERT_EQ(Caption(), kConnected);
    const std::string before = ReadFile(m_odbc.UserIniPath());

    // Nothing has been closed yet when the registration fails: the session goes on.
    const std::string folder = m_odbc.PathOf("configuration folder");
    std::filesystem::create_directories(folder);
    {
        ScopedUserConfiguration unwritable(folder);
        Connect(m_odbc.CopyAccessFile("nwind.mdb"));
    }
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_NE(m_prompts->messages[0].text.find(folder + ": Is a directory"), std::string::npos)
        << m_prompts->messages[0].text;
    EXPECT_EQ(m_prompts->messages[0].caption, "Open MDB file");
    EXPECT_TRUE(g_database.IsOpen());
    EXPECT_EQ(Caption(), kConnected);
    EXPECT_EQ(ReadFile(m_odbc.UserIniPath()), before);
    EXPECT_EQ(m_dialog.Editor().GetWindowText(), "unsaved work");

    // The session is still the earlier file's.
    CTableCatalog catalog(&g_database);
    ASSERT_TRUE(catalog.OpenTableList(nullptr, nullptr, nullptr, "'TABLE'", CRecordset::snapshot));
    std::vector<CString> tables;
    for (; !catalog.IsEOF(); catalog.Move(1, SQL_FETCH_NEXT)) {
        tables.push_back(catalog.m_tableName);
    }
    EXPECT_NE(std::find(tables.begin(), tables.end(), "Table1"), tables.end());
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "Orders"), tables.end());
}

TEST_F(ConnectAndInsertNameTest, CaptionStartsNotConnectedAndDisconnectAlwaysSetsIt) {
    EXPECT_EQ(Caption(), kNotConnected);
    m_dialog.SendCommand(ID_DATABASE_DISCONNECT);
    EXPECT_EQ(Caption(), kDisconnected);
}

}  // namespace
