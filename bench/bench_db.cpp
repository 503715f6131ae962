// The database layer against the drivers' own speed, measured in one run:
// - moving forward through a large SQLite result with the dynamic recordset and formatting every
//   field, against the fastest honest bare loop over the same statement: a block cursor, every
//   column bound with SQLBindCol in its natural C type to a row array of 256 rows;
// - the same through the Access driver on Order Details of nwind.mdb, repeated;
// - the memory a result of 10,000, 100,000 and 1,000,000 rows holds once it has been moved
//   through, against the bytes of its values, and how long opening it takes against moving
//   through all of it: on a connection that takes the client-side cache, with bounds, and for
//   information on the default connection, whose driver's static cursor builds the whole result
//   at execute (no user path takes that cursor: Access results are forward-only).
// The two sides of a ratio run in turn, round after round; the figure is the median ratio.
// --quick runs at small sizes (a smoke run; the timings then mean little).

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BlockFetchLoop.h"
#include "bench/support/FigureBounds.h"
#include "bench/support/FigureLine.h"
#include "bench/support/RoundPairs.h"
#include "db/CDatabase.h"
#include "db/Odbc.h"
#include "results/CGXDynamicRecordset.h"
#include "results/FieldValueText.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the two sides in turn for the rounds, each side first in every other round, and prints
// the median of their ratios, with the smallest and the largest.
void CompareInRounds(const char* name, double limit, int rounds, const std::function<void()>& ours,
                     const std::function<void()>& bare) {
    RoundPairs pairs;
    for (int round = 0; round < rounds; ++round) {
        pairs.Measure(
            round, [&] { return Seconds(ours); }, [&] { return Seconds(bare); });
    }
    PrintRoundPairs(name, pairs, limit, "recordset", "bare loop", "s");
}

// A side that read nothing measured no work: the figure would mean nothing.
void CheckBothRead(const char* name, std::size_t shown, std::size_t read) {
    if (shown == 0 || read == 0) {
        throw std::runtime_error(std::string(name) + ": the " +
                                 (shown == 0 ? "recordset" : "bare loop") + " read nothing");
    }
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

// The bytes of the values the recordset holds now: each fixed-size value's size, each text's
// and binary's length; nothing for NULL.
std::size_t ValueBytes(const CGXDynamicRecordset& set) {
    std::size_t bytes = 0;
    for (const BoundField& field : set.GetBoundFields()) {
        if (field.isNull) {
            continue;
        }
        switch (TraitsOf(field.kind).read) {
            case FieldRead::Text:
                bytes += static_cast<const CString*>(field.value)->size();
                break;
            case FieldRead::Binary:
                bytes += static_cast<const CByteArray*>(field.value)->size();
                break;
            case FieldRead::LongBinary:
                bytes += static_cast<const CLongBinary*>(field.value)->m_dwDataLength;
                break;
            case FieldRead::None:
            case FieldRead::Integer:
            case FieldRead::Fixed:
                bytes += TraitsOf(field.kind).storedBytes;
                break;
        }
    }
    return bytes;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Opens the result on the session, moves through all of it and prints what that took: the
// records Open fetched, Open's share of the time, and the memory held at the end against the
// values' bytes. The session has read the result once before, untimed: the database's page
// cache, which the connection keeps (up to about 2 MB) whatever reads it, is then counted on
// neither side.
void MeasureOpenAndMemory(const char* path, CDatabase& database, const std::string& sql,
                          const char* unboundReason) {
    BlockFetchLoop(database.GetConnection(), sql);
    const std::size_t heapBefore = HeapInUse();
    CGXDynamicRecordset set(&database);
    set.SetSqlText(sql.c_str());
    const double openTime = Seconds([&] { set.Open(); });
    const long fetchedAtOpen = set.GetRecordCount();
    std::size_t valueBytes = 0;
    const double moveTime = Seconds([&] {
        while (!set.IsEOF()) {
            valueBytes += ValueBytes(set);
            set.Move(1, SQL_FETCH_NEXT);
        }
    });
    const std::size_t heapAfter = HeapInUse();
    const double held = heapAfter > heapBefore ? static_cast<double>(heapAfter - heapBefore) : 0;
    const std::string prefix = path;
    char detail[200];
    std::snprintf(detail, sizeof detail,
                  "heap held %.1f MB (recordset cache %.1f MB), values %.1f MB, %ld rows",
                  held / 1e6, static_cast<double>(set.GetClientCacheBytes()) / 1e6,
                  static_cast<double>(valueBytes) / 1e6, set.GetRecordCount());
    if (heapAfter == 0) {
        // A sanitizer's allocator: a ratio of 0 would read as a figure well within its target.
        std::printf(
            "%s_memory_vs_value_bytes: not measured  [this build's allocator does not "
            "report its heap; recordset cache %.1f MB, values %.1f MB]\n",
            path, static_cast<double>(set.GetClientCacheBytes()) / 1e6,
            static_cast<double>(valueBytes) / 1e6);
    } else if (unboundReason != nullptr) {
        PrintFigureForInformation(prefix + "_memory_vs_value_bytes",
                                  held / static_cast<double>(std::max<std::size_t>(valueBytes, 1)),
                                  detail + std::string("; ") + unboundReason);
    } else {
        PrintFigure(prefix + "_memory_vs_value_bytes",
                    held / static_cast<double>(std::max<std::size_t>(valueBytes, 1)), 1.5, detail);
    }
    std::snprintf(detail, sizeof detail, "[records fetched by Open]");
    std::printf("%s_open_records_fetched: %ld (at most 1)  %s%s\n", path, fetchedAtOpen, detail,
                FigureBounds::Mark(prefix + "_open_records_fetched",
                                   static_cast<double>(fetchedAtOpen), 1));
    std::snprintf(detail, sizeof detail, "Open %.6f s, Open and moving through all %.3f s",
                  openTime, moveTime + openTime);
    if (unboundReason != nullptr) {
        PrintFigureForInformation(prefix + "_open_time_vs_fetch_all",
                                  openTime / (moveTime + openTime),
                                  detail + std::string("; ") + unboundReason);
    } else {
        PrintFigure(prefix + "_open_time_vs_fetch_all", openTime / (moveTime + openTime), 0.1,
                    detail);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const long rows = quick ? 20000 : 1000000;
    const int accessRepeats = quick ? 2 : 40;
    // The SQLite driver's time to build a million-row result varies by a third from run to run
    // here: eleven rounds keep the median of the ratios steady.
    const int rounds = quick ? 5 : 11;
    try {
        IsolatedOdbc& odbc = IsolatedOdbc::Shared();
        const std::string file = odbc.NewPath(".db");
        const std::string connect = IsolatedOdbc::SqliteConnect(file);
        // The table of `rows` rows, and its first 10,000 and 100,000 rows as tables of their own
        // for the memory figures.
        std::vector<long> sizes;
        for (long size : {10000L, 100000L}) {
            if (size < rows) {
                sizes.push_back(size);
            }
        }
        sizes.push_back(rows);
        const auto tableOf = [](long size) {
            std::string name = std::to_string(size);
            return name.insert(0, 1, 't');
        };
        std::vector<std::string> script;
        for (long size : sizes) {
            script.push_back("CREATE TABLE " + tableOf(size) +
                             "(id INTEGER PRIMARY KEY, name VARCHAR(20), amount DOUBLE, "
                             "d TIMESTAMP)");
            script.push_back(
                "INSERT INTO " + tableOf(size) +
                " SELECT x, printf('name%07d', x), x * 0.25, "
                "datetime('2003-05-01 12:30:00', '+' || (x % 100000) || ' minutes') FROM "
                "(WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                std::to_string(size - 1) + ") SELECT x FROM c)");
        }
        SqlScript::Run(connect, script);
        const auto sqlOf = [&](long size) {
            return "SELECT id, name, amount, d FROM " + tableOf(size);
        };
        const std::string sql = sqlOf(rows);
        std::printf("bench_db: %ld SQLite rows, Order Details %d times a round, %d rounds%s\n",
                    rows, accessRepeats, rounds, quick ? " (quick)" : "");

        // 1. SQLite, the driver's static cursor.
        {
            CDatabase database;
            database.OpenEx(connect.c_str());
            std::size_t shown = 0;
            std::size_t read = 0;
            CompareInRounds(
                "sqlite_browse_vs_block_fetch", 1.2, rounds,
                [&] {
                    CGXDynamicRecordset set(&database);
                    set.SetSqlText(sql.c_str());
                    set.Open();
                    shown += BrowseAll(set);
                },
                [&] { read += BlockFetchLoop(database.GetConnection(), sql).valueBytes; });
            CheckBothRead("sqlite_browse_vs_block_fetch", shown, read);
        }

        // 2. The Access driver, forward-only, so through the client cache.
        {
            CDatabase database;
            database.OpenEx(IsolatedOdbc::AccessConnect(odbc.CopyAccessFile("nwind.mdb")).c_str());
            const std::string orderDetails = "SELECT * FROM [Order Details]";
            std::size_t shown = 0;
            std::size_t read = 0;
            CompareInRounds(
                "access_browse_vs_block_fetch", 1.3, rounds,
                [&] {
                    for (int i = 0; i < accessRepeats; ++i) {
                        CGXDynamicRecordset set(&database);
                        set.SetSqlText(orderDetails.c_str());
                        set.Open();
                        shown += BrowseAll(set);
                    }
                },
                [&] {
                    for (int i = 0; i < accessRepeats; ++i) {
                        read += BlockFetchLoop(database.GetConnection(), orderDetails).valueBytes;
                    }
                });
            CheckBothRead("access_browse_vs_block_fetch", shown, read);
        }

        // 3. Open and memory on the default connection and cursor, and on a connection whose
        // driver steps rows as asked, so that the recordset keeps them in its cache.
        for (long size : sizes) {
            char rowsName[32];
            std::snprintf(rowsName, sizeof rowsName, size % 1000000 == 0 ? "%ldm" : "%ldk",
                          size % 1000000 == 0 ? size / 1000000 : size / 1000);
            std::string defaultName = "default_";
            defaultName.append(rowsName);
            std::string cacheName = "cache_";
            cacheName.append(rowsName);
            {
                CDatabase database;
                database.OpenEx(connect.c_str());
                MeasureOpenAndMemory(defaultName.c_str(), database, sqlOf(size),
                                     "the SQLite driver's static cursor builds the whole result "
                                     "at execute, before the recordset sees a row");
            }
            {
                CDatabase database;
                database.OpenEx((connect + ";StepAPI=1").c_str(), CDatabase::useCursorLib);
                MeasureOpenAndMemory(cacheName.c_str(), database, sqlOf(size), nullptr);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_db: %s\n", error.what());
        return 1;
    }
    return FigureBounds::ExitCode("bench_db", quick);
}
