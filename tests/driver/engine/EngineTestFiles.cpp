#include "tests/driver/engine/EngineTestFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TestFolder::TestFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/engine-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a test folder");
    }
    m_path = pattern;
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TestFolder::Copy(const std::string& name) const {
    const std::string target = m_path + "/" + name;
    std::filesystem::copy_file(std::string(QUILLMAR_TESTDATA_DIR) + "/" + name, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

std::vector<std::string> AccessTestFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QUILLMAR_TESTDATA_DIR)) {
        if (entry.path().extension() == ".mdb") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<Row> Query(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    std::vector<Row> rows;
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        Row& row = rows.emplace_back();
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                case SQLITE_BLOB: {
                    const auto* data =
                        static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
                    std::string hex;
                    for (int b = 0; b < sqlite3_column_bytes(statement, i); ++b) {
                        static const char kDigits[] = "0123456789ABCDEF";
                        hex += kDigits[data[b] >> 4];
                        hex += kDigits[data[b] & 15];
                    }
                    row.emplace_back(hex);
                    break;
                }
                default:
                    row.emplace_back(
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
                    break;
            }
        }
    }
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    if (stepped != SQLITE_DONE) {
        throw std::runtime_error(message);
    }
    return rows;
}

namespace {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::vector<Row> MdbExportTable(const std::string& file, const std::string& table) {
    static const std::string kField = "\x1f|F|";
    static const std::string kRow = "\x1e|R|";
    static const std::string kNull = "\x1d|N|";
    const std::string command =
        "mdb-export -H -Q -d $'\\x1f|F|' -R $'\\x1e|R|' -0 $'\\x1d|N|' "
        "-b hex -T '%Y-%m-%d %H:%M:%S' " +
        ShellQuote(file) + " " + ShellQuote(table) + " 2>/dev/null";
    FILE* pipe = popen(("bash -c " + ShellQuote(command)).c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("cannot run mdb-export");
    }
    std::string output;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    std::vector<Row> rows;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find(kRow, start);
        end = end == std::string::npos ? output.size() : end;
        Row& row = rows.emplace_back();
        std::size_t fieldStart = start;
        while (true) {
            std::size_t fieldEnd = output.find(kField, fieldStart);
            fieldEnd = fieldEnd == std::string::npos || fieldEnd > end ? end : fieldEnd;
            const std::string value = output.substr(fieldStart, fieldEnd - fieldStart);
            row.push_back(value == kNull ? std::nullopt : std::optional<std::string>(value));
            if (fieldEnd == end) {
                break;
            }
            fieldStart = fieldEnd + kField.size();
        }
        start = end + kRow.size();
    }
    return rows;
}
