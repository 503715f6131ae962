#include "driver/engine/KeyIndexStore.h"

#include <memory>

#include "driver/DriverError.h"
#include "driver/engine/BindValueSink.h"
#include "driver/engine/TableRowReader.h"
#include "driver/functions/AccessFunctions.h"

namespace quillmar::driver {

namespace {

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};

std::string KeyTable(int catalogIndex, int column) {
    return "key_" + std::to_string(catalogIndex) + "_" + std::to_string(column);
}

}  // namespace

KeyIndexStore::KeyIndexStore(const AccessFile& file, std::string databasePath, std::string vfsName)
    : m_file(file), m_path(std::move(databasePath)), m_vfs(std::move(vfsName)) {}

void KeyIndexStore::Fail(const std::string& doing) const {
    throw DriverError("HY000", "Cannot " + doing + " in the temporary index " + m_path + ": " +
                                   (m_db ? sqlite3_errmsg(m_db.get()) : "it cannot be opened"));
}

sqlite3* KeyIndexStore::Database() {
    if (m_db) {
        return m_db.get();
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(m_path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, m_vfs.c_str());
    m_db.reset(db);
    if (opened != SQLITE_OK) {
        Fail("open the database");
    }
    RegisterAccessFunctions(db);
    if (sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=FILE;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail("set up the database");
    }
    return db;
}

void KeyIndexStore::Build(const std::string& table, int catalogIndex, int column, bool textKey) {
    sqlite3* db = Database();
    const std::string create = "CREATE TABLE " + table + "(key" +
                               (textKey ? " COLLATE ACCESSTEXT" : "") +
                               ", position INTEGER NOT NULL)";
    // One transaction, so that an index left half made by an error is not there afterwards.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail("make an index");
    }
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        Fail("make an index");
    }
    sqlite3_stmt* raw = nullptr;
    const std::string insert = "INSERT INTO " + table + " VALUES (?, ?)";
    StatementPtr statement;
    try {
        if (sqlite3_prepare_v2(db, insert.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            Fail("make an index");
        }
        statement.reset(raw);
        TableRowReader reader(m_file, catalogIndex);
        BindValueSink key(raw, 1);
        m_file.CheckUnchanged();
        while (reader.Next()) {
            reader.Value(column, key);
            sqlite3_bind_int64(raw, 2, reader.Position());
            if (sqlite3_step(raw) != SQLITE_DONE) {
                Fail("fill an index");
            }
            sqlite3_reset(raw);
        }
    } catch (...) {
        statement.reset();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    statement.reset();
    const std::string index = "CREATE INDEX " + table + "_key ON " + table + "(key, position)";
    if (sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail("make an index");
    }
}

sqlite3_stmt* KeyIndexStore::Lookup(int catalogIndex, int column, bool textKey) {
    auto found = m_lookups.find({catalogIndex, column});
    if (found != m_lookups.end()) {
        return found->second.get();
    }
    const std::string table = KeyTable(catalogIndex, column);
    Build(table, catalogIndex, column, textKey);
    sqlite3_stmt* raw = nullptr;
    const std::string select = "SELECT position FROM " + table + " WHERE key = ? ORDER BY position";
    if (sqlite3_prepare_v2(Database(), select.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        Fail("read an index");
    }
    return m_lookups.emplace(std::pair{catalogIndex, column}, StatementPtr(raw))
        .first->second.get();
}

std::vector<std::int64_t> KeyIndexStore::Find(int catalogIndex, int column, bool textKey,
                                              sqlite3_value* key) {
    std::vector<std::int64_t> positions;
    if (sqlite3_value_type(key) == SQLITE_NULL) {
        return positions;
    }
    sqlite3_stmt* lookup = Lookup(catalogIndex, column, textKey);
    // The query compares with the column's affinity: a number with a text column as text, a
    // text with a numeric column as the number it spells.
    const std::unique_ptr<sqlite3_value, ValueFree> value(sqlite3_value_dup(key));
    if (textKey) {
        const auto* text = sqlite3_value_text(value.get());
        sqlite3_bind_text(lookup, 1, reinterpret_cast<const char*>(text),
                          sqlite3_value_bytes(value.get()), SQLITE_TRANSIENT);
    } else {
        sqlite3_value_numeric_type(value.get());
        sqlite3_bind_value(lookup, 1, value.get());
    }
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(lookup)) == SQLITE_ROW) {
        positions.push_back(sqlite3_column_int64(lookup, 0));
    }
    sqlite3_reset(lookup);
    sqlite3_clear_bindings(lookup);
    if (stepped != SQLITE_DONE) {
        Fail("read an index");
    }
    return positions;
}

}  // namespace quillmar::driver
