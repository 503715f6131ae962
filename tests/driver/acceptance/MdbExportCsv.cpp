#include "tests/driver/acceptance/MdbExportCsv.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::vector<std::vector<std::optional<std::string>>> MdbExportCsv(const std::string& file,
                                                                  const std::string& table) {
    const std::string command = "mdb-export -H -b hex -T '%Y-%m-%d %H:%M:%S' " + ShellQuote(file) +
                                " " + ShellQuote(table) + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run mdb-export");
    }
    std::string output;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, got);
    }
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::size_t at = 0;
    while (at < output.size()) {
        auto& row = rows.emplace_back();
        while (true) {
            std::optional<std::string> value;
            if (output[at] == '"') {
                std::string text;
                for (++at; at < output.size(); ++at) {
                    if (output[at] == '"') {
                        if (at + 1 < output.size() && output[at + 1] == '"') {
                            text += '"';
                            ++at;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    text += output[at];
                }
                value = std::move(text);
            } else {
                const std::size_t end = output.find_first_of(",\n", at);
                const std::size_t stop = end == std::string::npos ? output.size() : end;
                if (stop > at) {
                    value = output.substr(at, stop - at);
                }
                at = stop;
            }
            row.push_back(std::move(value));
            if (at >= output.size() || output[at] == '\n') {
                ++at;
                break;
            }
            ++at;  // the comma
        }
    }
    return rows;
}
