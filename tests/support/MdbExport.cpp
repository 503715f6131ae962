#include "tests/support/MdbExport.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Separators that no value of the test data holds.
constexpr char kField = '\x1f';
constexpr char kRow = '\x1e';
constexpr char kNull = '\x1d';

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::vector<std::vector<std::optional<std::string>>> MdbExport(const std::string& file,
                                                               const std::string& table) {
    const std::string command =
        "mdb-export -H -Q -d $'\\x1f' -R $'\\x1e' -0 $'\\x1d' -b hex "
        "-T '%Y-%m-%d %H:%M:%S' " +
        Quote(file) + " " + Quote(table) + " 2>/dev/null";
    const std::string shell = "bash -c " + Quote(command);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(shell.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run mdb-export");
    }
    std::string output;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, got);
    }
    std::vector<std::vector<std::optional<std::string>>> rows;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find(kRow, start);
        if (end == std::string::npos) {
            end = output.size();
        }
        auto& row = rows.emplace_back();
        size_t fieldStart = start;
        while (true) {
            size_t fieldEnd = output.find(kField, fieldStart);
            if (fieldEnd == std::string::npos || fieldEnd > end) {
                fieldEnd = end;
            }
            const std::string value = output.substr(fieldStart, fieldEnd - fieldStart);
            row.push_back(value == std::string(1, kNull) ? std::nullopt
                                                         : std::optional<std::string>(value));
            if (fieldEnd == end) {
                break;
            }
            fieldStart = fieldEnd + 1;
        }
        start = end + 1;
    }
    return rows;
}
