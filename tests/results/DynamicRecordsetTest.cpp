#include <gtest/gtest.h>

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

class DynamicRecordsetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_nwind = m_odbc.CopyAccessFile("nwind.mdb");
        ASSERT_TRUE(m_access.OpenEx(IsolatedOdbc::AccessConnect(m_nwind).c_str()));
    }

    std::vector<FieldKind> Kinds(const CGXDynamicRecordset& set) {
        std::vector<FieldKind> kinds;
        for (int i = 0; i < set.GetColumnCount(); ++i) {
            kinds.push_back(set.GetColumns()[i].kind);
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
        std::vector<FieldKind> kinds;
    };
    const Case cases[] = {
        // Dates come as SQL_TYPE_TIMESTAMP (93), memos as SQL_VARCHAR of size 0, OLE objects as
        // SQL_LONGVARBINARY, currency as SQL_DECIMAL, singles as SQL_FLOAT.
        {"nwind.mdb",
         "SELECT * FROM Employees",
         {4, 10, 10, 10, 10, 15, 15, 10, 10, 10, 10, 10, 10, 10, 11, 10, 4}},
        {"nwind.mdb", "SELECT * FROM Products", {4, 10, 4, 4, 10, 10, 3, 3, 3, 1}},
        {"nwind.mdb", "SELECT * FROM [Order Details]", {4, 4, 10, 3, 7}},
        {"testV2003.mdb", "SELECT * FROM Table1", {10, 10, 2, 3, 4, 7, 15, 10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        CDatabase database;
        ASSERT_TRUE(
            database.OpenEx(IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile(c.file)).c_str()));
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
            EXPECT_EQ(field.kind, c.kinds[static_cast<std::size_t>(i)]);
            EXPECT_EQ(field.name, set.GetColumns()[i].name);
        }
    }
    CGXDynamicRecordset employees(&m_access);
    employees.SetSqlText("SELECT EmployeeID, LastName, Notes FROM Employees");
    employees.Open();
    EXPECT_EQ(employees.GetColumns()[0].name, "[EmployeeID]");
    EXPECT_EQ(employees.GetBoundFields()[1].maxLength, 20u);
    EXPECT_EQ(employees.GetBoundFields()[2].maxLength, 32767u) << "a memo of size 0";
    CGXDynamicRecordset products(&m_access);
    products.SetSqlText("SELECT UnitPrice FROM Products");
    products.Open();
    EXPECT_EQ(products.GetColumns()[0].precision, 10u) << "decimal: size 8 and 2";
    EXPECT_EQ(products.GetBoundFields()[0].maxLength, 10u);
}

// Every value as the user sees it against what mdb-export prints for the same rows.
TEST_F(DynamicRecordsetTest, ValuesMatchWhatMdbExportPrints) {
    for (const char* table : {"Employees", "Products", "Orders", "Order Details", "Categories"}) {
        SCOPED_TRACE(table);
        const auto expected = MdbExport(m_nwind, table);
        CGXDynamicRecordset set(&m_access);
        set.SetSqlText((std::string("SELECT * FROM [") + table + "]").c_str());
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
                    case kFieldBool:
                        EXPECT_EQ(shown, *want == "1" ? "TRUE" : "FALSE");
                        break;
                    case kFieldDouble: {
                        const double value = std::strtod(want->c_str(), nullptr);
                        EXPECT_NEAR(*static_cast<double*>(column.value), value, 1e-7);
                        char text[32];
                        std::snprintf(text, sizeof text, "%.13g",
                                      static_cast<double>(static_cast<float>(value)));
                        EXPECT_EQ(shown, text);
                        break;
                    }
                    case kFieldTimestamp: {
                        const auto& stamp = *static_cast<TIMESTAMP_STRUCT*>(column.value);
                        char text[64];
                        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                                      stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                      stamp.second);
                        EXPECT_EQ(text, *want);
                        break;
                    }
                    case kFieldLongBinary: {
                        const auto& block = *static_cast<CLongBinary*>(column.value);
                        std::string hex;
                        char digits[3];
                        for (std::size_t b = 0; b < block.m_dwDataLength; ++b) {
                            std::snprintf(digits, sizeof digits, "%02X", block.m_hData[b]);
                            hex += digits;
                        }
                        EXPECT_EQ(hex, *want);
                        EXPECT_EQ(shown.size(), block.m_dwDataLength);
                        break;
                    }
                    default:
                        EXPECT_EQ(shown, *want);
                }
            }
        }
        EXPECT_EQ(row, expected.size());
    }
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
    EXPECT_EQ(Kinds(set), (std::vector<FieldKind>{4, 4, 10, 3, 7}));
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
    EXPECT_EQ(Kinds(set), (std::vector<FieldKind>{15, 15, 15, 10}));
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

TEST_F(DynamicRecordsetTest, TextsLongerThanTheirColumnSizeAreCutAtItInCharacters) {
    // SQLite keeps texts longer than a column's declared size; the piece read first is sized for
    // the column, so these fill it and beyond, some with a character split at its end.
    struct Case {
        const char* stored;
        const char* shown;
        bool cut;
    };
    const Case cases[] = {
        {"ab", "ab", false},
        {"abcdefghijklmnopqrstuvwxyz", "abc", true},
        {"жжжжжжжжжж", "жжж", true},
        {"aжжжжжжжжж", "aжж", true},
        {"é🙂é🙂é🙂", "é🙂é", true},
    };
    const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
    std::vector<std::string> script = {"CREATE TABLE s(n INTEGER, v VARCHAR(3))"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        script.push_back("INSERT INTO s VALUES (" + std::to_string(i) + ", '" + cases[i].stored +
                         "')");
    }
    SqlScript::Run(connect, script);
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(connect.c_str()));
    CGXDynamicRecordset set(&database);
    set.SetSqlText("SELECT v FROM s ORDER BY n");
    set.Open();
    for (const Case& expected : cases) {
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(*static_cast<CString*>(set.GetColumns()[0].value), expected.shown);
        EXPECT_EQ(set.GetBoundFields()[0].wasCut, expected.cut) << expected.stored;
        set.Move(1, SQL_FETCH_NEXT);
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
