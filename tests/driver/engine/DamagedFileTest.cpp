#include <gtest/gtest.h>
#include <mdbtools.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "driver/DriverError.h"
#include "driver/engine/AccessDatabase.h"
#include "driver/sql/AccessSqlTranslator.h"
#include "tests/driver/engine/EngineTestFiles.h"

using quillmar::driver::AccessDatabase;
using quillmar::driver::DriverError;
using quillmar::driver::TranslateAccessSql;

namespace {

constexpr int kTimeoutSeconds = 60;
constexpr long kMemoryLimitKb = 256 * 1024;  // the sanitizer's own memory included

struct Outcome {
    bool finished = false;
    std::string text;
    long growthKb = 0;  // the child's peak memory beyond what it had from its parent
};

long ResidentKb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child process, so that a hang or a crash fails the test instead of stopping
// it: the child is killed after kTimeoutSeconds.
Outcome RunBounded(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const long start = ResidentKb();
        std::string result;
        try {
            result = "finished: " + work();
        } catch (const std::exception& error) {
            result = std::string("error: ") + error.what();
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        result = std::to_string(usage.ru_maxrss - start) + "\n" + result;
        const ssize_t written = ::write(fds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    Outcome outcome;
    pollfd readable{fds[0], POLLIN, 0};
    std::string text;
    char buffer[4096];
    while (::poll(&readable, 1, kTimeoutSeconds * 1000) > 0) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            outcome.finished = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (!outcome.finished) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.finished = outcome.finished && WIFEXITED(status);
    const std::size_t newline = text.find('\n');
    if (newline != std::string::npos) {
        outcome.growthKb = std::stol(text.substr(0, newline));
        outcome.text = text.substr(newline + 1);
    }
    return outcome;
}

// Opens the file and reads every value of every table.
std::string ReadEverything(const std::string& path) {
    auto database = AccessDatabase::Open(path);
    std::size_t values = 0;
    for (const auto& table : database->Tables()) {
        if (!table.isQuery) {
            for (const Row& row : Query(database->Sql(), "SELECT * FROM \"" + table.name + "\"")) {
                values += row.size();
            }
        }
    }
    return std::to_string(values) + " values";
}

// Makes the page chain of a long OLE value (Categories.Picture of its first row) loop: its last
// piece points back to its first.
void LoopTheChainOfAnOleValue(const std::string& path) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    ASSERT_NE(mdb, nullptr);
    mdb_read_catalog(mdb, MDB_TABLE);
    char name[] = "Categories";
    MdbTableDef* table = mdb_read_table_by_name(mdb, name, MDB_TABLE);
    ASSERT_NE(table, nullptr);
    mdb_read_columns(table);
    mdb_rewind_table(table);
    ASSERT_TRUE(mdb_fetch_row(table));
    const auto* picture = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, 3));
    const unsigned char* header = mdb->pg_buf + picture->cur_value_start;
    guint32 flags = 0;
    std::memcpy(&flags, header, 4);
    ASSERT_EQ(flags & 0xc0000000u, 0u) << "the value is held in one piece";
    guint32 first = 0;
    std::memcpy(&first, header + 4, 4);
    guint32 pageRow = first;
    std::uint64_t lastPieceOffset = 0;
    while (pageRow != 0) {
        void* buffer = nullptr;
        int start = 0;
        size_t length = 0;
        ASSERT_EQ(mdb_find_pg_row(mdb, static_cast<int>(pageRow), &buffer, &start, &length), 0);
        lastPieceOffset = (pageRow >> 8) * static_cast<std::uint64_t>(mdb->fmt->pg_size) +
                          static_cast<std::uint64_t>(start);
        std::memcpy(&pageRow, static_cast<unsigned char*>(buffer) + start, 4);
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    std::string bytes = ReadBytes(path);
    std::memcpy(bytes.data() + lastPieceOffset, &first, 4);
    WriteBytes(path, bytes);
}

TEST(DamagedFileTest, EachDamageEndsInAnErrorWithinBoundsOfTimeAndMemory) {
    TestFolder folder;
    const std::string good = ReadBytes(std::string(QUILLMAR_TESTDATA_DIR) + "/test2V2003.mdb");
    constexpr std::size_t kPage = 4096;
    std::string flipped = good;
    for (std::size_t bit = 0; bit < 64; ++bit) {
        flipped[33 * kPage + 8 + bit * 61 % (kPage - 8)] ^= static_cast<char>(1 << (bit % 8));
    }
    const struct {
        std::string name;
        std::string bytes;
        bool mustFail;
        std::string reason;
    } cases[] = {
        {"cut-at-page.mdb", good.substr(0, 33 * kPage), true, ""},
        {"cut-mid-page.mdb", good.substr(0, 33 * kPage + 1000), true, "middle of a page"},
        {"zero-header.mdb", std::string(kPage, '\0') + good.substr(kPage), true, "zero bytes"},
        {"flipped-bits.mdb", flipped, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/" + c.name;
        WriteBytes(path, c.bytes);
        const Outcome outcome = RunBounded([&] { return ReadEverything(path); });
        ASSERT_TRUE(outcome.finished) << "no answer in " << kTimeoutSeconds << " s";
        EXPECT_LT(outcome.growthKb, kMemoryLimitKb);
        if (c.mustFail) {
            EXPECT_EQ(outcome.text.rfind("error: ", 0), 0u) << outcome.text;
            EXPECT_NE(outcome.text.find(path), std::string::npos) << outcome.text;
            EXPECT_NE(outcome.text.find(c.reason), std::string::npos) << outcome.text;
        }
    }

    const std::string looped = folder.Copy("nwind.mdb");
    LoopTheChainOfAnOleValue(looped);
    const Outcome outcome = RunBounded([&] { return ReadEverything(looped); });
    ASSERT_TRUE(outcome.finished) << "no answer in " << kTimeoutSeconds << " s";
    EXPECT_LT(outcome.growthKb, kMemoryLimitKb);
    EXPECT_NE(outcome.text.find("damaged file: " + looped), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find("loops"), std::string::npos) << outcome.text;
}

// Reads every value of every user table, and the first row of every saved query listed (a
// query whose joins were lost would be a cross join of its tables: its first row is enough).
std::string ReadTablesAndQueries(const std::string& path) {
    auto database = AccessDatabase::Open(path);
    std::size_t values = 0;
    for (const auto& table : database->Tables()) {
        if (!table.isQuery && !table.isSystem) {
            for (const Row& row : Query(database->Sql(), "SELECT * FROM \"" + table.name + "\"")) {
                values += row.size();
            }
        }
    }
    std::size_t queries = 0;
    for (const auto& table : database->Tables()) {
        if (!table.isQuery) {
            continue;
        }
        ++queries;
        try {
            const auto translated =
                TranslateAccessSql("SELECT * FROM [" + table.name + "]", database->Schema());
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(database->Sql(), translated.sql.c_str(), -1, &statement, nullptr);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        } catch (const DriverError&) {
            // A query may fail when it runs; the file must not.
        }
    }
    return std::to_string(values) + " values, " + std::to_string(queries) + " queries";
}

// The page of MSysQueries' definition in an undamaged file.
std::uint32_t DefinitionPageOfSavedQueries(const std::string& path) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) {
        return 0;
    }
    mdb_read_catalog(mdb, MDB_TABLE);
    std::uint32_t page = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (std::strcmp(entry->object_name, "MSysQueries") == 0) {
            page = static_cast<std::uint32_t>(entry->table_pg);
        }
    }
    mdb_close(mdb);
    return page;
}

TEST(DamagedFileTest, DamagedQueryDefinitionsLeaveTheTablesReadable) {
    TestFolder folder;
    const std::string goodPath = folder.Copy("nwind.mdb");
    const std::string good = ReadBytes(goodPath);
    constexpr std::size_t kPage = 2048;
    const std::uint32_t definitionPage = DefinitionPageOfSavedQueries(goodPath);
    ASSERT_GT(definitionPage, 0u);

    std::string renamed = good;
    for (std::size_t at = renamed.find("MSysQueries"); at != std::string::npos;
         at = renamed.find("MSysQueries", at)) {
        renamed[at + 10] = 'Z';
    }
    std::string noDefinition = good;
    std::fill_n(noDefinition.begin() + static_cast<std::ptrdiff_t>(definitionPage * kPage), kPage,
                '\0');
    // Bits flipped all over the rows of each of the table's data pages, or a few in one.
    std::string flippedRows = good;
    std::string fewFlipped = good;
    std::size_t dataPages = 0;
    for (std::size_t page = 1; page < good.size() / kPage; ++page) {
        const char* start = good.data() + page * kPage;
        std::uint32_t owner = 0;
        std::memcpy(&owner, start + 4, 4);
        if (start[0] == 1 && owner == definitionPage) {
            ++dataPages;
            for (std::size_t bit = 0; dataPages == 1 && bit < 8; ++bit) {
                fewFlipped[page * kPage + 600 + bit * 131] ^= static_cast<char>(1 << bit);
            }
            for (std::size_t bit = 0; bit < 256; ++bit) {
                flippedRows[page * kPage + 256 + bit * 67 % (kPage - 256)] ^=
                    static_cast<char>(1 << (bit % 8));
            }
        }
    }
    ASSERT_GT(dataPages, 0u);

    const Outcome undamaged = RunBounded([&] { return ReadTablesAndQueries(goodPath); });
    ASSERT_TRUE(undamaged.finished);
    ASSERT_EQ(undamaged.text.rfind("finished: ", 0), 0u) << undamaged.text;
    const std::string tableValues = undamaged.text.substr(0, undamaged.text.find(','));
    EXPECT_NE(undamaged.text.find(", 17 queries"), std::string::npos) << undamaged.text;
    const struct {
        std::string name;
        const std::string& bytes;
        bool queriesLost;
    } cases[] = {
        {"no-saved-queries-table.mdb", renamed, true},
        {"saved-queries-definition-zeroed.mdb", noDefinition, true},
        {"saved-queries-rows-flipped.mdb", flippedRows, false},
        {"saved-queries-rows-few-flipped.mdb", fewFlipped, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/" + c.name;
        WriteBytes(path, c.bytes);
        const Outcome outcome = RunBounded([&] { return ReadTablesAndQueries(path); });
        ASSERT_TRUE(outcome.finished) << "no answer in " << kTimeoutSeconds << " s";
        EXPECT_LT(outcome.growthKb, kMemoryLimitKb);
        // Every table as in the undamaged file.
        EXPECT_EQ(outcome.text.rfind(tableValues + ", ", 0), 0u) << outcome.text;
        if (c.queriesLost) {
            EXPECT_NE(outcome.text.find(", 0 queries"), std::string::npos) << outcome.text;
        }
    }
}

}  // namespace
