#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "db/CDBException.h"
#include "db/CDatabase.h"
#include "results/CGXDynamicRecordset.h"
#include "results/FieldValueText.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/MdbExport.h"
#include "tests/support/SqlScript.h"

namespace {

std::string HexDigits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    return digits;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

class DynamicRecordsetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_nwind = m_odbc.CopyAccessFile("nwind.mdb");
        ASSERT_TRUE(m_access.OpenEx(IsolatedOdbc::AccessConnect(m_nwind).c_str()));
    }

    // The kinds' codes, in column order.
    std::vector<std::int32_t> Kinds(const CGXDynamicRecordset& set) {
        std::vector<std::int32_t> kinds;
        for (int i = 0; i < set.GetColumnCount(); ++i) {
            kinds.push_back(CodeOf(set.GetColumns()[i].kind));
        }
        return kinds;
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    std::string m_nwind;
    CDatabase m_access;
};

TEST_F(DynamicRecordsetTest, BindsEveryAccessColumnByItsKind) {
    struct Case {
        const char* file;
        const char* sql;
        std::vector<std::int32_t> kinds;
    };
    const Case cases[] = {
        // As Access's driver describes them: dates as SQL_TYPE_TIMESTAMP (93), memos as
        // SQL_WLONGVARCHAR, OLE objects as SQL_LONGVARBINARY, currency as SQL_NUMERIC (19, 4),
        // singles as SQL_REAL, Replication IDs as SQL_GUID.
        {"nwind.mdb",
         "SELECT * FROM Employees",
         {4, 10, 10, 10, 10, 15, 15, 10, 10, 10, 10, 10, 10, 10, 11, 10, 4}},
        {"nwind.mdb", "SELECT * FROM Products", {4, 10, 4, 4, 10, 10, 3, 3, 3, 1}},
        {"nwind.mdb", "SELECT * FROM [Order Details]", {4, 4, 10, 3, 6}},
        {"testV2003.mdb", "SELECT * FROM Table1", {10, 10, 2, 3, 4, 7, 15, 10, 1}},
        {"testIndexCodesV1997.mdb", "SELECT * FROM Table13", {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A fresh copy of the file that the fixture's session holds open would change it under
        // that session.
        const std::string file =
            c.file == std::string("nwind.mdb") ? m_nwind : m_odbc.CopyAccessFile(c.file);
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(IsolatedOdbc::AccessConnect(file).c_str()));
        CGXDynamicRecordset set(&database);
        set.SetSqlText(c.sql);
        set.Open();
        EXPECT_EQ(Kinds(set), c.kinds);
        ASSERT_EQ(set.m_nFields, static_cast<int>(c.kinds.size()));
        // The bound field table names the columns' own buffers, in column order.
        for (int i = 0; i < set.m_nFields; ++i) {
            const BoundField& field = set.GetBoundFields()[static_cast<std::size_t>(i)];
            EXPECT_EQ(field.value, set.GetColumns()[i].value);
            EXPECT_EQ(field.number, i + 1);
            EXPECT_EQ(CodeOf(field.kind), c.kinds[static_cast<std::size_t>(i)]);
            EXPECT_EQ(field.name, set.GetColumns()[i].name);
        }
    }
    CGXDynamicRecordset employees(&m_access);
    employees.SetSqlText("SELECT EmployeeID, LastName, Notes FROM Employees");
    employees.Open();
    EXPECT_EQ(employees.GetColumns()[0].name, "[EmployeeID]");
    // The column's own length sizes the first read; every text keeps up to 32767 characters.
    EXPECT_EQ(employees.GetColumns()[1].textLength, 20u);
    EXPECT_EQ(employees.GetBoundFields()[1].maxLength, 32767u);
    EXPECT_EQ(employees.GetColumns()[2].textLength, 32767u) << "a memo";
    CGXDynamicRecordset products(&m_access);
    products.SetSqlText("SELECT UnitPrice FROM Products");
    products.Open();
    EXPECT_EQ(products.GetColumns()[0].precision, 21u) << "numeric (19, 4): a sign and a point";
    EXPECT_EQ(products.GetColumns()[0].textLength, 21u) << "a currency's display size";
}

// Every value as the user sees it against what mdb-export prints for the same rows.
TEST_F(DynamicRecordsetTest, ValuesMatchWhatMdbExportPrints) {
    struct Case {
        const char* file;
        const char* table;
        int guidColumn = -1;  // mdb-export prints its GUIDs as binary
    };
    // Of testIndexCodesV1997.mdb: long integers, small integers (negative ones among them),
    // doubles, singles, currency, bytes (255 among them), booleans and GUIDs.
    const Case cases[] = {
        {"nwind.mdb", "Employees"},
        {"nwind.mdb", "Products"},
        {"nwind.mdb", "Orders"},
        {"nwind.mdb", "Order Details"},
        {"nwind.mdb", "Categories"},
        {"testIndexCodesV1997.mdb", "Table2"},
        {"testIndexCodesV1997.mdb", "Table3"},
        {"testIndexCodesV1997.mdb", "Table4"},
        {"testIndexCodesV1997.mdb", "Table5"},
        {"testIndexCodesV1997.mdb", "Table8"},
        {"testIndexCodesV1997.mdb", "Table9"},
        {"testIndexCodesV1997.mdb", "Table10"},
        {"testIndexCodesV1997.mdb", "Table13", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        const std::string file =
            c.file == std::string("nwind.mdb") ? m_nwind : m_odbc.CopyAccessFile(c.file);
        const auto expected = MdbExport(file, c.table);
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(IsolatedOdbc::AccessConnect(file).c_str()));
        CGXDynamicRecordset set(&database);
        set.SetSqlText((std::string("SELECT * FROM [") + c.table + "]").c_str());
        set.Open();
        std::size_t row = 0;
        for (; !set.IsEOF(); set.Move(1, SQL_FETCH_NEXT), ++row) {
            ASSERT_LT(row, expected.size());
            for (int i = 0; i < set.GetColumnCount(); ++i) {
                SCOPED_TRACE(set.GetColumns()[i].name + " of record " + std::to_string(row));
                const DynamicColumn& column = set.GetColumns()[i];
                const std::optional<std::string>& want = expected[row][static_cast<std::size_t>(i)];
                CString shown;
                const int answer = FormatFieldValue(shown, &set, column.value, column.kind, TRUE);
                ASSERT_EQ(answer, 1);
                if (!want) {
                    EXPECT_TRUE(set.IsFieldNull(column.value));
                    EXPECT_EQ(shown, "");
                    continue;
                }
                EXPECT_FALSE(set.IsFieldNull(column.value));
                switch (column.kind) {
                    case FieldKind::Bool:
                        EXPECT_EQ(shown, *want == "1" ? "TRUE" : "FALSE");
                        break;
                    case FieldKind::Double: {
                        // mdb-export prints more digits than the program shows.
                        const double value = *static_cast<double*>(column.value);
                        char text[32];
                        if (set.GetBoundField(column.value)->arrivesAsSingle) {
                            EXPECT_FLOAT_EQ(static_cast<float>(value),
                                            std::strtof(want->c_str(), nullptr));
                            // A single shows as a text that reads back as the same single.
                            EXPECT_EQ(std::strtof(shown.c_str(), nullptr),
                                      static_cast<float>(value));
                        } else {
                            EXPECT_DOUBLE_EQ(value, std::strtod(want->c_str(), nullptr));
                            std::snprintf(text, sizeof text, "%.13g", value);
                            EXPECT_EQ(shown, text);
                        }
                        break;
                    }
                    case FieldKind::Single: {
                        // mdb-export prints more digits than the single holds: the program shows
                        // a text that reads back as the same single (the fewest digits, as the
                        // value text conversion's own tests check).
                        const float value = *static_cast<float*>(column.value);
                        EXPECT_EQ(value, std::strtof(want->c_str(), nullptr));
                        EXPECT_EQ(std::strtof(shown.c_str(), nullptr), value) << shown;
                        EXPECT_LE(shown.size(), want->size()) << shown;
                        break;
                    }
                    case FieldKind::Timestamp: {
                        const auto& stamp = *static_cast<TIMESTAMP_STRUCT*>(column.value);
                        char text[64];
                        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                                      stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                      stamp.second);
                        EXPECT_EQ(text, *want);
                        break;
                    }
                    case FieldKind::LongBinary: {
                        const auto& block = *static_cast<CLongBinary*>(column.value);
                        std::string hex;
                        char digits[3];
                        for (std::size_t b = 0; b < block.m_dwDataLength; ++b) {
                            std::snprintf(digits, sizeof digits, "%02X", block.m_hData[b]);
                            hex += digits;
                        }
                        EXPECT_EQ(hex, *want);
                        EXPECT_EQ(shown, LongBinaryPlaceholder(block));
                        break;
                    }
                    default:
                        if (i == c.guidColumn) {
                            // The hex of "{8E39276A-BCA8-4AC4-891E49911D8438DD}": mdb-export's
                            // GUID is in braces and lacks the last dash.
                            EXPECT_EQ(HexDigits(shown), HexDigits(FromHex(*want)));
                            EXPECT_EQ(shown.size(), 36u);
                        } else {
                            EXPECT_EQ(shown, *want);
                        }
                }
            }
        }
        EXPECT_EQ(row, expected.size());
    }
}

// The values that were shown wrongly: negative small integers, currency longer than its storage
// size, GUIDs, a byte of 255 and singles (in as few digits as read back as the same single).
TEST_F(DynamicRecordsetTest, EveryValueShowsAsTheDatabaseHoldsIt) {
    struct Case {
        const char* table;
        const char* row;  // the value of the table's column "name"
        const char* shown;
    };
    const Case cases[] = {
        {"Table3", "row3", "-23"},
        {"Table3", "row9", "-32400"},
        {"Table3", "row10", "31045"},
        {"Table2", "row6", "-349809345"},
        {"Table8", "row11", "804983.3500"},
        {"Table8", "row16", "-8540982423.4500"},
        {"Table13", "row0", "8E39276A-BCA8-4AC4-891E-49911D8438DD"},
        {"Table9", "row3", "255"},
        {"Table9", "row0", "0"},
        {"Table5", "row13", "43.32"},
        {"Table5", "row11", "804983.4"},
        {"Table5", "row12", "-834573.8"},
        {"Table5", "row15", "7567346"},
        {"Table5", "row10", "-0.00035134"},
        {"Table5", "row16", "-8.540982e+09"},
        {"Table4", "row13", "43.32"},
    };
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(
        IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile("testIndexCodesV1997.mdb")).c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.row);
        CGXDynamicRecordset set(&database);
        set.SetSqlText((std::string("SELECT name, data FROM ") + c.table).c_str());
        set.Open();
        const DynamicColumn& data = set.GetColumns()[1];
        bool found = false;
        for (; !set.IsEOF(); set.Move(1, SQL_FETCH_NEXT)) {
            if (*static_cast<CString*>(set.GetColumns()[0].value) == c.row) {
                found = true;
                CString shown;
                FormatFieldValue(shown, &set, data.value, data.kind, TRUE);
                EXPECT_EQ(shown, c.shown);
                EXPECT_FALSE(set.GetBoundFields()[1].wasCut);
                break;
            }
        }
        EXPECT_TRUE(found);
    }

    // nwind.mdb's discounts are singles: 0.15, not 0.1500000059605.
    CGXDynamicRecordset details(&m_access);
    details.SetSqlText("SELECT OrderID, Discount FROM [Order Details] WHERE OrderID = 10250");
    details.Open();
    std::vector<CString> discounts;
    for (; !details.IsEOF(); details.Move(1, SQL_FETCH_NEXT)) {
        const DynamicColumn& discount = details.GetColumns()[1];
        ASSERT_EQ(discount.kind, FieldKind::Single);
        FormatFieldValue(discounts.emplace_back(), &details, discount.value, discount.kind, TRUE);
    }
    EXPECT_EQ(discounts, (std::vector<CString>{"0", "0.15", "0.15"}));
}

TEST_F(DynamicRecordsetTest, CloseFreesTheColumnsAndTheNextOpenBindsAnew) {
    CGXDynamicRecordset set;
    set.m_pDatabase = &m_access;
    set.SetSqlText("SELECT * FROM Employees");
    set.Open();
    ASSERT_EQ(set.GetColumnCount(), 17);
    set.Close();
    EXPECT_EQ(set.GetColumns(), nullptr);
    EXPECT_EQ(set.m_nFields, 0);
    EXPECT_TRUE(set.GetBoundFields().empty());

    set.SetSqlText("SELECT * FROM [Order Details]");
    set.Open();
    EXPECT_EQ(Kinds(set), (std::vector<std::int32_t>{4, 4, 10, 3, 6}));
    EXPECT_EQ(set.GetBoundFields().size(), 5u);
    EXPECT_EQ(*static_cast<LONG*>(set.GetColumns()[0].value), 10248);

    // A failed open leaves it closed with no columns.
    set.Close();
    set.SetSqlText("SELECT * FROM Nothing");
    EXPECT_THROW(set.Open(), CDBException);
    EXPECT_EQ(set.GetColumns(), nullptr);
    EXPECT_FALSE(set.IsOpen());
}

TEST_F(DynamicRecordsetTest, SqliteDatesTimesAndLongTexts) {
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    // 20000 two-byte characters and 20000 one-byte ones: 40000 characters in 60000 bytes.
    SqlScript::Run(connect,
                   {"CREATE TABLE m(d DATE, t TIME, s TIMESTAMP, memo TEXT)",
                    "INSERT INTO m VALUES ('2003-05-01', '12:30:15', '2003-05-01 12:30:00', "
                    "replace(printf('%.20000c', 'x'), 'x', 'é') || printf('%.20000c', 'y'))"});
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(connect.c_str()));
    CGXDynamicRecordset set(&database);
    set.SetSqlText("SELECT d, t, s, memo FROM m");
    set.Open();
    EXPECT_EQ(Kinds(set), (std::vector<std::int32_t>{15, 15, 15, 10}));
    const auto& date = *static_cast<TIMESTAMP_STRUCT*>(set.GetColumns()[0].value);
    EXPECT_EQ(date.year, 2003);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(date.day, 1);
    const auto& time = *static_cast<TIMESTAMP_STRUCT*>(set.GetColumns()[1].value);
    EXPECT_EQ(time.hour, 12);
    EXPECT_EQ(time.second, 15);
    const auto& memo = *static_cast<CString*>(set.GetColumns()[3].value);
    // Cut at 32767 characters, not bytes: 20000 "é" and 12767 "y".
    EXPECT_EQ(memo.size(), 20000u * 2 + 12767u);
    EXPECT_EQ(memo.substr(0, 2), "é");
    EXPECT_EQ(memo.back(), 'y');
    EXPECT_TRUE(set.GetBoundFields()[3].wasCut);
}

TEST_F(DynamicRecordsetTest, TextsLongerThanTheirColumnSizeAreReadWhole) {
    // SQLite keeps texts longer than a column's declared size; the piece read first is sized for
    // the column, so these fill it and beyond, some with a character split at its end. The rest is
    // read on: only the longest text any field keeps cuts a value.
    const char* const stored[] = {"ab", "abcdefghijklmnopqrstuvwxyz", "жжжжжжжжжж", "aжжжжжжжжж",
                                  "é🙂é🙂é🙂"};
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    std::vector<std::string> script = {"CREATE TABLE s(n INTEGER, v VARCHAR(3))"};
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        script.push_back("INSERT INTO s VALUES (" + std::to_string(i) + ", '" + stored[i] + "')");
    }
    SqlScript::Run(connect, script);
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(connect.c_str()));
    CGXDynamicRecordset set(&database);
    set.SetSqlText("SELECT v FROM s ORDER BY n");
    set.Open();
    for (const char* text : stored) {
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(*static_cast<CString*>(set.GetColumns()[0].value), text);
        EXPECT_FALSE(set.GetBoundFields()[0].wasCut) << text;
        set.Move(1, SQL_FETCH_NEXT);
    }
}

TEST_F(DynamicRecordsetTest, ValuesWiderThanTheirBindingShowAsTheDatabaseHoldsThem) {
    // Each column holds values that its kind's buffer cannot: they show as their text, never
    // wrapped or cut; the values that fit still show as numbers.
    struct Case {
        const char* column;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"i", "4294967297", "4294967297"},
        {"i", "-2147483649", "-2147483649"},
        {"i", "2147483647", "2147483647"},
        {"i", "'not a number'", "not a number"},
        {"i", "'a much longer text that is not a number at all, not even close'",
         "a much longer text that is not a number at all, not even close"},
        {"i", "2.5", "2.5"},
        {"ti", "300", "300"},
        {"ti", "-1", "-1"},
        {"ti", "255", "255"},
        {"sm", "70000", "70000"},
        {"sm", "-23", "-23"},
        {"d", "'-1e308'", "-1.0e+308"},
        {"d", "123.45", "123.45"},
    };
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    std::vector<std::string> script = {
        "CREATE TABLE w(n INTEGER PRIMARY KEY, i INTEGER, ti TINYINT, sm SMALLINT, "
        "d DECIMAL(5,2))"};
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        script.push_back("INSERT INTO w(n, " + std::string(cases[n].column) + ") VALUES (" +
                         std::to_string(n) + ", " + cases[n].stored + ")");
    }
    SqlScript::Run(connect, script);
    // The driver's static cursor, and the client-side cache, which must keep the texts too.
    for (DWORD options : {DWORD{0}, DWORD{CDatabase::useCursorLib}}) {
        SCOPED_TRACE(options == 0 ? "static cursor" : "client cache");
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(connect.c_str(), options));
        CGXDynamicRecordset set(&database);
        set.SetSqlText("SELECT i, ti, sm, d FROM w ORDER BY n");
        set.Open();
        ASSERT_EQ(Kinds(set), (std::vector<std::int32_t>{4, 2, 3, 10}));
        const auto shownAt = [&](long record, int column) {
            set.Move(record - set.GetCurrentRecordIndex(), SQL_FETCH_RELATIVE);
            CString text;
            void* value = set.GetColumns()[column].value;
            FormatFieldValue(text, &set, value, set.GetColumns()[column].kind, FALSE);
            return text;
        };
        const auto columnOf = [](const char* name) {
            const std::string columns[] = {"i", "ti", "sm", "d"};
            return static_cast<int>(std::find(std::begin(columns), std::end(columns), name) -
                                    std::begin(columns));
        };
        // Forward, then back from the end.
        for (long pass = 0; pass < 2; ++pass) {
            for (long step = 0; step < static_cast<long>(std::size(cases)); ++step) {
                const long n = pass == 0 ? step : static_cast<long>(std::size(cases)) - 1 - step;
                const Case& expected = cases[n];
                EXPECT_EQ(shownAt(n, columnOf(expected.column)), expected.shown)
                    << expected.column << " = " << expected.stored;
            }
        }
    }
}

TEST_F(DynamicRecordsetTest, TheExceptionThrowerCarriesTheReturnCode) {
    CGXDynamicRecordset set(&m_access);
    set.SetSqlText("SELECT * FROM Shippers");
    set.Open();
    try {
        set.ThrowDBException(SQL_ERROR);
        FAIL();
    } catch (const CDBException& error) {
        EXPECT_EQ(error.m_nRetCode, SQL_ERROR);
        EXPECT_FALSE(error.GetErrorMessage().empty());
    }
}

}  // namespace
