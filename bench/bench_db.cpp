// The database layer against the drivers' own speed, measured in one run:
// - moving forward through a large SQLite result with the dynamic recordset and formatting every
//   field, against a bare SQLFetch + SQLGetData loop over the same statement;
// - the same through the MDB Tools driver on Order Details of nwind.mdb, repeated;
// - the client-side cache's memory at the end of a large result against the bytes of its values;
// - how many records opening that result fetches, and its time against fetching them all.
// --quick runs at small sizes (a smoke run; the timings then mean little).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/CDatabase.h"
#include "db/Odbc.h"
#include "db/OdbcCheck.h"
#include "db/OdbcHandle.h"
#include "results/CGXDynamicRecordset.h"
#include "results/FieldValueText.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work, int repeats) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void PrintRatio(const char* name, double ratio, double limit, const std::string& detail) {
    std::printf("%s: %.2f (at most %.1f)  %s\n", name, ratio, limit, detail.c_str());
}

std::string Times(double ours, double bare) {
    char text[96];
    std::snprintf(text, sizeof text, "[recordset %.3f s, bare loop %.3f s]", ours, bare);
    return text;
}

// Moves through the whole result and formats every field; answers the characters shown, so that
// nothing is optimised away.
std::size_t BrowseAll(CGXDynamicRecordset& set) {
    std::size_t shown = 0;
    CString text;
    while (!set.IsEOF()) {
        for (int i = 0; i < set.GetColumnCount(); ++i) {
            const DynamicColumn& column = set.GetColumns()[i];
            FormatFieldValue(text, &set, column.value, column.kind, TRUE);
            shown += text.size();
        }
        set.Move(1, SQL_FETCH_NEXT);
    }
    return shown;
}

// The bare loop: SQLFetch and SQLGetData of every column in its natural C type.
std::size_t BareLoop(CDatabase& database, const std::string& sql) {
    OdbcHandle statement;
    OdbcCheck(statement.Allocate(SQL_HANDLE_STMT, database.GetConnection()), SQL_HANDLE_DBC,
              database.GetConnection(), {});
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    OdbcCheck(SQLExecDirect(statement.Get(), text.data(), SQL_NTS), SQL_HANDLE_STMT,
              statement.Get(), {});
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement.Get(), &columns);
    std::vector<SQLSMALLINT> types(static_cast<std::size_t>(columns));
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLDescribeCol(statement.Get(), static_cast<SQLUSMALLINT>(c), name, sizeof name,
                       &nameLength, &type, &size, &digits, &nullable);
        switch (type) {
            case SQL_INTEGER:
                types[static_cast<std::size_t>(c - 1)] = SQL_C_SLONG;
                break;
            case SQL_SMALLINT:
                types[static_cast<std::size_t>(c - 1)] = SQL_C_SSHORT;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
                types[static_cast<std::size_t>(c - 1)] = SQL_C_DOUBLE;
                break;
            case SQL_TYPE_TIMESTAMP:
            case SQL_TIMESTAMP:
                types[static_cast<std::size_t>(c - 1)] = SQL_C_TYPE_TIMESTAMP;
                break;
            default:
                types[static_cast<std::size_t>(c - 1)] = SQL_C_CHAR;
        }
    }
    std::vector<char> buffer(64 * 1024);
    std::size_t bytes = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement.Get()))) {
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLLEN length = 0;
            SQLGetData(statement.Get(), static_cast<SQLUSMALLINT>(c),
                       types[static_cast<std::size_t>(c - 1)], buffer.data(),
                       static_cast<SQLLEN>(buffer.size()), &length);
            bytes += length > 0 ? static_cast<std::size_t>(length) : 0;
        }
    }
    return bytes;
}

// The bytes of the values the recordset holds now: each fixed-size value's size, each text's
// and binary's length; nothing for NULL.
std::size_t ValueBytes(const CGXDynamicRecordset& set) {
    std::size_t bytes = 0;
    for (const BoundField& field : set.GetBoundFields()) {
        if (field.isNull) {
            continue;
        }
        switch (field.kind) {
            case kFieldByte:
                bytes += 1;
                break;
            case kFieldDouble:
                bytes += 8;
                break;
            case kFieldTimestamp:
                bytes += sizeof(TIMESTAMP_STRUCT);
                break;
            case kFieldText:
                bytes += static_cast<const CString*>(field.value)->size();
                break;
            case kFieldBinary:
                bytes += static_cast<const CByteArray*>(field.value)->size();
                break;
            case kFieldLongBinary:
                bytes += static_cast<const CLongBinary*>(field.value)->m_dwDataLength;
                break;
            default:
                bytes += 4;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const long rows = quick ? 20000 : 1000000;
    const int accessRepeats = quick ? 2 : 40;
    const int repeats = quick ? 1 : 2;
    try {
        IsolatedOdbc& odbc = IsolatedOdbc::Shared();
        const std::string file = odbc.NewPath(".db");
        const std::string connect = IsolatedOdbc::SqliteConnect(file);
        SqlScript::Run(
            connect,
            {"CREATE TABLE t(id INTEGER PRIMARY KEY, name VARCHAR(20), amount DOUBLE, d TIMESTAMP)",
             "INSERT INTO t SELECT x, printf('name%07d', x), x * 0.25, "
             "datetime('2003-05-01 12:30:00', '+' || (x % 100000) || ' minutes') FROM "
             "(WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                 std::to_string(rows - 1) + ") SELECT x FROM c)"});
        const std::string sql = "SELECT id, name, amount, d FROM t";
        std::printf("bench_db: %ld SQLite rows, Order Details %d times%s\n", rows, accessRepeats,
                    quick ? " (quick)" : "");

        // 1. SQLite, the driver's static cursor.
        {
            CDatabase database;
            database.OpenEx(connect.c_str());
            std::size_t sink = 0;
            const double ours = Seconds(
                [&] {
                    CGXDynamicRecordset set(&database);
                    set.SetSqlText(sql.c_str());
                    set.Open();
                    sink += BrowseAll(set);
                },
                repeats);
            const double bare = Seconds([&] { sink += BareLoop(database, sql); }, repeats);
            PrintRatio("sqlite_browse_vs_bare_fetch", ours / bare, 1.3,
                       Times(ours, bare) + (sink == 0 ? " (nothing read)" : ""));
        }

        // 2. The MDB Tools driver, forward-only, so through the client cache.
        {
            CDatabase database;
            database.OpenEx(IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb")).c_str());
            const std::string orderDetails = "SELECT * FROM [Order Details]";
            std::size_t sink = 0;
            const double ours = Seconds(
                [&] {
                    for (int i = 0; i < accessRepeats; ++i) {
                        CGXDynamicRecordset set(&database);
                        set.SetSqlText(orderDetails.c_str());
                        set.Open();
                        sink += BrowseAll(set);
                    }
                },
                repeats);
            const double bare = Seconds(
                [&] {
                    for (int i = 0; i < accessRepeats; ++i) {
                        sink += BareLoop(database, orderDetails);
                    }
                },
                repeats);
            PrintRatio("access_browse_vs_bare_fetch", ours / bare, 1.3,
                       Times(ours, bare) + (sink == 0 ? " (nothing read)" : ""));
        }

        // 3 and 4. The SQLite driver made to take the cache path, stepping rows as asked.
        {
            CDatabase database;
            database.OpenEx((connect + ";StepAPI=1").c_str(), CDatabase::useCursorLib);
            CGXDynamicRecordset set(&database);
            set.SetSqlText(sql.c_str());
            double openTime = 0;
            openTime = Seconds([&] { set.Open(); }, 1);
            const long fetchedAtOpen = set.GetRecordCount();
            std::size_t valueBytes = 0;
            const double fullTime = Seconds(
                [&] {
                    while (!set.IsEOF()) {
                        valueBytes += ValueBytes(set);
                        set.Move(1, SQL_FETCH_NEXT);
                    }
                },
                1);
            const double cacheBytes = static_cast<double>(set.GetClientCacheBytes());
            char detail[160];
            std::snprintf(detail, sizeof detail, "[cache %.1f MB, values %.1f MB, %ld rows]",
                          cacheBytes / 1e6, static_cast<double>(valueBytes) / 1e6,
                          set.GetRecordCount());
            PrintRatio("cache_memory_vs_value_bytes", cacheBytes / static_cast<double>(valueBytes),
                       1.5, detail);
            std::snprintf(detail, sizeof detail, "[records fetched by Open]");
            std::printf("open_records_fetched: %ld (at most 1)  %s\n", fetchedAtOpen, detail);
            std::snprintf(detail, sizeof detail, "[Open %.6f s, fetching all %.3f s]", openTime,
                          fullTime + openTime);
            PrintRatio("open_time_vs_fetch_all", openTime / (fullTime + openTime), 0.1, detail);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_db: %s\n", error.what());
        return 1;
    }
    return 0;
}
