#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "db/CDatabase.h"
#include "platform/grid/CGXCheckBoxControl.h"
#include "platform/grid/CGXStylesMap.h"
#include "results/CGXDynamicRecordset.h"
#include "results/CGXODBCGrid.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/MdbExport.h"
#include "tests/support/ScriptedPromptService.h"
#include "tests/support/SqlScript.h"

namespace {

// A SQLite table t(id INTEGER PRIMARY KEY, name TEXT) with ids 1..rows.
std::string SqliteTable(IsolatedOdbc& odbc, int rows) {
    std::string connect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
    SqlScript::Run(
        connect,
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(rows) +
             ") INSERT INTO t SELECT i, 'name ' || i FROM n WHERE i <= " + std::to_string(rows)});
    return connect;
}

// The SQLite driver reads a whole result when the statement runs, unless it steps (StepAPI) and
// the cursor is forward-only: the recordset then keeps the rows it fetched in its own cache, as it
// does for the Access driver.
struct Connection {
    const char* name;
    const char* extra;
    DWORD options;
};
const Connection kConnections[] = {
    {"static cursor", "", 0},
    {"forward-only driver", ";StepAPI=1", CDatabase::useCursorLib},
};

// The date text the grid shows for a "YYYY-MM-DD HH:MM:SS" value: the date alone at midnight,
// else date and time, as the locale writes them.
std::string DateAsShown(const std::string& exported) {
    std::tm parts{};
    std::sscanf(exported.c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon,
                &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec);
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t time = timegm(&parts);
    gmtime_r(&time, &parts);
    char text[128];
    bool midnight = parts.tm_hour == 0 && parts.tm_min == 0 && parts.tm_sec == 0;
    std::size_t length = std::strftime(text, sizeof text, midnight ? "%x" : "%c", &parts);
    return std::string(text, length);
}

class ODBCGridTest : public ::testing::Test {
  protected:
    // Connects, prepares the grid as the results window does and loads the query.
    void Load(const std::string& connect, const char* sql, DWORD options = 0) {
        if (m_database.IsOpen()) {
            m_recordset.Close();
            m_database.Close();
        }
        ASSERT_TRUE(m_database.OpenEx(connect.c_str(), options));
        m_recordset.m_pDatabase = &m_database;
        if (!m_prepared) {
            m_grid.PrepareGrid();
            m_grid.GetBrowseParam()->m_bAllowNewRecords = FALSE;
            m_grid.SetViewSize(600, 400);
            m_prepared = true;
        }
        Run(sql);
    }
    void Run(const char* sql) {
        m_recordset.Close();
        m_recordset.SetSqlText(sql);
        m_grid.m_pRecordset = &m_recordset;
        m_grid.ReloadFromRecordset();
    }
    ROWCOL CurrentRow() {
        ROWCOL row = 0;
        ROWCOL column = 0;
        return m_grid.GetCurrentCell(row, column) ? row : kNoRowCol;
    }
    std::vector<std::string> Headers() {
        std::vector<std::string> headers;
        for (ROWCOL column = 1; column <= m_grid.CurrentColumnCount(); ++column) {
            headers.push_back(m_grid.CellText(0, column));
        }
        return headers;
    }
    CGXStyle StyleOf(ROWCOL row, ROWCOL column) {
        CGXStyle style;
        m_grid.LookupStyle(row, column, style);
        return style;
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    ScopedPrompts m_prompts;
    CDatabase m_database;
    CGXDynamicRecordset m_recordset;
    CGXODBCGrid m_grid;
    bool m_prepared = false;
};

TEST_F(ODBCGridTest, RecordsAreKnownBlockByBlockAsTheCurrentCellMovesDown) {
    const std::string connect = SqliteTable(m_odbc, 1200);
    for (const Connection& connection : kConnections) {
        SCOPED_TRACE(connection.name);
        Load(connect + connection.extra, "SELECT id, name FROM t", connection.options);
        CGXDbParam& param = *m_grid.GetDbParam();
        EXPECT_EQ(m_grid.KnownRecordCount(), CGXBrowserGrid::kUnknownCount);
        EXPECT_EQ(m_grid.CurrentRowCount(), 500u) << "opening reads one block";
        EXPECT_EQ(CurrentRow(), 1u);
        EXPECT_EQ(m_grid.CellText(1, 1), "1");

        // The counts the grid knows while the current cell goes down one row at a time.
        std::vector<ROWCOL> counts = {m_grid.CurrentRowCount()};
        while (m_grid.StepCurrentCell(kMoveDown, 1, TRUE)) {
            if (m_grid.CurrentRowCount() != counts.back()) {
                counts.push_back(m_grid.CurrentRowCount());
                EXPECT_GT(CurrentRow(), 450u) << "fetched long before the view needed it";
                EXPECT_EQ(param.IsRecordCountFinal(), counts.back() == 1200u);
            }
        }
        EXPECT_EQ(counts, (std::vector<ROWCOL>{500, 1000, 1200}));
        EXPECT_EQ(CurrentRow(), 1200u);
        EXPECT_EQ(m_grid.KnownRecordCount(), 1200);
        EXPECT_EQ(m_grid.CellText(1200, 1), "1200");
        EXPECT_EQ(m_grid.CellText(501, 2), "name 501");
        EXPECT_EQ(m_grid.CellText(3, 2), "name 3") << "back to an early record";
        EXPECT_TRUE(m_prompts->messages.empty());
    }
}

TEST_F(ODBCGridTest, ResultsOfEverySizeAroundABlockCountToTheirEnd) {
    struct Case {
        int rows;
        ROWCOL shownAfterOpen;
        BOOL finalAfterOpen;
    };
    const Case cases[] = {{0, 0, TRUE}, {1, 1, TRUE}, {500, 500, TRUE}, {501, 500, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        Load(SqliteTable(m_odbc, c.rows), "SELECT id, name FROM t");
        EXPECT_EQ(Headers(), (std::vector<std::string>{"id", "name"}));
        EXPECT_EQ(m_grid.CurrentRowCount(), c.shownAfterOpen);
        EXPECT_EQ(m_grid.GetDbParam()->IsRecordCountFinal(), c.finalAfterOpen);
        if (c.rows == 0) {
            EXPECT_EQ(CurrentRow(), kNoRowCol) << "no record, no current cell";
            EXPECT_EQ(m_grid.KnownRecordCount(), 0);
            continue;
        }
        ASSERT_TRUE(m_grid.PlaceCurrentCell(1, 2));
        m_grid.StepCurrentCell(kMoveLastCell, 1, TRUE);
        EXPECT_EQ(CurrentRow(), static_cast<ROWCOL>(c.rows));
        EXPECT_EQ(m_grid.KnownRecordCount(), c.rows);
        EXPECT_EQ(m_grid.CellText(static_cast<ROWCOL>(c.rows), 1), std::to_string(c.rows));
    }
}

TEST_F(ODBCGridTest, EveryKindOfNorthwindShowsAsMdbExportPrintsIt) {
    const std::string nwind = m_odbc.CopyAccessFile("nwind.mdb");
    for (const char* table : {"Orders", "Employees", "Products"}) {
        SCOPED_TRACE(table);
        const auto expected = MdbExport(nwind, table);
        Load(IsolatedOdbc::AccessConnect(nwind), (std::string("SELECT * FROM ") + table).c_str());
        ASSERT_TRUE(m_grid.PlaceCurrentCell(1, 1));
        m_grid.StepCurrentCell(kMoveLastRow, 1, TRUE);
        ASSERT_EQ(m_grid.CurrentRowCount(), expected.size());
        const CGXDbParam& param = *m_grid.GetDbParam();
        for (ROWCOL row = 1; row <= m_grid.CurrentRowCount(); ++row) {
            for (ROWCOL column = 1; column <= m_grid.CurrentColumnCount(); ++column) {
                const ColumnInfo& info = param.m_pColumnInfo[column - 1];
                SCOPED_TRACE(info.columnName + " of row " + std::to_string(row));
                const auto& want = expected[row - 1][column - 1];
                const CString shown = m_grid.CellText(row, column);
                const CGXStyle style = StyleOf(row, column);
                if (!want) {
                    EXPECT_EQ(shown, "");
                    continue;
                }
                switch (info.fieldKind) {
                    case FieldKind::Bool:
                        EXPECT_EQ(style.GetControl(), kControlCheckBox3d);
                        EXPECT_EQ(CGXCheckBoxControl::IsChecked(style), *want == "1");
                        EXPECT_EQ(style.GetHorizontalAlignment(), kAlignCenter);
                        break;
                    case FieldKind::Timestamp:
                        EXPECT_EQ(shown, DateAsShown(*want));
                        break;
                    case FieldKind::LongBinary: {
                        // The bytes the file holds are shown as their kind and size.
                        const bool ole = want->rfind("151C", 0) == 0;
                        const std::size_t bytes = want->size() / 2;
                        const std::string size = bytes < 1024
                                                     ? std::to_string(bytes) + " bytes"
                                                     : std::to_string((bytes + 512) / 1024) + " KB";
                        EXPECT_EQ(shown, std::string(ole ? "(OLE object, " : "(binary data, ") +
                                             size + ")");
                        break;
                    }
                    default:
                        EXPECT_EQ(shown, *want);
                }
            }
        }
    }
}

TEST_F(ODBCGridTest, ColumnWidthsFollowTheFieldKindsAndNames) {
    Load(IsolatedOdbc::AccessConnect(m_odbc.CopyAccessFile("nwind.mdb")),
         "SELECT EmployeeID, LastName, BirthDate, Extension, Photo, Notes FROM Employees");
    const int perMille = 1000 / m_grid.StandardCharWidth();
    auto pixels = [perMille](int characters) { return characters * 1000 / perMille; };
    struct Case {
        ROWCOL column;
        int characters;
        WORD maxLength;
    };
    const Case cases[] = {
        {1, 11, 11},       // a long integer
        {2, 20, 20},       // text of size 20
        {3, 24, 0},        // a date: its text as long as the locale writes it
        {4, 9, 4},         // text of size 4 under a longer name
        {5, 255, 0xFFFF},  // an OLE object: as wide as a column may be
        {6, 255, 0xFFFF},  // a memo, which the driver sizes as Access's does: the widest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(m_grid.CellText(0, c.column));
        EXPECT_EQ(m_grid.ColumnWidth(c.column), pixels(c.characters));
        EXPECT_EQ(StyleOf(1, c.column).GetMaxLength(), c.maxLength);
    }
    const CGXDbParam& param = *m_grid.GetDbParam();
    EXPECT_EQ(StyleOf(1, 1).GetBaseStyle(), param.m_wNumericStyle);
    EXPECT_EQ(StyleOf(1, 3).GetBaseStyle(), param.m_wDateStyle);
    EXPECT_EQ(StyleOf(1, 5).GetBaseStyle(), param.m_wBinaryStyle);
    EXPECT_EQ(StyleOf(1, 6).GetBaseStyle(), param.m_wTextStyle);
    EXPECT_EQ(StyleOf(1, 1).GetValueType(), kValueNumber);
    EXPECT_EQ(StyleOf(1, 2).GetValueType(), kValueString);
}

TEST_F(ODBCGridTest, ARecordDeletedThroughTheRecordsetShowsInTheDeletedRowStyle) {
    Load(SqliteTable(m_odbc, 3), "SELECT id, name FROM t");
    ASSERT_TRUE(m_recordset.CanUpdate());
    m_recordset.Move(1, SQL_FETCH_FIRST);
    m_recordset.Move(1, SQL_FETCH_NEXT);
    m_recordset.Delete();
    const CGXDbParam& param = *m_grid.GetDbParam();
    for (ROWCOL row = 1; row <= 3; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const CGXStyle style = StyleOf(row, 2);
        if (row == 2) {
            EXPECT_EQ(style.GetBaseStyle(), param.m_wDeletedRowStyle);
            EXPECT_EQ(style.GetTextColor(), 0xC0C0C0u);
            EXPECT_EQ(style.GetInterior().pattern, 4);
            EXPECT_FALSE(style.GetEnabled());
        } else {
            EXPECT_EQ(style.GetBaseStyle(), param.m_wTextStyle);
            EXPECT_TRUE(style.GetEnabled());
            EXPECT_EQ(m_grid.CellText(row, 2), "name " + std::to_string(row));
        }
    }
}

TEST_F(ODBCGridTest, AFetchThatFailsEndsTheResultThereAndSaysWhyOnce) {
    const std::string connect = SqliteTable(m_odbc, 1200);
    // abs() of the smallest integer fails with "integer overflow" when the row is stepped to.
    Load(connect + ";StepAPI=1",
         "SELECT id, CASE WHEN id = 700 THEN abs(-9223372036854775807 - 1) ELSE id END FROM t",
         CDatabase::useCursorLib);
    EXPECT_EQ(m_grid.CurrentRowCount(), 500u);
    EXPECT_EQ(m_grid.TakeWarningText(), "");
    ASSERT_TRUE(m_grid.PlaceCurrentCell(1, 1));
    m_grid.StepCurrentCell(kMoveLastCell, 1, TRUE);
    EXPECT_TRUE(m_grid.GetDbParam()->IsRecordCountFinal());
    EXPECT_EQ(m_grid.KnownRecordCount(), 699) << "the rows read before the failure";
    EXPECT_EQ(CurrentRow(), 699u);
    EXPECT_EQ(m_grid.CellText(699, 2), "699");
    EXPECT_NE(m_grid.TakeWarningText().find("integer overflow"), std::string::npos);
    m_grid.StepCurrentCell(kMoveLastCell, 1, TRUE);
    m_grid.PlaceCurrentCell(1, 1);
    EXPECT_EQ(m_grid.TakeWarningText(), "") << "said once";
}

TEST_F(ODBCGridTest, AStatementThatFailsKeepsThePreviousColumnsWithNoRecords) {
    const std::string connect = SqliteTable(m_odbc, 3);
    Load(connect, "SELECT id, name FROM t");
    Run("SELECT nope FROM t");
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_NE(m_prompts->messages[0].text.find("no such column: nope"), std::string::npos)
        << m_prompts->messages[0].text;
    EXPECT_EQ(Headers(), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(m_grid.CurrentRowCount(), 0u);
    EXPECT_EQ(CurrentRow(), kNoRowCol);

    // A statement without a result set runs, the grid tells the rows it changed, as
    // information, and the next query loads.
    Run("UPDATE t SET name = 'x'");
    ASSERT_EQ(m_prompts->messages.size(), 2u);
    EXPECT_EQ(m_prompts->messages[1].text, "3 rows changed.");
    EXPECT_EQ(m_prompts->messages[1].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(m_grid.CurrentRowCount(), 0u);
    Run("SELECT name FROM t");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"name"}));
    EXPECT_EQ(m_grid.CellText(1, 1), "x");
    EXPECT_EQ(m_grid.CurrentRowCount(), 3u);
}

TEST_F(ODBCGridTest, AGridSharingPreparedParametersOpensItsRecordsetAndDescribesItsFields) {
    const std::string connect = SqliteTable(m_odbc, 3);
    Load(connect, "SELECT id, name FROM t");
    const std::vector<WORD> styles = m_grid.StylesMap().StyleIds();

    CGXDynamicRecordset other(&m_database);
    other.SetSqlText("SELECT name FROM t");
    CGXODBCGrid second;
    second.SetSharedParam(m_grid.GetParam());
    second.m_pRecordset = &other;
    second.PrepareGrid();
    EXPECT_TRUE(other.IsOpen());
    EXPECT_EQ(second.StylesMap().StyleIds(), styles) << "the base styles are registered once";
    const CGXDbParam& param = *second.GetDbParam();
    ASSERT_EQ(param.m_nColumnInfoCount, 1);
    EXPECT_EQ(param.m_pColumnInfo[0].columnName, "name");
    EXPECT_EQ(param.m_pColumnInfo[0].valueAddress, other.GetColumns()[0].value);

    // A recordset that cannot open: the database's text, and the preparation ends there.
    CGXDynamicRecordset failing(&m_database);
    failing.SetSqlText("SELECT nope FROM t");
    CGXODBCGrid third;
    third.SetSharedParam(m_grid.GetParam());
    third.m_pRecordset = &failing;
    third.PrepareGrid();
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_NE(m_prompts->messages[0].text.find("no such column"), std::string::npos);
    EXPECT_EQ(param.m_nColumnInfoCount, 1) << "the descriptions are left as they were";
}

}  // namespace
