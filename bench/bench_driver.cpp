// The project's Access driver against its peers, measured in one run through the driver manager:
// - Order Details of nwind.mdb fetched whole with the dynamic recordset, every field formatted as
//   the program shows it, against the same through the MDB Tools driver, and against a bare
//   libmdb loop over the same table (its floor: mdb_fetch_row with every column bound);
// - the first row of the 4.6-million-row cross join of Order Details with itself against the
//   first row of Order Details alone, and the memory that reading all of the cross join takes
//   against reading the table once (each read in a child process of its own, peak resident size
//   growth);
// - Orders joined with Order Details on OrderID, all rows, against the same join through the SQLite
//   driver on a SQLite copy of the two tables with the key indexed;
// - the cross join with an ORDER BY completes, and its memory against the single table's.
// The two sides of a ratio run in turn, round after round; the figure is the median ratio. A
// figure over its bound is marked, and the full run then exits non-zero naming it. --quick runs
// one or two rounds at small sizes (a smoke run: its figures never fail it).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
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
#include "results/CGXDynamicRecordset.h"
#include "results/FieldValueText.h"

#include <mdbtools.h>

#include "tests/driver/acceptance/AccessCopyInSqlite.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kOrderDetails = "SELECT * FROM [Order Details]";
constexpr const char* kCrossJoin = "SELECT * FROM [Order Details] AS a, [Order Details] AS b";
constexpr const char* kJoin =
    "SELECT * FROM Orders INNER JOIN [Order Details] ON Orders.OrderID = [Order Details].OrderID";
// A smoke run's cross join: Order Details with thirty of its rows.
constexpr const char* kSmallCrossJoin =
    "SELECT * FROM [Order Details] AS a, [Order Details] AS b WHERE b.OrderID < 10260";

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the two sides in turn for the rounds, each side first in every other round, and prints the
// median of their time ratios, with the smallest and the largest.
void CompareInRounds(const std::string& name, double bound, int rounds, const char* oursLabel,
                     const std::function<void()>& ours, const char* theirsLabel,
                     const std::function<void()>& theirs) {
    RoundPairs pairs;
    for (int round = 0; round < rounds; ++round) {
        pairs.Measure(
            round, [&] { return Seconds(ours); }, [&] { return Seconds(theirs); });
    }
    PrintRoundPairs(name, pairs, bound, oursLabel, theirsLabel, "s");
}

// A side that read nothing measured no work: the figure would mean nothing.
void CheckRead(const std::string& name, std::size_t read) {
    if (read == 0) {
        throw std::runtime_error(name + ": a side read nothing");
    }
}

// Moves through the whole result and formats every field; answers the characters shown, so that
// nothing is optimised away.
std::size_t BrowseAll(CDatabase& database, const char* sql) {
    CGXDynamicRecordset set(&database);
    set.SetSqlText(sql);
    set.Open();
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

// Runs the statement and reads rows (all of them, or only the first) with SQLGetData of every
// column as text; answers the bytes read.
std::size_t FetchRows(CDatabase& database, const char* sql, bool firstOnly) {
    OdbcHandle statement;
    OdbcCheck(statement.Allocate(SQL_HANDLE_STMT, database.GetConnection()), SQL_HANDLE_DBC,
              database.GetConnection(), {});
    std::vector<SQLCHAR> text(sql, sql + std::strlen(sql) + 1);
    OdbcCheck(SQLExecDirect(statement.Get(), text.data(), SQL_NTS), SQL_HANDLE_STMT,
              statement.Get(), {});
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement.Get(), &columns);
    std::size_t bytes = 0;
    char buffer[8192];
    while (SQL_SUCCEEDED(SQLFetch(statement.Get()))) {
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLLEN length = 0;
            SQLRETURN rc = SQL_SUCCESS;
            do {
                rc = SQLGetData(statement.Get(), static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer,
                                sizeof buffer, &length);
                bytes += length > 0 ? static_cast<std::size_t>(length) : 1;
            } while (rc == SQL_SUCCESS_WITH_INFO);
        }
        if (firstOnly) {
            break;
        }
    }
    return bytes;
}

// The floor of reading a table: libmdb's own loop on a file opened once, as the driver's
// connection is: the table's definition read, every column bound, every row fetched.
class LibmdbLoop {
  public:
    explicit LibmdbLoop(const std::string& file)
        : m_mdb(mdb_open(file.c_str(), MDB_NOFLAGS), mdb_close) {
        if (!m_mdb) {
            throw std::runtime_error("libmdb cannot open " + file);
        }
    }

    // Answers the bytes of the values read.
    std::size_t ReadTable(const char* tableName) {
        std::string name = tableName;
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> table(
            mdb_read_table_by_name(m_mdb.get(), name.data(), MDB_TABLE), mdb_free_tabledef);
        if (!table) {
            throw std::runtime_error(std::string("libmdb cannot read the table ") + tableName);
        }
        mdb_read_columns(table.get());
        mdb_rewind_table(table.get());
        const auto columns = static_cast<std::size_t>(table->num_cols);
        m_values.resize(columns, std::vector<char>(MDB_BIND_SIZE));
        m_lengths.assign(columns, 0);
        for (std::size_t c = 0; c < columns; ++c) {
            mdb_bind_column(table.get(), static_cast<int>(c + 1), m_values[c].data(),
                            &m_lengths[c]);
        }
        std::size_t bytes = 0;
        while (mdb_fetch_row(table.get())) {
            for (int length : m_lengths) {
                bytes += static_cast<std::size_t>(std::max(length, 1));
            }
        }
        return bytes;
    }

  private:
    std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> m_mdb;
    std::vector<std::vector<char>> m_values;
    std::vector<int> m_lengths;
};

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

// The child's side of a memory figure: reads the whole result of the statement on the file
// through the driver and prints the growth of its peak resident size over its size at the start.
int ReadAllAndReportMemory(const std::string& file, const char* sql) {
    const long before = StatusKilobytes("VmRSS");
    IsolatedOdbc::Shared();
    std::size_t bytes = 0;
    double seconds = 0;
    {
        CDatabase database;
        database.OpenEx(IsolatedOdbc::AccessConnect(file).c_str());
        seconds = Seconds([&] { bytes = FetchRows(database, sql, false); });
    }
    std::printf("%ld %zu %.3f\n", StatusKilobytes("VmHWM") - before, bytes, seconds);
    return bytes > 0 ? 0 : 1;
}

struct ChildRead {
    double growthKb = 0;
    double seconds = 0;
};

// Runs this program again to read the statement (by its number in kChildStatements) whole, so
// that each read's peak memory is its own.
const char* const kChildStatements[] = {kOrderDetails, kCrossJoin, kSmallCrossJoin,
                                        "SELECT * FROM [Order Details] AS a, [Order Details] AS b "
                                        "ORDER BY b.UnitPrice DESC, a.OrderID, b.OrderID",
                                        "SELECT * FROM [Order Details] AS a, [Order Details] AS b "
                                        "WHERE b.OrderID < 10260 ORDER BY b.UnitPrice DESC, "
                                        "a.OrderID, b.OrderID"};

ChildRead ReadInChild(const std::string& self, const std::string& file, int statement) {
    const std::string command =
        "'" + self + "' --child-read " + std::to_string(statement) + " '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    long growth = 0;
    std::size_t bytes = 0;
    double seconds = 0;
    if (!pipe || std::fscanf(pipe.get(), "%ld %zu %lf", &growth, &bytes, &seconds) != 3 ||
        bytes == 0) {
        throw std::runtime_error(std::string("the child read of \"") + kChildStatements[statement] +
                                 "\" failed");
    }
    return ChildRead{static_cast<double>(growth), seconds};
}

// The memory of reading one statement whole against reading Order Details whole, each in a child
// of its own, round after round.
void CompareMemoryInRounds(const std::string& name, double bound, int rounds,
                           const std::string& self, const std::string& file, int statement) {
    std::vector<double> ratios;
    std::vector<double> oursKb;
    std::vector<double> singleKb;
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        ChildRead ours;
        ChildRead single;
        if (round % 2 == 0) {
            ours = ReadInChild(self, file, statement);
            single = ReadInChild(self, file, 0);
        } else {
            single = ReadInChild(self, file, 0);
            ours = ReadInChild(self, file, statement);
        }
        oursKb.push_back(ours.growthKb / 1024);
        singleKb.push_back(single.growthKb / 1024);
        times.push_back(ours.seconds);
        ratios.push_back(ours.growthKb / std::max(single.growthKb, 1.0));
    }
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "peak growth %.1f MB against %.1f MB for the table; read whole in %.1f s",
                  RoundPairs::Median(oursKb), RoundPairs::Median(singleKb),
                  RoundPairs::Median(times));
    PrintRatios(name, ratios, bound, detail);
}

std::string SelfPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        throw std::runtime_error("cannot find this program's path");
    }
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child-read") == 0) {
        try {
            return ReadAllAndReportMemory(argv[3], kChildStatements[std::atoi(argv[2])]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_driver child: %s\n", error.what());
            return 1;
        }
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 2 : 7;
    const int memoryRounds = quick ? 1 : 5;
    const int tableRepeats = quick ? 2 : 40;
    const int firstRowRepeats = quick ? 5 : 200;
    const int joinRepeats = quick ? 1 : 10;
    try {
        IsolatedOdbc& odbc = IsolatedOdbc::Shared();
        const std::string nwind = odbc.CopyAccessFileApart("nwind.mdb");
        const std::string ours = IsolatedOdbc::AccessConnect(nwind);
        std::printf("bench_driver: Order Details %d times a round, %d rounds%s\n", tableRepeats,
                    rounds, quick ? " (quick)" : "");

        CDatabase driver;
        driver.OpenEx(ours.c_str());

        // 1. Order Details browsed and formatted: against the MDB Tools driver, and against
        // libmdb's own loop.
        {
            CDatabase mdbTools;
            mdbTools.OpenEx(IsolatedOdbc::MdbToolsConnect(nwind).c_str());
            std::size_t shown = 0;
            std::size_t read = 0;
            const auto browseOurs = [&] {
                for (int i = 0; i < tableRepeats; ++i) {
                    shown += BrowseAll(driver, kOrderDetails);
                }
            };
            CompareInRounds("driver_browse_vs_mdbtools_driver", 1.0, rounds, "driver", browseOurs,
                            "MDB Tools driver", [&] {
                                for (int i = 0; i < tableRepeats; ++i) {
                                    read += BrowseAll(mdbTools, kOrderDetails);
                                }
                            });
            CheckRead("driver_browse_vs_mdbtools_driver", std::min(shown, read));
            read = 0;
            LibmdbLoop libmdb(nwind);
            CompareInRounds("driver_browse_vs_libmdb_loop", 1.3, rounds, "driver", browseOurs,
                            "libmdb loop", [&] {
                                for (int i = 0; i < tableRepeats; ++i) {
                                    read += libmdb.ReadTable("Order Details");
                                }
                            });
            CheckRead("driver_browse_vs_libmdb_loop", std::min(shown, read));
        }

        // 2. The first row of the cross join against the first row of the table: each side runs
        // its statement, fetches the first row and reads every value of it as text. Each runs once
        // before the rounds, so that both start with the connection's statement cache and its
        // readers of the table as warm as each other (the browse above has run the table's
        // statement already, never the cross join's).
        {
            FetchRows(driver, kCrossJoin, true);
            FetchRows(driver, kOrderDetails, true);
            std::size_t read = 0;
            CompareInRounds(
                "cross_join_first_row_vs_table_first_row", 1.2, rounds, "cross join",
                [&] {
                    for (int i = 0; i < firstRowRepeats; ++i) {
                        read += FetchRows(driver, kCrossJoin, true);
                    }
                },
                "table",
                [&] {
                    for (int i = 0; i < firstRowRepeats; ++i) {
                        read += FetchRows(driver, kOrderDetails, true);
                    }
                });
            CheckRead("cross_join_first_row_vs_table_first_row", read);
        }

        // 3. Orders joined with Order Details against SQLite's own join on an indexed copy.
        {
            const std::string copyPath = odbc.NewPath(".db");
            {
                AccessCopyInSqlite copy(nwind, copyPath, {"Orders", "Order Details"});
                copy.Execute("CREATE INDEX OrderDetailsByOrder ON [Order Details](OrderID)");
            }
            CDatabase sqlite;
            sqlite.OpenEx(IsolatedOdbc::SqliteConnect(copyPath).c_str());
            std::size_t oursRead = 0;
            std::size_t sqliteRead = 0;
            CompareInRounds(
                "join_vs_sqlite_indexed_copy", 2.0, rounds, "driver",
                [&] {
                    for (int i = 0; i < joinRepeats; ++i) {
                        oursRead += FetchRows(driver, kJoin, false);
                    }
                },
                "SQLite driver",
                [&] {
                    for (int i = 0; i < joinRepeats; ++i) {
                        sqliteRead += FetchRows(sqlite, kJoin, false);
                    }
                });
            CheckRead("join_vs_sqlite_indexed_copy", std::min(oursRead, sqliteRead));
        }
        driver.Close();

        // 4. Memory: the cross join read whole, then ordered, against the table read whole.
        const std::string self = SelfPath();
        CompareMemoryInRounds("cross_join_memory_vs_table", 2.0, memoryRounds, self, nwind,
                              quick ? 2 : 1);
        CompareMemoryInRounds("cross_join_order_by_memory_vs_table", 2.0, memoryRounds, self, nwind,
                              quick ? 4 : 3);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_driver: %s\n", error.what());
        return 1;
    }
    return FigureBounds::ExitCode("bench_driver", quick);
}
