#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/driver/acceptance/CanonicalText.h"
#include "tests/driver/acceptance/DriverConnection.h"
#include "tests/driver/acceptance/MdbExportCsv.h"
#include "tests/driver/acceptance/RowComparison.h"
#include "tests/support/IsolatedOdbc.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> UserTables(const std::string& file) {
    const std::string command = "mdb-tables -1 '" + file + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> tables;
    char line[1024];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string name = line;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
            name.pop_back();
        }
        if (!name.empty()) {
            tables.push_back(name);
        }
    }
    return tables;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

// A value as mdb-export prints it, in canonical text for the driver's column: numbers by value,
// binary values already in upper-case hex, a GUID as the hex of its text in braces.
std::optional<std::string> CanonicalExport(const std::optional<std::string>& text,
                                           const ResultColumn& column) {
    if (!text) {
        return std::nullopt;
    }
    switch (column.sqlType) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return CanonicalNumber(std::strtod(text->c_str(), nullptr), column);
        case SQL_GUID:
            return CanonicalString(FromHex(*text), column);
        default:
            return *text;
    }
}

// What mdb-export prints for a date it cannot convert (before 1899-12-30, or in the year 9999):
// a day that does not exist.
constexpr const char* kUnprintableDate = "1900-01-00 00:00:00";

bool IsTimestamp(const ResultColumn& column) {
    return column.sqlType == SQL_TYPE_TIMESTAMP || column.sqlType == SQL_TIMESTAMP;
}

// A date the driver answered in canonical text that is a real date: the month and day exist.
bool IsRealDate(const std::optional<std::string>& text) {
    int year = 0;
    int month = 0;
    int day = 0;
    return text && std::sscanf(text->c_str(), "%d-%d-%d", &year, &month, &day) == 3 && month >= 1 &&
           month <= 12 && day >= 1 && day <= 31;
}

std::vector<std::string> AccessFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(QUILLMAR_TESTDATA_DIR)) {
        if (entry.path().extension() == ".mdb") {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every table of every test file read whole through the driver: the values mdb-export prints.
TEST(WholeFilesTest, EveryTableReadsAsMdbExportPrintsIt) {
    const std::vector<std::string> files = AccessFiles();
    ASSERT_GE(files.size(), 10u);
    int tablesRead = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string file = IsolatedOdbc::Shared().CopyAccessFileApart(name);
        std::unique_ptr<DriverConnection> driver;
        try {
            driver = std::make_unique<DriverConnection>(IsolatedOdbc::AccessConnect(file));
        } catch (const OdbcFailure& failure) {
            ADD_FAILURE() << "cannot connect: " << failure.what();
            continue;
        }
        for (const std::string& table : UserTables(file)) {
            SCOPED_TRACE(table);
            ResultTable actual;
            try {
                actual = driver->Query("SELECT * FROM [" + table + "]");
            } catch (const OdbcFailure& failure) {
                ADD_FAILURE() << "the driver refused the table: " << failure.what();
                continue;
            }
            // Both read the file's rows in its own order. Where mdb-export could not print a
            // date, the driver's value stands if it is a real date.
            std::vector<CanonicalRow> expected;
            for (const auto& exported : MdbExportCsv(file, table)) {
                ASSERT_EQ(exported.size(), actual.columns.size());
                const std::size_t r = expected.size();
                CanonicalRow& row = expected.emplace_back();
                for (std::size_t c = 0; c < exported.size(); ++c) {
                    row.push_back(CanonicalExport(exported[c], actual.columns[c]));
                    if (IsTimestamp(actual.columns[c]) && row.back() == kUnprintableDate &&
                        r < actual.rows.size() && IsRealDate(actual.rows[r][c])) {
                        row.back() = actual.rows[r][c];
                    }
                }
            }
            EXPECT_TRUE(SameRows(actual.rows, expected, true));
            ++tablesRead;
        }
    }
    EXPECT_GE(tablesRead, 50);
}

}  // namespace
