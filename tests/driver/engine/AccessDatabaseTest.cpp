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

}  // namespace
