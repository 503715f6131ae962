#include "tests/driver/acceptance/AccessCopyInSqlite.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/driver/acceptance/CanonicalText.h"
#include "tests/driver/acceptance/MdbExportCsv.h"

namespace {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The standard output of a command of the MDB Tools, its arguments quoted for the shell.
std::string CommandOutput(const std::vector<std::string>& arguments) {
    std::string command;
    for (const std::string& argument : arguments) {
        command += ShellQuote(argument) + " ";
    }
    command += "2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run " + arguments.front());
    }
    std::string output;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, got);
    }
    return output;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The Access type of each column of the table, in order, as mdb-schema's own dialect names it
// ("Long Integer", "Single", "Text (40)", ...).
std::vector<std::string> AccessColumnTypes(const std::string& file, const std::string& table) {
    std::vector<std::string> types;
    for (const std::string& line : Lines(
             CommandOutput({"mdb-schema", "--no-indexes", "--no-relations", "-T", table, file}))) {
        if (line.rfind("\t[", 0) != 0) {
            continue;
        }
        const std::size_t close = line.find(']');
        const std::size_t start = line.find_first_not_of('\t', close + 1);
        types.push_back(start == std::string::npos ? "" : line.substr(start));
    }
    return types;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error("SQLite: " + std::string(sqlite3_errmsg(db)) + " in " + sql);
    }
    return Statement(statement);
}

}  // namespace

void AccessCopyInSqlite::Close::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

AccessCopyInSqlite::AccessCopyInSqlite(const std::string& accessFile, const std::string& sqlitePath,
                                       std::vector<std::string> tables) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(sqlitePath.c_str(), &db);
    m_db.reset(db);
    if (opened != SQLITE_OK) {
        throw std::runtime_error("cannot open the SQLite copy " + sqlitePath);
    }
    if (tables.empty()) {
        tables = Lines(CommandOutput({"mdb-tables", "-1", accessFile}));
    }
    Execute("BEGIN");
    for (const std::string& table : tables) {
        CopyTable(accessFile, table);
    }
    Execute("COMMIT");
}

AccessCopyInSqlite::~AccessCopyInSqlite() = default;

void AccessCopyInSqlite::Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQLite: " + message + " in " + sql);
    }
}

void AccessCopyInSqlite::CopyTable(const std::string& accessFile, const std::string& table) {
    Execute(CommandOutput(
        {"mdb-schema", "--no-indexes", "--no-relations", "-T", table, accessFile, "sqlite"}));
    std::vector<std::string> affinities;
    {
        const Statement info = Prepare(m_db.get(), "PRAGMA table_info(" + QuotedName(table) + ")");
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            affinities.emplace_back(
                reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)));
        }
    }
    if (affinities.empty()) {
        return;  // a table without columns holds no rows
    }
    const std::vector<std::string> accessTypes = AccessColumnTypes(accessFile, table);
    std::string insert = "INSERT INTO " + QuotedName(table) + " VALUES (?";
    for (std::size_t c = 1; c < affinities.size(); ++c) {
        insert += ",?";
    }
    const Statement statement = Prepare(m_db.get(), insert + ")");
    for (const auto& row : MdbExportCsv(accessFile, table)) {
        if (row.size() != affinities.size()) {
            throw std::runtime_error("mdb-export gave a row of " + std::to_string(row.size()) +
                                     " values for the " + std::to_string(affinities.size()) +
                                     " columns of " + table);
        }
        sqlite3_reset(statement.get());
        for (std::size_t c = 0; c < row.size(); ++c) {
            const int place = static_cast<int>(c + 1);
            if (!row[c]) {
                sqlite3_bind_null(statement.get(), place);
                continue;
            }
            const std::string& text = *row[c];
            const std::string& affinity = affinities[c];
            const bool single = c < accessTypes.size() && accessTypes[c].rfind("Single", 0) == 0;
            if (affinity == "INTEGER") {
                sqlite3_bind_int64(statement.get(), place, std::strtoll(text.c_str(), nullptr, 10));
            } else if (single) {
                sqlite3_bind_double(statement.get(), place,
                                    static_cast<double>(std::strtof(text.c_str(), nullptr)));
            } else if (affinity == "REAL") {
                sqlite3_bind_double(statement.get(), place, std::strtod(text.c_str(), nullptr));
            } else if (affinity == "BLOB") {
                const std::string bytes = FromHex(text);
                sqlite3_bind_blob(statement.get(), place, bytes.data(),
                                  static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_text(statement.get(), place, text.data(),
                                  static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(statement.get()) != SQLITE_DONE) {
            throw std::runtime_error("SQLite: " + std::string(sqlite3_errmsg(m_db.get())) +
                                     " copying " + table);
        }
    }
}

std::vector<CanonicalRow> AccessCopyInSqlite::Query(
    const std::string& sql, const std::vector<ResultColumn>& columns) const {
    const Statement statement = Prepare(m_db.get(), sql);
    const int count = sqlite3_column_count(statement.get());
    if (static_cast<std::size_t>(count) != columns.size()) {
        throw std::runtime_error("the expected query answers " + std::to_string(count) +
                                 " columns, the driver " + std::to_string(columns.size()));
    }
    std::vector<CanonicalRow> rows;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        CanonicalRow& row = rows.emplace_back();
        for (int c = 0; c < count; ++c) {
            const ResultColumn& column = columns[static_cast<std::size_t>(c)];
            switch (sqlite3_column_type(statement.get(), c)) {
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    row.emplace_back(
                        CanonicalNumber(sqlite3_column_double(statement.get(), c), column));
                    break;
                case SQLITE_BLOB: {
                    const auto* bytes =
                        static_cast<const char*>(sqlite3_column_blob(statement.get(), c));
                    row.emplace_back(CanonicalBinary(std::string(
                        bytes,
                        static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), c)))));
                    break;
                }
                default:
                    row.emplace_back(CanonicalString(
                        reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c)),
                        column));
            }
        }
    }
    if (rc != SQLITE_DONE) {
        throw std::runtime_error("SQLite: " + std::string(sqlite3_errmsg(m_db.get())) + " in " +
                                 sql);
    }
    return rows;
}
