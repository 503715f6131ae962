/*
 * Exercises an ODBC driver for Access databases from the outside, through the ODBC calls an
 * application would make, against known contents of sample databases. The usual path is to execute
 * a query on the fixture's statement, fetch, read the values with SQLGetData or through bound
 * buffers, and compare them with known values or with the same rows obtained another way. SQLSTATE
 * codes are part of what is checked, so diagnostics are read right after the call that set them. A
 * statement's cursor is closed before the statement executes again. The cancellation tests add a
 * second thread, so that SQLCancel or a DriverCanceller can act while a call is under way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/odbc/OdbcTestSupport.h"

namespace {

// GoogleTest builds a new fixture object for each test, so a test starts with its own connection
// and statement. Row array settings, column bindings and parameters left behind by one test
// therefore do not reach the next, and tests don't need to undo them.
class FetchTest : public ::testing::Test {
  protected:
    FetchTest()
        : m_connection(OdbcTestSupport::ConnectString(OdbcTestSupport::Shared().Nwind())),
          m_statement(SQL_HANDLE_STMT, m_connection.Get()) {}

    // Runs `call` on a thread of its own and, from `wait` on, cancels the statement every 20 ms
    // until the call returns; answers what it returned.
    SQLRETURN CancelledWhileRunning(const std::function<SQLRETURN()>& call,
                                    std::chrono::milliseconds wait = {}) {
        std::atomic<bool> finished{false};
        SQLRETURN result = SQL_SUCCESS;
        // `result` needs no atomic: it is written before `finished` is set and read after the
        // join, which orders the two accesses.
        std::thread runner([&] {
            result = call();
            finished = true;
        });
        std::this_thread::sleep_for(wait);
        // One cancel would not do, because the first may arrive before the new thread has entered
        // its call. Repeating it makes sure that one lands while the call is at work; the pause
        // between them also means that up to about 20 ms can pass before the call's end is
        // noticed.
        while (!finished) {
            SQLCancel(m_statement.Get());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        runner.join();
        return result;
    }

    // The count of a three-way cross join of Order Details: seconds of work, cancelled.
    SQLRETURN CancelledCrossJoinCount() {
        return CancelledWhileRunning([this] {
            std::string sql =
                "SELECT Count(*) FROM [Order Details] AS a, [Order Details] AS b, [Order Details] "
                "AS c";
            return SQLExecDirect(m_statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()),
                                 SQL_NTS);
        });
    }

    // Declared before the statement because the statement is created from this connection's
    // handle. Members are destroyed in reverse order, so the statement goes first.
    TestConnection m_connection;
    OdbcHandle m_statement;
};

// Compares the metadata from SQLDescribeCol with a table of expected values, then asks for the
// same facts through SQLColAttribute, so the two routes must agree. The row count and the row
// descriptor are checked once for the whole result.
TEST_F(FetchTest, DescribesResultColumnsAsAccessDoes) {
    Execute(m_statement,
            "SELECT OrderID, CustomerID, OrderDate, Freight, ShipVia AS Via FROM Orders");
    SQLSMALLINT count = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(m_statement.Get(), &count)));
    ASSERT_EQ(count, 5);
    // `name` and `baseColumn` differ where the query gives an alias: the last column is labelled
    // Via but comes from ShipVia. Sizes count digits or characters, so a timestamp has 19, the
    // length of "yyyy-mm-dd hh:mm:ss" (10 + 1 + 8), and Freight has 19 digits of which 4 are
    // decimals.
    struct Expected {
        const char* name;
        SQLSMALLINT type;
        SQLULEN size;
        SQLSMALLINT digits;
        const char* baseColumn;
    } expected[] = {
        {"OrderID", SQL_INTEGER, 10, 0, "OrderID"},
        {"CustomerID", SQL_WVARCHAR, 5, 0, "CustomerID"},
        {"OrderDate", SQL_TYPE_TIMESTAMP, 19, 0, "OrderDate"},
        {"Freight", SQL_NUMERIC, 19, 4, "Freight"},
        {"Via", SQL_INTEGER, 10, 0, "ShipVia"},
    };
    for (SQLUSMALLINT c = 1; c <= 5; ++c) {
        // ODBC numbers columns from 1, the table from 0.
        const Expected& e = expected[c - 1];
        SCOPED_TRACE(e.name);
        SQLCHAR name[64] = {};
        // No expected entry has -1 digits, so a `digits` that the driver left unwritten shows up
        // as a mismatch.
        SQLSMALLINT nameLength = 0, type = 0, digits = -1, nullable = -1;
        SQLULEN size = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(m_statement.Get(), c, name, sizeof name,
                                                 &nameLength, &type, &size, &digits, &nullable)));
        EXPECT_STREQ(reinterpret_cast<char*>(name), e.name);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(size, e.size);
        EXPECT_EQ(digits, e.digits);
        // Character attributes come back through the buffer argument and numeric ones through the
        // last argument, hence two helpers. They use EXPECT because a function that returns a
        // value cannot contain a GoogleTest ASSERT.
        auto text = [&](SQLUSMALLINT field) {
            SQLCHAR value[128] = {};
            SQLSMALLINT length = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLColAttribute(m_statement.Get(), c, field, value,
                                                      sizeof value, &length, nullptr)));
            return std::string(reinterpret_cast<char*>(value));
        };
        auto number = [&](SQLUSMALLINT field) {
            // An unlikely starting value, so that an attribute the driver reports as 0 can be told
            // from one it did not write.
            SQLLEN value = -12345;
            EXPECT_TRUE(SQL_SUCCEEDED(
                SQLColAttribute(m_statement.Get(), c, field, nullptr, 0, nullptr, &value)));
            return value;
        };
        EXPECT_EQ(text(SQL_DESC_LABEL), e.name);
        EXPECT_EQ(text(SQL_DESC_BASE_TABLE_NAME), "Orders");
        EXPECT_EQ(text(SQL_DESC_BASE_COLUMN_NAME), e.baseColumn);
        EXPECT_EQ(number(SQL_DESC_CONCISE_TYPE), e.type);
        EXPECT_EQ(number(SQL_DESC_UPDATABLE), SQL_ATTR_READONLY);
        EXPECT_EQ(number(SQL_DESC_SCALE), e.digits);
        EXPECT_GT(number(SQL_DESC_DISPLAY_SIZE), 0);
        EXPECT_GT(number(SQL_DESC_OCTET_LENGTH), 0);
        EXPECT_EQ(number(SQL_DESC_SEARCHABLE), SQL_PRED_SEARCHABLE);
    }
    SQLLEN rows = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLRowCount(m_statement.Get(), &rows)));
    // ODBC lets a driver answer -1 when it doesn't know the number of rows. Starting `rows` at 0
    // shows that the -1 came from the driver.
    EXPECT_EQ(rows, -1);

    // The implementation row descriptor belongs to the statement, so it is read here but not
    // freed. SQL_DESC_COUNT is a header field, for which the record number 0 has no meaning.
    SQLHDESC rowDescriptor = nullptr;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetStmtAttr(m_statement.Get(), SQL_ATTR_IMP_ROW_DESC, &rowDescriptor, 0, nullptr)));
    SQLSMALLINT described = 0;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLGetDescField(rowDescriptor, 0, SQL_DESC_COUNT, &described, 0, nullptr)));
    EXPECT_EQ(described, 5);
}

// Reads the whole table twice, first value by value and then in rowsets of 256 into column-wise
// arrays, and requires both to give the same texts and NULLs. The first reading is the reference,
// so its row count is checked before it is used.
TEST_F(FetchTest, BoundRowArraysGiveWhatSqlGetDataGives) {
    const std::string query = "SELECT * FROM Orders";
    Execute(m_statement, query);
    const std::vector<TextRow> expected = FetchTexts(m_statement);
    ASSERT_EQ(expected.size(), 830u);
    // Closing the cursor lets the same statement execute again; it leaves the statement's
    // attributes and bindings alone.
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);

    constexpr std::size_t kRows = 256;
    constexpr SQLLEN kWidth = 128;
    const std::size_t columns = expected[0].size();
    // One buffer per column, holding kRows cells of kWidth bytes one after another, so row r
    // starts at r * kWidth: row 3 at byte 384. A cell takes at most 127 characters and a
    // terminator. The vectors must not be resized once bound, as the driver keeps their addresses.
    std::vector<std::vector<char>> values(columns, std::vector<char>(kRows * kWidth));
    std::vector<std::vector<SQLLEN>> lengths(columns, std::vector<SQLLEN>(kRows));
    std::vector<SQLUSMALLINT> status(kRows);
    // The driver writes the number of rows of the latest rowset here during a fetch, through the
    // address handed over below.
    SQLULEN fetched = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SetRowArray(m_statement, kRows, status.data(), &fetched)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(m_statement.Get(), SQL_ATTR_ROW_BIND_TYPE,
                                             reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)));
    for (std::size_t c = 0; c < columns; ++c) {
        ASSERT_TRUE(
            SQL_SUCCEEDED(SQLBindCol(m_statement.Get(), static_cast<SQLUSMALLINT>(c + 1),
                                     SQL_C_CHAR, values[c].data(), kWidth, lengths[c].data())));
    }
    Execute(m_statement, query);
    std::vector<TextRow> bound;
    std::vector<SQLULEN> rowsets;
    SQLRETURN rc;
    // The loop ends on an error as well as at the end of the rows; the check for SQL_NO_DATA after
    // it tells the two apart.
    while ((rc = SQLFetchScroll(m_statement.Get(), SQL_FETCH_NEXT, 0)) == SQL_SUCCESS ||
           rc == SQL_SUCCESS_WITH_INFO) {
        rowsets.push_back(fetched);
        for (std::size_t r = 0; r < fetched; ++r) {
            EXPECT_EQ(status[r], SQL_ROW_SUCCESS);
            TextRow row;
            for (std::size_t c = 0; c < columns; ++c) {
                const SQLLEN length = lengths[c][r];
                row.push_back(length == SQL_NULL_DATA
                                  ? std::nullopt
                                  : std::optional<std::string>(values[c].data() + r * kWidth));
                // The length excludes the terminator and is given in full even for a cut text.
                // Equality with the text found in the cell therefore also shows that nothing was
                // lost to the cell's width.
                if (length != SQL_NULL_DATA) {
                    EXPECT_EQ(static_cast<std::size_t>(length), row.back()->size());
                }
            }
            bound.push_back(std::move(row));
        }
        // A short rowset must mark the entries after its last row as empty. In the last one 62
        // rows arrive, so status[62] is looked at; a full rowset has no such entry.
        if (fetched < kRows) {
            EXPECT_EQ(status[fetched], SQL_ROW_NOROW);
        }
    }
    EXPECT_EQ(rc, SQL_NO_DATA);
    // 830 rows in rowsets of 256: three full ones make 768, and 62 remain for the fourth.
    EXPECT_EQ(rowsets, (std::vector<SQLULEN>{256, 256, 256, 62}));
    EXPECT_EQ(bound, expected);
    // As mdb-export prints the file's first order.
    EXPECT_EQ(expected[0][0], "10330");
    EXPECT_EQ(expected[0][7], "12.7500");
    EXPECT_EQ(expected[0][8], "LILA-Supermercado");
}

// Binds the members of the first struct and gives the struct's size as the row stride, so one
// fetch fills four structs. Both the first and the last are checked, since a wrong stride would
// leave the first one right.
TEST_F(FetchTest, RowWiseBindingWritesEachRowsStruct) {
    // The stride applies to the length fields as well as to the values, so both have to live in
    // the same struct.
    struct Row {
        SQLINTEGER id;
        SQLLEN idLength;
        SQL_TIMESTAMP_STRUCT date;
        SQLLEN dateLength;
        double freight;
        SQLLEN freightLength;
    };
    Row rows[4] = {};
    ASSERT_TRUE(SQL_SUCCEEDED(SetRowArray(m_statement, 4)));
    // For row r the driver adds r * sizeof(Row) to each bound address. With 8-byte SQLLEN the
    // struct takes 56 bytes, padding included, so the values of rows[3] lie 168 bytes after those
    // of rows[0].
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(m_statement.Get(), SQL_ATTR_ROW_BIND_TYPE,
                                             reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0)));
    // The buffer length is 0 because ODBC takes the size of fixed-size C types from the type
    // itself.
    SQLBindCol(m_statement.Get(), 1, SQL_C_SLONG, &rows[0].id, 0, &rows[0].idLength);
    SQLBindCol(m_statement.Get(), 2, SQL_C_TYPE_TIMESTAMP, &rows[0].date, 0, &rows[0].dateLength);
    SQLBindCol(m_statement.Get(), 3, SQL_C_DOUBLE, &rows[0].freight, 0, &rows[0].freightLength);
    Execute(m_statement, "SELECT OrderID, OrderDate, Freight FROM Orders");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(m_statement.Get())));
    // The file's first rows, as mdb-export prints them: 10330,...,"11/16/94 00:00:00",...,12.7500
    // and 10333,...,"11/18/94 00:00:00",...,0.5900.
    EXPECT_EQ(rows[0].id, 10330);
    EXPECT_EQ(rows[0].date.year, 1994);
    EXPECT_EQ(rows[0].date.month, 11);
    EXPECT_EQ(rows[0].date.day, 16);
    EXPECT_DOUBLE_EQ(rows[0].freight, 12.75);
    EXPECT_EQ(rows[3].id, 10333);
    EXPECT_EQ(rows[3].date.day, 18);
    EXPECT_DOUBLE_EQ(rows[3].freight, 0.59);
}

// Reads each value once in a single call and once through a small buffer, and joins the pieces to
// compare. On the way it checks the length reported by the first piece, the warning that goes with
// each cut piece, and the answer once the value has been used up.
TEST_F(FetchTest, LongValuesComeInPiecesThatMakeTheWhole) {
    struct Case {
        const char* query;
        SQLSMALLINT cType;
        // The buffer size in bytes for one call, terminator included. A 7-byte narrow buffer
        // carries 6 bytes of text, a 10-byte wide one 4 UTF-16 units (8 bytes), and 1000 bytes of
        // binary data carry 1000.
        SQLLEN piece;
    } cases[] = {
        {"SELECT Notes FROM Employees WHERE EmployeeID = 1", SQL_C_CHAR, 7},
        {"SELECT Notes FROM Employees WHERE EmployeeID = 1", SQL_C_WCHAR, 10},
        {"SELECT Picture FROM Categories WHERE CategoryID = 1", SQL_C_BINARY, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " as " + std::to_string(c.cType));
        // Bytes of each cut piece taken up by a terminator: one for narrow text, two for wide
        // text, none for binary data. They must be left out when pieces are joined, or NULs would
        // end up inside the text.
        const std::size_t terminator = c.cType == SQL_C_CHAR ? 1 : c.cType == SQL_C_WCHAR ? 2 : 0;
        std::vector<char> whole(1 << 20);
        SQLLEN wholeLength = 0;
        // SQL_CLOSE does nothing when no cursor is open, so it also works on the first pass, where
        // SQLCloseCursor would report an error.
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        Execute(m_statement, c.query);
        ASSERT_EQ(SQLFetch(m_statement.Get()), SQL_SUCCESS);
        ASSERT_EQ(SQLGetData(m_statement.Get(), 1, c.cType, whole.data(),
                             static_cast<SQLLEN>(whole.size()), &wholeLength),
                  SQL_SUCCESS);
        // Makes sure that the small buffer has to be refilled several times. Beyond three pieces'
        // worth, at least three calls are cut short, which is what the count of calls below relies
        // on.
        ASSERT_GT(wholeLength, c.piece * 3);
        const std::string expected(whole.data(), static_cast<std::size_t>(wholeLength));

        // SQLGetData has used up the column in the current row, so the query runs again to read
        // the same value from its start.
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        Execute(m_statement, c.query);
        ASSERT_EQ(SQLFetch(m_statement.Get()), SQL_SUCCESS);
        std::string joined;
        std::vector<char> piece(static_cast<std::size_t>(c.piece));
        SQLLEN remaining = 0;
        SQLRETURN rc = SQLGetData(m_statement.Get(), 1, c.cType, piece.data(), c.piece, &remaining);
        // The first call reports the whole length, not the size of the piece it delivered.
        EXPECT_EQ(remaining, wholeLength);
        int calls = 0;
        // SQL_SUCCESS_WITH_INFO means that the buffer was filled and more is left, so the piece
        // has a known size: the buffer less its terminator. The final piece answers SQL_SUCCESS,
        // and its size is then the length just reported.
        while (rc == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "01004");
            joined.append(piece.data(), static_cast<std::size_t>(c.piece) - terminator);
            ++calls;
            rc = SQLGetData(m_statement.Get(), 1, c.cType, piece.data(), c.piece, &remaining);
        }
        ASSERT_EQ(rc, SQL_SUCCESS);
        joined.append(piece.data(), static_cast<std::size_t>(remaining));
        EXPECT_EQ(joined, expected);
        EXPECT_GT(calls, 2);
        // Once the last piece is out, another call for the same column must say that there is no
        // more data instead of starting over.
        EXPECT_EQ(SQLGetData(m_statement.Get(), 1, c.cType, piece.data(), c.piece, &remaining),
                  SQL_NO_DATA);
    }
}

// Runs a table of single-value reads in which the C type and the buffer size decide between
// success, a warning and an error. The NUMERIC, date and NULL cases follow separately because
// their results are looked at in detail.
TEST_F(FetchTest, ConversionsFollowOdbcsRules) {
    // 10248: CustomerID "VINET", Freight 32.3800; Products 1: Discontinued No, Discount n/a.
    struct Case {
        const char* query;
        SQLSMALLINT cType;
        // Buffer size in bytes for character types; 0 for fixed-size types, where ODBC ignores it.
        // For 32.3800, seven characters long, 8 bytes hold everything, 7 lose a decimal with a
        // warning, 4 still hold "32.", while 2 would lose a digit before the point and must fail.
        // As integers, 32.38 loses its fraction with a warning, and 10248 fits SQL_C_SSHORT but
        // not SQL_C_UTINYINT, which ends at 255.
        SQLLEN capacity;
        SQLRETURN result;
        const char* sqlState;
    } cases[] = {
        {"SELECT Freight FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 2, SQL_ERROR, "22003"},
        {"SELECT Freight FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 4, SQL_SUCCESS_WITH_INFO,
         "01004"},
        {"SELECT Freight FROM Orders WHERE OrderID = 10248", SQL_C_SLONG, 0, SQL_SUCCESS_WITH_INFO,
         "01S07"},
        {"SELECT OrderID FROM Orders WHERE OrderID = 10248", SQL_C_UTINYINT, 0, SQL_ERROR, "22003"},
        {"SELECT OrderID FROM Orders WHERE OrderID = 10248", SQL_C_SSHORT, 0, SQL_SUCCESS, ""},
        {"SELECT CustomerID FROM Orders WHERE OrderID = 10248", SQL_C_SLONG, 0, SQL_ERROR, "22018"},
        {"SELECT CustomerID FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 3,
         SQL_SUCCESS_WITH_INFO, "01004"},
        // A text fits with its terminator, or is cut by one byte.
        {"SELECT CustomerID FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 6, SQL_SUCCESS, ""},
        {"SELECT CustomerID FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 5,
         SQL_SUCCESS_WITH_INFO, "01004"},
        {"SELECT Freight FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 8, SQL_SUCCESS, ""},
        {"SELECT Freight FROM Orders WHERE OrderID = 10248", SQL_C_CHAR, 7, SQL_SUCCESS_WITH_INFO,
         "01004"},
        {"SELECT Picture FROM Categories WHERE CategoryID = 1", SQL_C_SLONG, 0, SQL_ERROR, "07006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " as " + std::to_string(c.cType));
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        Execute(m_statement, c.query);
        ASSERT_EQ(SQLFetch(m_statement.Get()), SQL_SUCCESS);
        char buffer[64] = {};
        SQLLEN length = 0;
        EXPECT_EQ(SQLGetData(m_statement.Get(), 1, c.cType, buffer, c.capacity, &length), c.result);
        EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, c.sqlState);
    }

    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    Execute(m_statement, "SELECT Freight, OrderDate, ShipRegion FROM Orders WHERE OrderID = 10248");
    ASSERT_EQ(SQLFetch(m_statement.Get()), SQL_SUCCESS);
    SQL_NUMERIC_STRUCT numeric{};
    ASSERT_EQ(SQLGetData(m_statement.Get(), 1, SQL_C_NUMERIC, &numeric, sizeof numeric, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(numeric.scale, 4);
    EXPECT_EQ(numeric.sign, 1);
    // The value is stored as an integer with the lowest byte first, to be divided by ten to the
    // power of the scale: 32.3800 at scale 4 is 323800, or the bytes D8, F0, 04.
    EXPECT_EQ(numeric.val[0] | (numeric.val[1] << 8) | (numeric.val[2] << 16), 323800);
    SQL_DATE_STRUCT date{};
    ASSERT_EQ(SQLGetData(m_statement.Get(), 2, SQL_C_TYPE_DATE, &date, sizeof date, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(date.year, 1994);
    char region[16] = {};
    SQLLEN regionLength = 0;
    ASSERT_EQ(SQLGetData(m_statement.Get(), 3, SQL_C_CHAR, region, sizeof region, &regionLength),
              SQL_SUCCESS);
    // SQLGetData succeeds on a NULL; the length is the one place that tells it from a text.
    EXPECT_EQ(regionLength, SQL_NULL_DATA);
}

// Each kind's text, as SQL_C_CHAR and as SQL_C_WCHAR: currency to four decimals (a negative value
// that rounds to zero shows as zero), Single to 8 significant digits as "%.8g" writes them, Double
// as its shortest exact form, dates as yyyy-mm-dd hh:mm:ss; texts as they are, short and long,
// ASCII and not.
TEST_F(FetchTest, ValuesReadAsTextAreWrittenAsAccessShowsThem) {
    // 10248: Freight 32.3800.
    const struct {
        const char* expression;
        // A null pointer stands for the text of 300 x's, which is built in the loop.
        const char* text;
    } cases[] = {
        {"Freight", "32.3800"},
        {"-Freight", "-32.3800"},
        {"CCur(-0.00004)", "0.0000"},
        {"CCur(123456789012.5)", "123456789012.5000"},
        {"CCur(-999999999.9999)", "-999999999.9999"},
        {"OrderID", "10248"},
        {"CSng(0.05)", "0.050000001"},
        {"CSng(3)", "3"},
        {"CSng(-0.5)", "-0.5"},
        {"CSng(12345678)", "12345678"},
        {"CSng(123456789)", "1.2345679e+08"},
        {"CSng(0)", "0"},
        {"CDbl(0.1)", "0.1"},
        {"CDbl(1000000)", "1e+06"},
        {"#1/2/1996 3:04:05 PM#", "1996-01-02 15:04:05"},
        {"#12/31/9999 11:59:59 PM#", "9999-12-31 23:59:59"},
        {"'Blondel père et fils'", "Blondel père et fils"},
        {"String(300, 'x')", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string expected = c.text != nullptr ? c.text : std::string(300, 'x');
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        Execute(m_statement, std::string("SELECT ") + c.expression + ", " + c.expression +
                                 " FROM Orders WHERE OrderID = 10248");
        ASSERT_EQ(SQLFetch(m_statement.Get()), SQL_SUCCESS);
        char narrow[512] = {};
        SQLLEN length = 0;
        ASSERT_EQ(SQLGetData(m_statement.Get(), 1, SQL_C_CHAR, narrow, sizeof narrow, &length),
                  SQL_SUCCESS);
        EXPECT_EQ(std::string(narrow), expected);
        // Lengths are in bytes for both forms. "Blondel père et fils" has 20 characters, so 21
        // bytes in UTF-8, where è takes two, and 40 bytes as UTF-16.
        EXPECT_EQ(length, static_cast<SQLLEN>(expected.size()));
        SQLWCHAR wide[512] = {};
        ASSERT_EQ(SQLGetData(m_statement.Get(), 2, SQL_C_WCHAR, wide, sizeof wide, &length),
                  SQL_SUCCESS);
        // Builds the wide text from the UTF-8 bytes by hand, which is enough for ASCII and è. A
        // case with another non-ASCII letter would need a real conversion here.
        std::u16string expectedWide;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto byte = static_cast<unsigned char>(expected[i]);
            // The only non-ASCII letter above: è, C3 A8 in UTF-8.
            if (byte == 0xC3) {
                expectedWide.push_back(u'\u00E8');
                // Skips the second byte of è, which has been dealt with together with the first.
                ++i;
            } else {
                expectedWide.push_back(static_cast<char16_t>(byte));
            }
        }
        EXPECT_TRUE(std::u16string(reinterpret_cast<const char16_t*>(wide)) == expectedWide);
        EXPECT_EQ(length, static_cast<SQLLEN>(expectedWide.size() * sizeof(SQLWCHAR)));
    }
}

// A Replication ID as text is ODBC's 36 characters, without the braces mdb-export prints, and
// as SQL_C_GUID the same bytes.
TEST_F(FetchTest, AReplicationIdComesAsOdbcsGuidText) {
    // The data is in a different database than the fixture's, so this test opens its own
    // connection and statement.
    TestConnection connection(OdbcTestSupport::ConnectString(
        OdbcTestSupport::Shared().CopyAccessFile("testIndexCodesV1997.mdb")));
    OdbcHandle statement(SQL_HANDLE_STMT, connection.Get());
    Execute(statement, "SELECT data FROM Table13 WHERE name = 'row0'");
    SQLLEN displaySize = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttribute(statement.Get(), 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0,
                                              nullptr, &displaySize)));
    // 32 hexadecimal digits and 4 hyphens make 36; the terminator is not counted.
    EXPECT_EQ(displaySize, 36);
    ASSERT_EQ(SQLFetch(statement.Get()), SQL_SUCCESS);
    char text[64] = {};
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(statement.Get(), 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "8E39276A-BCA8-4AC4-891E-49911D8438DD");
    EXPECT_EQ(length, 36);
    SQLFreeStmt(statement.Get(), SQL_CLOSE);
    Execute(statement, "SELECT data FROM Table13 WHERE name = 'row0'");
    ASSERT_EQ(SQLFetch(statement.Get()), SQL_SUCCESS);
    SQLGUID guid{};
    ASSERT_EQ(SQLGetData(statement.Get(), 1, SQL_C_GUID, &guid, sizeof guid, nullptr), SQL_SUCCESS);
    // The struct's first fields are numbers, so they compare with the digits as printed, whatever
    // the machine's byte order. Data4 is a byte array in printed order, so its last element is the
    // final DD.
    EXPECT_EQ(guid.Data1, 0x8E39276Au);
    EXPECT_EQ(guid.Data2, 0xBCA8);
    EXPECT_EQ(guid.Data4[7], 0xDD);
}

// A text whose length counts its terminating NUL, as Qt's ODBC plugin gives it, is the statement
// before the NUL: through the narrow and the wide calls, run at once or prepared.
TEST_F(FetchTest, ALengthThatCountsTheTerminatingNulRunsTheTextBeforeIt) {
    const std::string text = "SELECT ShipperID FROM Shippers WHERE ShipperID < 3";
    const std::vector<TextRow> expected = {{"1"}, {"2"}};
    // The added NUL is part of the string's size: 50 characters of SQL are passed with a length of
    // 51.
    std::string narrow = text + '\0';
    ASSERT_EQ(SQLExecDirect(m_statement.Get(), reinterpret_cast<SQLCHAR*>(narrow.data()),
                            static_cast<SQLINTEGER>(narrow.size())),
              SQL_SUCCESS);
    EXPECT_EQ(FetchTexts(m_statement), expected);
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    std::u16string wide(text.begin(), text.end());
    wide += u'\0';
    // The wide calls take the length in characters, not bytes, so it is 51 here as well.
    ASSERT_EQ(SQLExecDirectW(m_statement.Get(), reinterpret_cast<SQLWCHAR*>(wide.data()),
                             static_cast<SQLINTEGER>(wide.size())),
              SQL_SUCCESS);
    EXPECT_EQ(FetchTexts(m_statement), expected);
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    ASSERT_EQ(SQLPrepareW(m_statement.Get(), reinterpret_cast<SQLWCHAR*>(wide.data()),
                          static_cast<SQLINTEGER>(wide.size())),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(m_statement.Get()), SQL_SUCCESS);
    EXPECT_EQ(FetchTexts(m_statement), expected);
}

// Asks for a static cursor and expects the driver to keep a forward-only one with a warning. The
// rest follows from that: fetching backwards is an error, and once SQLMoreResults has ended the
// single result there is no cursor left to close.
TEST_F(FetchTest, ForwardOnlyCursorRefusesOtherDirections) {
    EXPECT_EQ(SQLSetStmtAttr(m_statement.Get(), SQL_ATTR_CURSOR_TYPE,
                             reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "01S02");
    Execute(m_statement, "SELECT OrderID FROM Orders");
    // A forward-only cursor has the value 0, so the variable starts at something else to show that
    // the driver wrote it.
    SQLULEN type = 99;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLGetStmtAttr(m_statement.Get(), SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr)));
    EXPECT_EQ(type, static_cast<SQLULEN>(SQL_CURSOR_FORWARD_ONLY));
    EXPECT_EQ(SQLFetchScroll(m_statement.Get(), SQL_FETCH_PRIOR, 0), SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "HY106");
    // Finding no further result also closes the cursor, which is why SQLCloseCursor right after it
    // must fail with 24000.
    EXPECT_EQ(SQLMoreResults(m_statement.Get()), SQL_NO_DATA);
    EXPECT_EQ(SQLCloseCursor(m_statement.Get()), SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "24000");
}

// Checks that a bad statement fails when it is executed, with a SQLSTATE for the kind of mistake
// and a message that contains the unknown name. It then runs one prepared statement twice, on the
// same handle that has just seen the failures.
TEST_F(FetchTest, ErrorsNameTheirCauseAtExecute) {
    struct Case {
        const char* sql;
        const char* sqlState;
        const char* named;
    } cases[] = {
        {"SELECT * FROM NoSuchTable", "42S02", "NoSuchTable"},
        {"SELECT NoSuchColumn FROM Orders", "42S22", "NoSuchColumn"},
        {"SELECT FROM WHERE", "42000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::string sql = c.sql;
        EXPECT_EQ(SQLExecDirect(m_statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS),
                  SQL_ERROR);
        const Diagnostic d = FirstDiagnostic(m_statement);
        EXPECT_EQ(d.sqlState, c.sqlState);
        EXPECT_NE(d.message.find(c.named), std::string::npos) << d.message;
        // rfind with position 0 can match just at the start, so this tests for a prefix.
        EXPECT_EQ(d.message.rfind("[Quillmar][Access Driver]", 0), 0u) << d.message;
    }
    std::string prepared = "SELECT OrderID FROM Orders WHERE OrderID = 10248";
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLPrepare(m_statement.Get(), reinterpret_cast<SQLCHAR*>(prepared.data()), SQL_NTS)));
    // The second run has no new SQLPrepare: closing the cursor must leave the prepared statement
    // usable.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(m_statement.Get())));
        EXPECT_EQ(FetchTexts(m_statement), (std::vector<TextRow>{{"10248"}}));
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    }
}

// A connection keeps the statements it ran for the next run of the same text: each run starts
// at the first row, one still open is never shared, and a failing text fails every time.
TEST_F(FetchTest, TheSameTextRunAgainStartsAtItsFirstRow) {
    const std::string text = "SELECT OrderID, CustomerID FROM Orders WHERE OrderID < 10256";
    const std::vector<TextRow> whole = QueryTexts(m_connection, text);
    ASSERT_EQ(whole.size(), 8u);
    // Leaves this cursor open after its first row while the same text runs on another statement.
    // If both shared one position, the other would miss rows or this one would not go on from its
    // second row.
    Execute(m_statement, text);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(m_statement.Get())));
    {
        OdbcHandle other(SQL_HANDLE_STMT, m_connection.Get());
        Execute(other, text);
        EXPECT_EQ(FetchTexts(other), whole);
    }
    std::vector<TextRow> rest = FetchTexts(m_statement);
    // The first row has been fetched above, so seven of the eight are left.
    EXPECT_EQ(rest, std::vector<TextRow>(whole.begin() + 1, whole.end()));
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(QueryTexts(m_connection, text), whole);
    }
    // Closes the cursor before a row is fetched, another state from which a kept statement must
    // start over.
    Execute(m_statement, text);
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    EXPECT_EQ(QueryTexts(m_connection, text), whole);
    for (int run = 0; run < 2; ++run) {
        std::string failing = "SELECT NoSuchColumn FROM Orders";
        EXPECT_EQ(
            SQLExecDirect(m_statement.Get(), reinterpret_cast<SQLCHAR*>(failing.data()), SQL_NTS),
            SQL_ERROR);
        EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "42S22");
    }
}

TEST_F(FetchTest, CancelFromAnotherThreadStopsALongQuery) {
    const SQLRETURN result = CancelledCrossJoinCount();
    EXPECT_EQ(result, SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "HY008");
    // The connection goes on working.
    EXPECT_EQ(QueryTexts(m_connection, "SELECT Count(*) FROM Shippers"),
              (std::vector<TextRow>{{"3"}}));
}

// A rowset whose rows come slowly (a join whose matches lie far apart: the first nine come at
// once, the next after millions of rows): SQLCancel while it waits hands over the rows fetched
// before, then an error row; the result ends there.
TEST_F(FetchTest, CancelDuringARowsetHandsOverTheRowsBeforeIt) {
    constexpr std::size_t kRows = 64;
    SQLINTEGER ids[kRows] = {};
    SQLLEN lengths[kRows] = {};
    SQLUSMALLINT status[kRows] = {};
    SQLULEN fetched = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SetRowArray(m_statement, kRows, status, &fetched)));
    SQLBindCol(m_statement.Get(), 1, SQL_C_SLONG, ids, 0, lengths);
    // 40992 is four times 10248. As long as no lower order number exists, a row matches only when
    // all four tables are at order 10248, which is why the fetched ids are all expected to be
    // 10248.
    Execute(m_statement,
            "SELECT a.OrderID FROM [Order Details] AS a, [Order Details] AS b, [Order Details] AS "
            "c, [Order Details] AS d WHERE a.OrderID + b.OrderID + c.OrderID + d.OrderID = 40992");
    // The 200 ms give the fetch time to collect the quick rows before the first cancel comes.
    const SQLRETURN result = CancelledWhileRunning([this] { return SQLFetch(m_statement.Get()); },
                                                   std::chrono::milliseconds(200));
    ASSERT_EQ(result, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "HY008");
    // The error row counts as fetched, so nine quick rows and the error row make at least ten. No
    // exact number is required, since more rows may come in before the cancel takes hold.
    ASSERT_GE(fetched, 10u);
    ASSERT_LE(fetched, kRows);
    for (std::size_t row = 0; row + 1 < fetched; ++row) {
        EXPECT_EQ(status[row], SQL_ROW_SUCCESS) << row;
        EXPECT_EQ(ids[row], 10248) << row;
    }
    EXPECT_EQ(status[fetched - 1], SQL_ROW_ERROR);
    if (fetched < kRows) {
        EXPECT_EQ(status[fetched], SQL_ROW_NOROW);
    }
    EXPECT_EQ(SQLFetch(m_statement.Get()), SQL_NO_DATA);
}

// The first column of the row a successful fetch made current, as text.
std::string FirstColumnText(const OdbcHandle& statement) {
    char text[64] = {};
    SQLLEN length = 0;
    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLGetData(statement.Get(), 1, SQL_C_CHAR, text, sizeof text, &length)));
    return text;
}

// SQLCancel on a statement with no call running, before its first fetch, between two and after
// its last, leaves its rows and another open cursor's as they were (sent to the driver itself:
// the driver manager would close the cursor).
TEST_F(FetchTest, CancelWithNoCallRunningChangesNothing) {
    const std::string orders = "SELECT OrderID FROM Orders WHERE OrderID < 10256 ORDER BY OrderID";
    const std::string shippers = "SELECT ShipperID FROM Shippers ORDER BY ShipperID";
    const std::vector<TextRow> wholeOrders = QueryTexts(m_connection, orders);
    const std::vector<TextRow> wholeShippers = QueryTexts(m_connection, shippers);
    ASSERT_EQ(wholeOrders.size(), 8u);
    OdbcHandle other(SQL_HANDLE_STMT, m_connection.Get());
    const DriverCanceller cancelStatement(m_connection, m_statement);
    const DriverCanceller cancelOther(m_connection, other);
    // Both cursors are open before the first cancel, so a cancel that reached beyond its own
    // statement would disturb the other.
    Execute(m_statement, orders);
    Execute(other, shippers);
    EXPECT_EQ(cancelStatement.Cancel(), SQL_SUCCESS);
    std::vector<TextRow> gotOrders;
    std::vector<TextRow> gotShippers;
    // Takes one order and, while there are some, one shipper per pass, with cancels in between.
    // The orders outnumber the shippers, so the second cursor is also cancelled after its end. An
    // error leaves the test at the assertion, so the loop cannot repeat on it.
    for (SQLRETURN rc = SQLFetch(m_statement.Get()); rc != SQL_NO_DATA;
         rc = SQLFetch(m_statement.Get())) {
        ASSERT_EQ(rc, SQL_SUCCESS) << FirstDiagnostic(m_statement).sqlState;
        gotOrders.push_back({FirstColumnText(m_statement)});
        EXPECT_EQ(cancelStatement.Cancel(), SQL_SUCCESS);
        EXPECT_EQ(cancelOther.Cancel(), SQL_SUCCESS);
        if (SQLFetch(other.Get()) == SQL_SUCCESS) {
            gotShippers.push_back({FirstColumnText(other)});
        }
    }
    EXPECT_EQ(cancelStatement.Cancel(), SQL_SUCCESS);
    EXPECT_EQ(gotOrders, wholeOrders);
    EXPECT_EQ(gotShippers, wholeShippers);
    EXPECT_EQ(QueryTexts(m_connection, shippers), wholeShippers);
}

// A query stopped by SQLCancel is the only one stopped: a cursor open on another statement of
// the connection goes on fetching, and the cancelled statement runs its next query.
TEST_F(FetchTest, CancellingAQueryLeavesTheOtherOpenCursorsWorking) {
    const std::string shippers = "SELECT ShipperID FROM Shippers ORDER BY ShipperID";
    const std::vector<TextRow> wholeShippers = QueryTexts(m_connection, shippers);
    ASSERT_EQ(wholeShippers.size(), 3u);
    OdbcHandle other(SQL_HANDLE_STMT, m_connection.Get());
    Execute(other, shippers);
    // Puts the other cursor in the middle of its rows before the long query is cancelled; the rows
    // fetched afterwards must follow on from this one.
    ASSERT_EQ(SQLFetch(other.Get()), SQL_SUCCESS);
    std::vector<TextRow> gotShippers{{FirstColumnText(other)}};

    const SQLRETURN result = CancelledCrossJoinCount();
    ASSERT_EQ(result, SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "HY008");

    for (SQLRETURN rc = SQLFetch(other.Get()); rc != SQL_NO_DATA; rc = SQLFetch(other.Get())) {
        ASSERT_EQ(rc, SQL_SUCCESS) << FirstDiagnostic(other).sqlState;
        gotShippers.push_back({FirstColumnText(other)});
    }
    EXPECT_EQ(gotShippers, wholeShippers);
    Execute(m_statement, shippers);
    EXPECT_EQ(FetchTexts(m_statement), wholeShippers);
}

// SQLCancel racing the end of a short fetch, many times over: the fetch either ends as it would
// have (its row, SQL_SUCCESS) or is reported cancelled (HY008; with its row handed over or not)
// and its result ends; the fetch after it is never failed by the cancel, and a cursor open on
// another statement is never touched. The cancels go to the driver itself, as the driver manager
// would take one that comes after the call for closing the cursor.
TEST_F(FetchTest, ACancelRacingTheEndOfAFetchNeverFailsALaterOne) {
    const std::string orders = "SELECT OrderID FROM Orders ORDER BY OrderID";
    const std::vector<TextRow> wholeOrders = QueryTexts(m_connection, orders);
    ASSERT_EQ(wholeOrders.size(), 830u);
    OdbcHandle other(SQL_HANDLE_STMT, m_connection.Get());
    Execute(other, orders);
    std::size_t otherNext = 0;
    Execute(m_statement, orders);
    const DriverCanceller cancelStatement(m_connection, m_statement);
    std::size_t next = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Cancels from before the fetch's call to after it: some land in it, some after it.
        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        // The do loop cancels at least once before `started` is set. Waiting for that flag means
        // each round has a cancel before its fetch, when nothing is running and the cancel must
        // have no effect.
        std::thread canceller([&] {
            do {
                cancelStatement.Cancel();
                started = true;
            } while (!stop.load());
        });
        while (!started.load()) {
            std::this_thread::yield();
        }
        const SQLRETURN raced = SQLFetch(m_statement.Get());
        // The diagnostics are read before the column because SQLGetData replaces them. Both are
        // read while cancels still arrive, so those must not disturb the current row either.
        const std::string state = raced == SQL_SUCCESS ? "" : FirstDiagnostic(m_statement).sqlState;
        const std::string row = SQL_SUCCEEDED(raced) ? FirstColumnText(m_statement) : "";
        // Lets the canceller go on for 0 to 7 yields after the fetch, so that the last cancel
        // falls at different distances from its end.
        for (int wait = 0; wait < round % 8; ++wait) {
            std::this_thread::yield();
        }
        stop = true;
        // Must come before the assertions below: a failing ASSERT returns from the test, and
        // destroying a thread that has not been joined ends the program. It also means that no
        // cancel can still be sent when the later fetch runs.
        canceller.join();

        ASSERT_LT(next, wholeOrders.size());
        if (raced == SQL_SUCCESS) {
            EXPECT_EQ(row, *wholeOrders[next][0]);
            ++next;
            // No canceller is running now, so a failure here would mean that a cancel which came
            // too late for the raced fetch had been kept and applied to this one.
            const SQLRETURN later = SQLFetch(m_statement.Get());
            ASSERT_EQ(later, SQL_SUCCESS) << FirstDiagnostic(m_statement).sqlState;
            EXPECT_EQ(FirstColumnText(m_statement), *wholeOrders[next][0]);
            ++next;
        } else {
            ASSERT_TRUE(raced == SQL_SUCCESS_WITH_INFO || raced == SQL_ERROR) << raced;
            EXPECT_EQ(state, "HY008");
            // With a warning the row was handed over together with the cancellation, so it must be
            // the right one; with an error there is no row to compare.
            if (raced == SQL_SUCCESS_WITH_INFO) {
                EXPECT_EQ(row, *wholeOrders[next][0]);
            }
            // The cancelled result ends there; the statement runs its query again.
            EXPECT_EQ(SQLFetch(m_statement.Get()), SQL_NO_DATA);
            ASSERT_TRUE(SQL_SUCCEEDED(SQLCloseCursor(m_statement.Get())));
            Execute(m_statement, orders);
            next = 0;
        }
        ASSERT_EQ(SQLFetch(other.Get()), SQL_SUCCESS) << FirstDiagnostic(other).sqlState;
        EXPECT_EQ(FirstColumnText(other), *wholeOrders[otherNext][0]);
        // Returns to 0 after the last order, when the query is run again to match.
        otherNext = (otherNext + 1) % wholeOrders.size();
        if (otherNext == 0) {
            ASSERT_TRUE(SQL_SUCCEEDED(SQLCloseCursor(other.Get())));
            Execute(other, orders);
        }
        // A round can take two rows, the raced one and the later one. With 830 orders, `next` at
        // 828 still leaves enough, while at 830 the query starts again.
        if (next + 2 > wholeOrders.size()) {
            ASSERT_TRUE(SQL_SUCCEEDED(SQLCloseCursor(m_statement.Get())));
            Execute(m_statement, orders);
            next = 0;
        }
    }
}

// Each kind of value bound to a ? marker finds what the same value written into the statement
// finds: numbers, Yes/No, texts (narrow and wide, compared as Access compares them), dates and
// NULL; two markers are bound by their numbers.
TEST_F(FetchTest, ParametersFindWhatTheirValuesWrittenInTheStatementFind) {
    // Holds the raw bytes of one value with the types it is bound as. `length` is a member because
    // the driver is given its address.
    struct Parameter {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        std::vector<char> bytes;
        SQLLEN length;  // SQL_NULL_DATA for NULL
    };
    // Copies the object's bytes as they lie in memory, which suits the plain numbers and ODBC
    // structs used here.
    auto of = [](SQLSMALLINT cType, SQLSMALLINT sqlType, const auto& value) {
        std::vector<char> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return Parameter{cType, sqlType, bytes, static_cast<SQLLEN>(sizeof value)};
    };
    // The bytes have no terminator; the driver has to go by the length.
    auto text = [](const std::string& value) {
        return Parameter{SQL_C_CHAR, SQL_VARCHAR, std::vector<char>(value.begin(), value.end()),
                         static_cast<SQLLEN>(value.size())};
    };
    const std::u16string wide = u"*Bolívar*";
    const Parameter wideText{
        SQL_C_WCHAR, SQL_WVARCHAR,
        std::vector<char>(reinterpret_cast<const char*>(wide.data()),
                          reinterpret_cast<const char*>(wide.data() + wide.size())),
        static_cast<SQLLEN>(wide.size() * sizeof(char16_t))};
    const struct Case {
        const char* withMarkers;
        const char* written;
        std::vector<Parameter> parameters;
    } cases[] = {
        {"SELECT CustomerID, Freight FROM Orders WHERE OrderID = ?",
         "SELECT CustomerID, Freight FROM Orders WHERE OrderID = 10248",
         {of(SQL_C_SLONG, SQL_INTEGER, SQLINTEGER{10248})}},
        {"SELECT Count(*) FROM Orders WHERE CustomerID = ?",
         "SELECT Count(*) FROM Orders WHERE CustomerID = 'vinet'",
         {text("vinet")}},
        {"SELECT Count(*) FROM Orders WHERE ShipAddress LIKE ?",
         "SELECT Count(*) FROM Orders WHERE ShipAddress LIKE '*Bolívar*'",
         {wideText}},
        {"SELECT Count(*) FROM Orders WHERE OrderDate >= ? AND OrderDate < ?",
         "SELECT Count(*) FROM Orders WHERE OrderDate >= #1995-01-01# AND OrderDate < "
         "#1995-02-01 00:00:00#",
         {of(SQL_C_TYPE_DATE, SQL_TYPE_DATE, SQL_DATE_STRUCT{1995, 1, 1}),
          of(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
             SQL_TIMESTAMP_STRUCT{1995, 2, 1, 0, 0, 0, 0})}},
        {"SELECT Count(*) FROM Products WHERE Discontinued = ?",
         "SELECT Count(*) FROM Products WHERE Discontinued = True",
         {of(SQL_C_BIT, SQL_BIT, static_cast<unsigned char>(1))}},
        {"SELECT Count(*) FROM Products WHERE UnitPrice > ?",
         "SELECT Count(*) FROM Products WHERE UnitPrice > 50.5",
         {of(SQL_C_DOUBLE, SQL_DOUBLE, 50.5)}},
        // A text given for a number compares as the number.
        {"SELECT Count(*) FROM Products WHERE ? > 9",
         "SELECT Count(*) FROM Products WHERE 5 > 9",
         {Parameter{SQL_C_CHAR, SQL_NUMERIC, {'5'}, 1}}},
        {"SELECT Count(*) FROM Orders WHERE ShipRegion = ?",
         "SELECT Count(*) FROM Orders WHERE ShipRegion = NULL",
         {Parameter{SQL_C_CHAR, SQL_VARCHAR, {}, SQL_NULL_DATA}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withMarkers);
        const std::vector<TextRow> expected = QueryTexts(m_connection, c.written);
        // Two empty results would compare equal and prove nothing, so the written form has to give
        // at least one row.
        ASSERT_FALSE(expected.empty());
        SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
        // Drops the bindings of the previous case. Their buffers are gone by now, and a leftover
        // one could hide a marker that was not bound this time.
        SQLFreeStmt(m_statement.Get(), SQL_RESET_PARAMS);
        std::vector<char> sql(c.withMarkers, c.withMarkers + std::strlen(c.withMarkers) + 1);
        ASSERT_EQ(SQLPrepare(m_statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS),
                  SQL_SUCCESS);
        SQLSMALLINT markers = 0;
        ASSERT_EQ(SQLNumParams(m_statement.Get(), &markers), SQL_SUCCESS);
        EXPECT_EQ(markers, static_cast<SQLSMALLINT>(c.parameters.size()));
        // SQLBindParameter stores addresses, and the values are read when the statement executes.
        // This copy must therefore stay in place, without resizing, until SQLExecute; it is also
        // the modifiable one that the call's pointer types need.
        std::vector<Parameter> bound = c.parameters;
        for (std::size_t i = 0; i < bound.size(); ++i) {
            Parameter& p = bound[i];
            ASSERT_EQ(SQLBindParameter(m_statement.Get(), static_cast<SQLUSMALLINT>(i + 1),
                                       SQL_PARAM_INPUT, p.cType, p.sqlType, 0, 0,
                                       p.bytes.empty() ? nullptr : p.bytes.data(),
                                       static_cast<SQLLEN>(p.bytes.size()), &p.length),
                      SQL_SUCCESS)
                << FirstDiagnostic(m_statement).message;
        }
        ASSERT_EQ(SQLExecute(m_statement.Get()), SQL_SUCCESS)
            << FirstDiagnostic(m_statement).message;
        EXPECT_EQ(FetchTexts(m_statement), expected);
    }

    // A marker left unbound, and a parameter the query would have to write to.
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    // The last case's buffers have gone out of scope, so their addresses must be dropped before
    // this statement executes again.
    SQLFreeStmt(m_statement.Get(), SQL_RESET_PARAMS);
    SQLCHAR twoMarkers[] = "SELECT OrderID FROM Orders WHERE OrderID = ? OR OrderID = ?";
    ASSERT_EQ(SQLPrepare(m_statement.Get(), twoMarkers, SQL_NTS), SQL_SUCCESS);
    SQLINTEGER first = 10248;
    SQLLEN firstLength = sizeof first;
    ASSERT_EQ(SQLBindParameter(m_statement.Get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                               0, &first, 0, &firstLength),
              SQL_SUCCESS);
    // Two markers but one binding: the driver must refuse to run, not take a value for the second
    // marker.
    EXPECT_EQ(SQLExecute(m_statement.Get()), SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "07002");
    EXPECT_EQ(SQLBindParameter(m_statement.Get(), 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                               0, &first, 0, &firstLength),
              SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(m_statement).sqlState, "HY105");
    // Binding the second marker is all that was lacking, so the statement prepared above now runs
    // after both errors. Both markers read the same variable, and the one matching order comes
    // back once.
    ASSERT_EQ(SQLBindParameter(m_statement.Get(), 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                               0, &first, 0, &firstLength),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(m_statement.Get()), SQL_SUCCESS);
    EXPECT_EQ(FetchTexts(m_statement), (std::vector<TextRow>{{"10248"}}));
}

}  // namespace
