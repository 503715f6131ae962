#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "driver/DriverError.h"
#include "driver/engine/AccessDatabase.h"
#include "tests/driver/engine/EngineTestFiles.h"

using quillmar::driver::AccessDatabase;
using quillmar::driver::AccessType;
using quillmar::driver::DriverError;
using quillmar::driver::TableInfo;

namespace {

// The text mdb-export (libmdb 1.0) prints for a date value: its own calendar arithmetic, which
// leaves dates before 1899-12-30 or after about 2700 as the zeroed "1900-01-00 00:00:00".
std::string MdbExportDate(double value) {
    static const int kNoLeap[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    static const int kLeap[] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
    std::tm t{};
    if (value >= 0.0 && value <= 1e6) {
        long day = static_cast<long>(value);
        const long time = static_cast<long>((value - static_cast<double>(day)) * 86400.0 + 0.5);
        t.tm_hour = static_cast<int>(time / 3600);
        t.tm_min = static_cast<int>((time / 60) % 60);
        t.tm_sec = static_cast<int>(time % 60);
        day += 693593;
        long year = 1;
        long q = day / 146097;
        year += 400 * q;
        day -= q * 146097;
        q = std::min(day / 36524, 3L);
        year += 100 * q;
        day -= q * 36524;
        q = day / 1461;
        year += 4 * q;
        day -= q * 1461;
        q = std::min(day / 365, 3L);
        year += q;
        day -= q * 365;
        const int* calendar =
            year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? kLeap : kNoLeap;
        for (t.tm_mon = 0; t.tm_mon < 12; t.tm_mon++) {
            if (day < calendar[t.tm_mon + 1]) {
                break;
            }
        }
        t.tm_year = static_cast<int>(year - 1900);
        t.tm_mday = static_cast<int>(day - calendar[t.tm_mon] + 1);
    }
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
    return text;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A value as the engine holds it, written as mdb-export writes that kind, with the check that
// SQLite holds it as the kind says (AccessColumnType.h).
std::optional<std::string> AsMdbExport(sqlite3_stmt* statement, int column,
                                       const quillmar::driver::ColumnType& type,
                                       std::string& storageProblem) {
    const int storage = sqlite3_column_type(statement, column);
    if (storage == SQLITE_NULL) {
        return std::nullopt;
    }
    auto expect = [&](int wanted) {
        if (storage != wanted) {
            storageProblem = "storage class " + std::to_string(storage);
        }
    };
    const double real = sqlite3_column_double(statement, column);
    const sqlite3_int64 integer = sqlite3_column_int64(statement, column);
    switch (type.type) {
        case AccessType::Boolean:
            expect(SQLITE_INTEGER);
            if (integer != 0 && integer != -1) {
                storageProblem = "Yes/No " + std::to_string(integer);
            }
            return integer ? "1" : "0";
        case AccessType::Byte:
        case AccessType::Integer:
        case AccessType::Long:
            expect(SQLITE_INTEGER);
            return std::to_string(integer);
        case AccessType::Currency:
            expect(SQLITE_FLOAT);
            return Format("%.4f", real);
        case AccessType::Single:
            expect(SQLITE_FLOAT);
            return Format("%.8g", static_cast<float>(real));
        case AccessType::Double:
            expect(SQLITE_FLOAT);
            return Format("%.16g", real);
        case AccessType::DateTime:
            expect(SQLITE_FLOAT);
            return MdbExportDate(real);
        case AccessType::Numeric:
            if (storage == SQLITE_FLOAT) {
                char text[512];
                std::snprintf(text, sizeof text, "%.*f", type.scale, real);
                return text;
            }
            expect(SQLITE_TEXT);
            break;
        case AccessType::Binary:
        case AccessType::Ole: {
            expect(SQLITE_BLOB);
            const auto* data =
                static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
            std::string hex;
            for (int b = 0; b < sqlite3_column_bytes(statement, column); ++b) {
                // mdb-export takes a Binary value's length from strlen of its bound copy, so
                // it prints the bytes before the first zero byte only.
                if (type.type == AccessType::Binary && data[b] == 0) {
                    break;
                }
                static const char kDigits[] = "0123456789ABCDEF";
                hex += kDigits[data[b] >> 4];
                hex += kDigits[data[b] & 15];
            }
            // and a value of no bytes as NULL.
            if (hex.empty() && type.type == AccessType::Binary) {
                return std::nullopt;
            }
            return hex;
        }
        case AccessType::Guid: {
            // mdb-export writes a GUID as "{8-4-4-16}" and, in hex mode, the hex of that text.
            expect(SQLITE_TEXT);
            std::string text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            if (text.size() == 38 && text[24] == '-') {
                text.erase(24, 1);
            }
            std::string hex;
            for (unsigned char c : text) {
                static const char kDigits[] = "0123456789ABCDEF";
                hex += kDigits[c >> 4];
                hex += kDigits[c & 15];
            }
            return hex;
        }
        default:
            expect(SQLITE_TEXT);
            break;
    }
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

std::string QuoteName(const std::string& name) {
    return "\"" + name + "\"";
}

class AccessDatabaseTest : public ::testing::Test {
  protected:
    // Opens a copy of a test file; TearDown checks that the copy is byte for byte as it was.
    AccessDatabase& Open(const std::string& name) {
        const std::string path = m_folder.Copy(name);
        struct stat status {};
        ::stat(path.c_str(), &status);
        m_copies.push_back({path, ReadBytes(path), status.st_mtim});
        m_databases.push_back(AccessDatabase::Open(path));
        return *m_databases.back();
    }
    void TearDown() override {
        m_databases.clear();
        for (const auto& copy : m_copies) {
            struct stat status {};
            ASSERT_EQ(::stat(copy.path.c_str(), &status), 0);
            EXPECT_EQ(ReadBytes(copy.path), copy.bytes) << copy.path;
            EXPECT_EQ(status.st_mtim.tv_sec, copy.mtime.tv_sec) << copy.path;
            EXPECT_EQ(status.st_mtim.tv_nsec, copy.mtime.tv_nsec) << copy.path;
        }
    }

    struct Copy {
        std::string path;
        std::string bytes;
        timespec mtime;
    };
    TestFolder m_folder;
    std::vector<Copy> m_copies;
    std::vector<std::unique_ptr<AccessDatabase>> m_databases;
};

TEST_F(AccessDatabaseTest, EveryTableOfEveryFileReadsAsMdbExportPrintsIt) {
    int tablesCompared = 0;
    for (const std::string& file : AccessTestFiles()) {
        AccessDatabase& database = Open(file);
        for (const TableInfo& table : database.Tables()) {
            if (table.isQuery) {
                continue;
            }
            SCOPED_TRACE(file + " " + table.name);
            const auto expected = MdbExportTable(database.Path(), table.name);
            sqlite3_stmt* raw = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(database.Sql(),
                                         ("SELECT * FROM " + QuoteName(table.name)).c_str(), -1,
                                         &raw, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(database.Sql());
            const Statement owned(raw);
            sqlite3_stmt* statement = raw;
            std::size_t row = 0;
            int stepped = SQLITE_ROW;
            while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
                ASSERT_LT(row, expected.size()) << "more rows than mdb-export prints";
                ASSERT_EQ(static_cast<std::size_t>(sqlite3_column_count(statement)),
                          table.columns.size());
                for (std::size_t c = 0; c < table.columns.size(); ++c) {
                    std::string storageProblem;
                    const auto value = AsMdbExport(statement, static_cast<int>(c),
                                                   table.columns[c].type, storageProblem);
                    ASSERT_EQ(value, expected[row][c])
                        << "row " << row << " column " << table.columns[c].name;
                    ASSERT_EQ(storageProblem, "")
                        << "row " << row << " column " << table.columns[c].name;
                }
                ++row;
            }
            EXPECT_EQ(stepped, SQLITE_DONE) << sqlite3_errmsg(database.Sql());
            EXPECT_EQ(row, expected.size());
            ++tablesCompared;
        }
    }
    EXPECT_GT(tablesCompared, 90);
}

std::string PlanOf(sqlite3* db, const std::string& sql) {
    std::string plan;
    for (const Row& row : Query(db, "EXPLAIN QUERY PLAN " + sql)) {
        plan += row.back().value_or("") + "\n";
    }
    return plan;
}

// Bytes this process has read from files so far.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

TEST_F(AccessDatabaseTest, AJoinOnAKeyProbesAnIndexInsteadOfScanningTheTableAgain) {
    AccessDatabase& database = Open("nwind.mdb");
    const std::string join =
        "SELECT o.OrderID, o.CustomerID, d.ProductID, d.Quantity FROM Orders o JOIN \"Order "
        "Details\" d ON o.OrderID = d.OrderID";
    const std::string plan = PlanOf(database.Sql(), join);
    // One side is scanned, the other asked for the rows with a given OrderID (plan 2: an
    // equality on a column).
    EXPECT_NE(plan.find("VIRTUAL TABLE INDEX 0:"), std::string::npos) << plan;
    EXPECT_NE(plan.find("VIRTUAL TABLE INDEX 2"), std::string::npos) << plan;
    const auto rows = Query(database.Sql(), join);
    ASSERT_EQ(rows.size(), 2155u);
    long long quantities = 0;
    for (const Row& row : rows) {
        quantities += std::stoll(*row[3]);
    }
    long long exported = 0;
    for (const Row& row : MdbExportTable(database.Path(), "Order Details")) {
        exported += std::stoll(*row[3]);
    }
    EXPECT_EQ(quantities, exported);
    // Texts match as Access matches them, whatever their case; a number matches a text key
    // that spells it.
    EXPECT_EQ(Query(database.Sql(), "SELECT CompanyName FROM Customers WHERE CustomerID = 'alfki'"),
              (std::vector<Row>{{"Alfreds Futterkiste"}}));
    EXPECT_EQ(Query(database.Sql(), "SELECT ProductName FROM Products WHERE ProductID = '17'"),
              (std::vector<Row>{{"Alice Mutton"}}));
    EXPECT_EQ(Query(database.Sql(), "SELECT count(*) FROM Orders WHERE CustomerID = NULL"),
              (std::vector<Row>{{"0"}}));
}

TEST_F(AccessDatabaseTest, TheRowidIsTheRowsPlaceAndFindsTheRowAgain) {
    AccessDatabase& database = Open("nwind.mdb");
    const auto rows = Query(database.Sql(), "SELECT rowid, ShipperID, CompanyName FROM Shippers");
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& row : rows) {
        EXPECT_EQ(Query(database.Sql(),
                        "SELECT ShipperID, CompanyName FROM Shippers WHERE rowid = " + *row[0]),
                  (std::vector<Row>{{row[1], row[2]}}));
    }
    EXPECT_TRUE(Query(database.Sql(), "SELECT * FROM Shippers WHERE rowid = 1").empty());
}

TEST_F(AccessDatabaseTest, TheFirstRowOfACrossJoinComesWithoutReadingTheTablesThrough) {
    AccessDatabase& database = Open("nwind.mdb");
    auto firstRowCost = [&](const char* sql) {
        sqlite3_stmt* raw = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database.Sql(), sql, -1, &raw, nullptr), SQLITE_OK);
        const Statement statement(raw);
        const long long before = BytesRead();
        EXPECT_EQ(sqlite3_step(raw), SQLITE_ROW);
        return BytesRead() - before;
    };
    const long long singleFirstRow = firstRowCost("SELECT * FROM \"Order Details\"");
    const long long beforeScan = BytesRead();
    Query(database.Sql(), "SELECT count(*) FROM \"Order Details\"");
    const long long oneScan = BytesRead() - beforeScan;

    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(database.Sql(), "SELECT * FROM \"Order Details\" a, \"Order Details\" b",
                           -1, &raw, nullptr),
        SQLITE_OK);
    const Statement statement(raw);
    const long long beforeFirst = BytesRead();
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    const long long firstRow = BytesRead() - beforeFirst;
    EXPECT_EQ(sqlite3_column_int(raw, 0), 10248);
    EXPECT_EQ(sqlite3_column_int(raw, 5), 10248);
    // What one table's first row costs, for each side; the inner side alone, read through, is
    // the table (and a cross join that read it for each outer row would be 2155 times that).
    EXPECT_LE(firstRow, 2 * singleFirstRow + 4 * 4096) << firstRow << " against " << singleFirstRow;
    EXPECT_LT(firstRow, 2 * singleFirstRow + oneScan) << firstRow << " against " << oneScan;
}

// A closed cursor leaves its reader to the next cursor on the table: that one reads no table
// definition again, and starts at the first row whatever the last did.
TEST_F(AccessDatabaseTest, ACursorTakesTheReaderOfAClosedOneAndStartsAtTheFirstRow) {
    AccessDatabase& database = Open("nwind.mdb");
    auto firstRowCost = [&] {
        sqlite3_stmt* raw = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database.Sql(), "SELECT * FROM \"Order Details\"", -1, &raw,
                                     nullptr),
                  SQLITE_OK);
        const Statement statement(raw);
        const long long before = BytesRead();
        EXPECT_EQ(sqlite3_step(raw), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(raw, 0), 10248);
        return BytesRead() - before;
    };
    const long long fresh = firstRowCost();
    EXPECT_LT(firstRowCost(), fresh);

    long long exportedQuantities = 0;
    for (const Row& row : MdbExportTable(database.Path(), "Order Details")) {
        exportedQuantities += std::stoll(*row[3]);
    }
    const std::vector<Row> whole{{"2155", std::to_string(exportedQuantities)}};
    {
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database.Sql(), "SELECT OrderID FROM \"Order Details\"", -1,
                                     &raw, nullptr),
                  SQLITE_OK);
        const Statement statement(raw);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
        }
    }
    const std::string sums = "SELECT count(*), sum(Quantity) FROM \"Order Details\"";
    EXPECT_EQ(Query(database.Sql(), sums), whole);
    EXPECT_EQ(Query(database.Sql(),
                    "SELECT ProductID FROM \"Order Details\" WHERE OrderID = 10248 ORDER BY 1"),
              (std::vector<Row>{{"11"}, {"42"}, {"72"}}));
    EXPECT_EQ(Query(database.Sql(), sums), whole);
    // A cursor closed in the middle of the rows a key names.
    EXPECT_EQ(Query(database.Sql(),
                    "SELECT ProductID FROM \"Order Details\" WHERE OrderID = 10248 LIMIT 1"),
              (std::vector<Row>{{"11"}}));
    EXPECT_EQ(Query(database.Sql(), sums), whole);
    // More cursors at once on one table than the table keeps readers for.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Query(database.Sql(), "SELECT count(*) FROM Shippers a, Shippers b, Shippers c"),
                  (std::vector<Row>{{"27"}}));
        EXPECT_EQ(Query(database.Sql(), "SELECT count(*) FROM Shippers a, Shippers b"),
                  (std::vector<Row>{{"9"}}));
    }
}

TEST_F(AccessDatabaseTest, TablesDescribeColumnsIndexesAndDeclaredTypes) {
    AccessDatabase& database = Open("nwind.mdb");
    const auto& tables = database.Tables();
    auto find = [&](const std::string& name) -> const TableInfo& {
        for (const TableInfo& table : tables) {
            if (table.name == name) {
                return table;
            }
        }
        throw std::runtime_error("no table " + name);
    };
    EXPECT_TRUE(find("MSysObjects").isSystem);
    EXPECT_FALSE(find("Orders").isSystem);
    const TableInfo& products = find("Products");
    ASSERT_EQ(products.columns.size(), 10u);
    EXPECT_EQ(products.columns[0].type.type, AccessType::Long);
    EXPECT_TRUE(products.columns[0].type.autoNumber);
    EXPECT_EQ(products.columns[1].type.type, AccessType::Text);
    EXPECT_EQ(products.columns[1].type.size, 40);
    EXPECT_EQ(products.columns[5].type.type, AccessType::Currency);
    EXPECT_EQ(products.columns[9].type.type, AccessType::Boolean);
    bool primaryKey = false;
    for (const auto& index : products.indexes) {
        if (index.primaryKey) {
            primaryKey = true;
            EXPECT_EQ(index.columns, (std::vector<std::string>{"ProductID"}));
            EXPECT_TRUE(index.unique);
        }
    }
    EXPECT_TRUE(primaryKey);

    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database.Sql(),
                                 "SELECT ProductID, ProductName, UnitsInStock, UnitPrice, "
                                 "Discontinued FROM Products",
                                 -1, &raw, nullptr),
              SQLITE_OK);
    const Statement statement(raw);
    const std::vector<std::string> declared{"INTEGER", "VARCHAR(40)", "SMALLINT", "CURRENCY",
                                            "BIT"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::string(sqlite3_column_decltype(raw, i)), declared[i]);
    }
    const auto& schemaProducts = *database.Schema().Find("PRODUCTS");
    EXPECT_EQ(schemaProducts.name, "Products");
    EXPECT_EQ(database.Schema().Find("umsätze"), database.Schema().Find("UMSÄTZE"));
    ASSERT_NE(database.Schema().Find("UMSÄTZE"), nullptr);
    EXPECT_EQ(database.Schema().Find("UMSÄTZE")->name, "Umsätze");
    EXPECT_EQ(database.Schema().Find("no such table"), nullptr);
}

TEST_F(AccessDatabaseTest, TheTemporaryFolderHoldsTheKeyIndexesAndGoesAtClose) {
    TestFolder temporary;
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", temporary.Path().c_str(), 1);
    auto database = AccessDatabase::Open(m_folder.Copy("nwind.mdb"));
    if (previous) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(temporary.Path())) {
        folders.push_back(entry.path());
    }
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(std::filesystem::status(folders[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    Query(database->Sql(),
          "SELECT count(*) FROM Orders o JOIN \"Order Details\" d ON o.OrderID = d.OrderID");
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "keys.db"));

    // A sort larger than SQLite's cache spills into files of that folder only.
    Query(database->Sql(), "PRAGMA cache_size = 2");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database->Sql(),
                                 "SELECT a.*, b.* FROM \"Order Details\" a, Products b ORDER BY "
                                 "a.UnitPrice * b.UnitPrice, a.OrderID",
                                 -1, &raw, nullptr),
              SQLITE_OK);
    Statement statement(raw);
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    int temporaryFiles = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.rfind(folders[0].string() + "/sqlite-temp-", 0) == 0) {
            ++temporaryFiles;
        }
    }
    EXPECT_GT(temporaryFiles, 0);
    statement.reset();
    database.reset();
    EXPECT_FALSE(std::filesystem::exists(folders[0]));
}

TEST_F(AccessDatabaseTest, AFileThatCannotBeOpenedIsRefusedWithItsPathAndTheReason) {
    const std::string folder = m_folder.Path();
    const std::string good = ReadBytes(std::string(QUILLMAR_TESTDATA_DIR) + "/testV2003.mdb");
    WriteBytes(folder + "/empty.mdb", "");
    WriteBytes(folder + "/zero.mdb", std::string(4096, '\0') + good.substr(4096));
    WriteBytes(folder + "/text.mdb", "this is not an Access database\n");
    WriteBytes(folder + "/cut.mdb", good.substr(0, good.size() - 100));
    std::string noCatalog = good;
    std::fill(noCatalog.begin() + 4096, noCatalog.end(), '\0');
    WriteBytes(folder + "/nocatalog.mdb", noCatalog);
    std::filesystem::create_directory(folder + "/folder.mdb");
    const struct {
        std::string name;
        std::string reason;
    } cases[] = {
        {"missing.mdb", "does not exist"},
        {"folder.mdb", "is a folder"},
        {"empty.mdb", "is empty"},
        {"zero.mdb", "only zero bytes"},
        {"text.mdb", "not an Access database"},
        {"cut.mdb", "ends in the middle of a page"},
        {"nocatalog.mdb", "catalog"},
    };
    for (const auto& c : cases) {
        const std::string path = folder + "/" + c.name;
        try {
            AccessDatabase::Open(path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const DriverError& error) {
            EXPECT_EQ(error.SqlState(), "08001") << c.name;
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST_F(AccessDatabaseTest, AFileCutShortDuringAScanFailsTheNextStepWithTheReason) {
    AccessDatabase& database = Open("nwind.mdb");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database.Sql(), "SELECT OrderID FROM Orders", -1, &raw, nullptr),
              SQLITE_OK);
    const Statement statement(raw);
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    const auto size = std::filesystem::file_size(database.Path());
    ASSERT_EQ(::truncate(database.Path().c_str(), static_cast<off_t>(size / 2)), 0);
    int stepped = SQLITE_ROW;
    int rows = 1;
    while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) {
        ++rows;
    }
    EXPECT_EQ(stepped, SQLITE_ERROR) << rows << " rows";
    EXPECT_NE(std::string(sqlite3_errmsg(database.Sql())).find("changed since it was opened"),
              std::string::npos)
        << sqlite3_errmsg(database.Sql());
    EXPECT_LT(rows, 830);
    // The copy was cut on purpose: put it back for the check that nothing else wrote to it.
    WriteBytes(database.Path(), m_copies.back().bytes);
    m_copies.clear();
}

}  // namespace

// The cursors that one marked step starts share one check of the file, and every step that starts
// a cursor checks again: the subquery looks its customer up by key on every row, with no scan that
// ends (and checks the file at its end) in between.
TEST_F(AccessDatabaseTest, AFileTouchedBeforeAMarkedStepThatStartsACursorFailsThatStep) {
    AccessDatabase& database = Open("nwind.mdb");
    const timespec opened = m_copies.back().mtime;
    for (const int touchedAfterRows : {0, 1, 5}) {
        SCOPED_TRACE(touchedAfterRows);
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database.Sql(),
                                     "SELECT o.OrderID, (SELECT c.CompanyName FROM Customers AS c "
                                     "WHERE c.CustomerID = o.CustomerID) FROM Orders AS o",
                                     -1, &raw, nullptr),
                  SQLITE_OK);
        const Statement statement(raw);
        auto step = [&] {
            const AccessDatabase::StepScope marked(database);
            return sqlite3_step(raw);
        };
        for (int row = 0; row < touchedAfterRows; ++row) {
            ASSERT_EQ(step(), SQLITE_ROW);
        }
        const timespec touched[2] = {opened, {opened.tv_sec + 1, opened.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, database.Path().c_str(), touched, 0), 0);
        EXPECT_EQ(step(), SQLITE_ERROR);
        EXPECT_NE(std::string(sqlite3_errmsg(database.Sql())).find("changed since it was opened"),
                  std::string::npos)
            << sqlite3_errmsg(database.Sql());
        const timespec restored[2] = {opened, opened};
        ASSERT_EQ(::utimensat(AT_FDCWD, database.Path().c_str(), restored, 0), 0);
    }
}
