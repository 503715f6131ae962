// Deleting selected rows through the grid against the driver's own speed, measured in one run:
// 1,000 rows spread over a 100,000-row SQLite result are selected by their row headers and
// deleted with the Delete key (the grid deletes them one by one, the last first, in one
// transaction, and reads the records again to show the rows left), timed to the end of the
// grid's repaint, against the fastest bare loop for the same deletes: a prepared
// `DELETE FROM t WHERE id = ?` run for each row's key in one transaction, then the statement run
// again for the rows left (the details give the deletes' own share). The two sides take turns on
// fresh copies of the same database, for at least five rounds; the median of the rounds' ratios is
// printed with the smallest and the largest. --quick runs at small sizes (a smoke run; the timings
// then mean little).

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/FigureBounds.h"
#include "bench/support/FigureLine.h"
#include "bench/support/RoundPairs.h"
#include "db/CDatabase.h"
#include "db/Odbc.h"
#include "db/OdbcCheck.h"
#include "db/OdbcHandle.h"
#include "platform/CException.h"
#include "platform/grid/QtGridPainter.h"
#include "results/CGXDynamicRecordset.h"
#include "results/CGXODBCGrid.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kQuery = "SELECT id, name FROM t";

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    OdbcCheck(rc, type, handle, {});
}

// The rows to delete: `count` rows spread evenly over the result, the first not at its top.
std::vector<ROWCOL> SpreadRows(long records, long count) {
    std::vector<ROWCOL> rows;
    const long step = records / count;
    for (long i = 0; i < count; ++i) {
        rows.push_back(static_cast<ROWCOL>(i * step + step / 2 + 1));
    }
    return rows;
}

// The grid as the results window sets it up, every record reached; answers the seconds that
// selecting the rows on their headers and pressing Delete take, and the rows it shows then.
double GridDelete(const std::string& connect, const std::vector<ROWCOL>& rows, ROWCOL& shown) {
    CDatabase database;
    if (!database.OpenEx(connect.c_str())) {
        throw std::runtime_error("no session");
    }
    CGXDynamicRecordset recordset(&database);
    recordset.SetSqlText(kQuery);
    CGXODBCGrid grid;
    grid.PrepareGrid();
    grid.GetBrowseParam()->m_bAllowNewRecords = FALSE;
    grid.SetViewSize(800, 600);
    grid.m_pRecordset = &recordset;
    grid.ReloadFromRecordset();
    grid.ReachRowsUpTo(kUpToTheEnd, 0);
    if (!grid.RecordsEditable()) {
        throw std::runtime_error("the result cannot be changed");
    }
    MSG del;
    del.message = WM_KEYDOWN;
    del.virtualKey = VK_DELETE;

    const auto start = Clock::now();
    for (ROWCOL row : rows) {
        grid.MousePressed(row, 0, row == rows.front() ? 0 : kKeyControl);
        grid.MouseReleased();
    }
    grid.GridKeyMessage(del);
    QImage image(800, 600, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QtGridPainter gridPainter(painter);
        grid.PaintGrid(gridPainter, RECT{0, 0, 800, 600});
    }
    const double seconds = Since(start);
    grid.ReachRowsUpTo(kUpToTheEnd, 0);
    shown = grid.CurrentRowCount();
    return seconds;
}

// The same deletes by hand: `DELETE FROM t WHERE id = ?` prepared once and run for each row's key
// (the ids count from 1 in row order), the last first, in one transaction; then the statement
// runs again and its first row is fetched, as the grid needs to show the rows left. Answers the
// seconds it takes, and in `deletesOnly` those of the deletes and the commit.
double BareDelete(const std::string& connect, const std::vector<ROWCOL>& rows,
                  double& deletesOnly) {
    CDatabase database;
    if (!database.OpenEx(connect.c_str())) {
        throw std::runtime_error("no session");
    }
    const SQLHDBC connection = database.GetConnection();
    OdbcHandle remove;
    Check(remove.Allocate(SQL_HANDLE_STMT, connection), SQL_HANDLE_DBC, connection);
    std::string deleteText = "DELETE FROM t WHERE id = ?";
    std::vector<SQLCHAR> deleteSql(deleteText.begin(), deleteText.end());
    deleteSql.push_back(0);
    Check(SQLPrepare(remove.Get(), deleteSql.data(), SQL_NTS), SQL_HANDLE_STMT, remove.Get());
    SQLINTEGER key = 0;
    Check(SQLBindParameter(remove.Get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key,
                           0, nullptr),
          SQL_HANDLE_STMT, remove.Get());
    OdbcHandle statement;
    Check(statement.Allocate(SQL_HANDLE_STMT, connection), SQL_HANDLE_DBC, connection);
    const SQLHSTMT hstmt = statement.Get();
    Check(SQLSetStmtAttr(hstmt, SQL_ATTR_CURSOR_TYPE,
                         reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), SQL_IS_UINTEGER),
          SQL_HANDLE_STMT, hstmt);
    std::vector<SQLCHAR> sql(kQuery, kQuery + std::strlen(kQuery) + 1);

    const auto start = Clock::now();
    database.BeginTrans();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        key = static_cast<SQLINTEGER>(*row);
        Check(SQLExecute(remove.Get()), SQL_HANDLE_STMT, remove.Get());
    }
    database.CommitTrans();
    deletesOnly = Since(start);
    Check(SQLExecDirect(hstmt, sql.data(), SQL_NTS), SQL_HANDLE_STMT, hstmt);
    Check(SQLFetchScroll(hstmt, SQL_FETCH_NEXT, 0), SQL_HANDLE_STMT, hstmt);
    return Since(start);
}

long StoredCount(const std::string& connect) {
    return std::stol(*SqlScript::Query(connect, "SELECT count(*) FROM t").at(0).at(0));
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The repaint draws text, which takes the application's fonts.
    QGuiApplication application(argc, argv);
    const long records = quick ? 5000 : 100000;
    const long deleted = quick ? 50 : 1000;
    const int rounds = quick ? 5 : 7;
    try {
        IsolatedOdbc& odbc = IsolatedOdbc::Shared();
        const std::string original = odbc.NewPath(".db");
        SqlScript::Run(
            IsolatedOdbc::SqliteConnect(original),
            {"CREATE TABLE t(id INTEGER PRIMARY KEY, name VARCHAR(20))",
             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                 std::to_string(records) +
                 ") INSERT INTO t SELECT x, printf('name%07d', x) FROM c"});
        const std::vector<ROWCOL> rows = SpreadRows(records, deleted);
        std::printf("bench_editing: %ld of %ld SQLite rows deleted, %d rounds%s\n", deleted,
                    records, rounds, quick ? " (quick)" : "");

        auto freshCopy = [&] {
            const std::string copy = odbc.NewPath(".db");
            std::filesystem::copy_file(original, copy);
            return IsolatedOdbc::SqliteConnect(copy);
        };
        RoundPairs pairs;
        std::vector<double> deleteTimes;
        for (int round = 0; round < rounds; ++round) {
            // Each side on a fresh copy of the database.
            double deletes = 0;
            pairs.Measure(
                round,
                [&] {
                    const std::string connect = freshCopy();
                    ROWCOL shown = 0;
                    const double grid = GridDelete(connect, rows, shown);
                    if (shown != static_cast<ROWCOL>(records - deleted) ||
                        StoredCount(connect) != records - deleted) {
                        throw std::runtime_error("the grid did not delete the rows");
                    }
                    return grid;
                },
                [&] {
                    const std::string connect = freshCopy();
                    const double bare = BareDelete(connect, rows, deletes);
                    if (StoredCount(connect) != records - deleted) {
                        throw std::runtime_error("the bare loop did not delete the rows");
                    }
                    return bare;
                });
            deleteTimes.push_back(deletes);
        }
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "grid to its repaint %.3f s, bare loop %.3f s of which deletes %.3f s",
                      RoundPairs::Median(pairs.Ours()), RoundPairs::Median(pairs.Theirs()),
                      RoundPairs::Median(deleteTimes));
        PrintRatios("delete_selected_rows_vs_prepared_deletes", pairs.Ratios(), 1.5, detail);
    } catch (const std::exception& error) {
        const auto* failure = dynamic_cast<const CException*>(&error);
        std::fprintf(stderr, "bench_editing: %s\n",
                     failure != nullptr ? failure->GetErrorMessage().c_str() : error.what());
        return 1;
    }
    return FigureBounds::ExitCode("bench_editing", quick);
}
