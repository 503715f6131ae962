#include "driver/engine/DatabaseSchema.h"

#include <glib.h>

#include <cctype>
#include <set>

#include "driver/DriverError.h"
#include "driver/sql/AccessSqlTranslator.h"

namespace quillmar::driver {

namespace {

struct GFreeString {
    gchar* text;
    ~GFreeString() { g_free(text); }
};

std::string QuoteName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// Marks a query as being translated for as long as it is.
class TranslationGuard {
  public:
    TranslationGuard(std::vector<bool>& translating, std::size_t index)
        : m_translating(translating), m_index(index) {
        m_translating[m_index] = true;
    }
    ~TranslationGuard() { m_translating[m_index] = false; }
    TranslationGuard(const TranslationGuard&) = delete;
    TranslationGuard& operator=(const TranslationGuard&) = delete;

  private:
    std::vector<bool>& m_translating;
    std::size_t m_index;
};

}  // namespace

std::string DatabaseSchema::Fold(std::string_view name) {
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        return std::string(name);
    }
    const GFreeString folded{g_utf8_casefold(name.data(), static_cast<gssize>(name.size()))};
    const GFreeString composed{g_utf8_normalize(folded.text, -1, G_NORMALIZE_NFC)};
    return composed.text ? composed.text : folded.text;
}

DatabaseSchema::DatabaseSchema(std::vector<TableInfo>& tables, std::vector<std::string> querySql,
                               sqlite3* db)
    : m_tables(tables), m_querySql(std::move(querySql)), m_db(db) {
    m_querySql.resize(tables.size());
    m_objects.resize(tables.size());
    m_translating.resize(tables.size());
    m_failed.resize(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        m_byName.emplace(Fold(tables[i].name), i);
        if (!tables[i].isQuery) {
            m_objects[i] = std::make_unique<SchemaObject>(
                SchemaObject{tables[i].name, false, tables[i].columns});
        }
    }
}

const SchemaObject* DatabaseSchema::Find(std::string_view name) const {
    const auto found = m_byName.find(Fold(name));
    return found == m_byName.end() ? nullptr : Resolve(found->second);
}

const std::vector<TableInfo>& DatabaseSchema::Available() const {
    if (!m_available) {
        std::vector<TableInfo> available;
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            if (Resolve(i)) {
                available.push_back(m_tables[i]);
            }
        }
        m_available = std::move(available);
    }
    return *m_available;
}

// The object at `index`, its query translated and made a view on first use; nullptr for a
// query that does not translate, and for one asked for again while it is being translated.
const SchemaObject* DatabaseSchema::Resolve(std::size_t index) const {
    if (m_objects[index] || m_failed[index] || m_translating[index]) {
        return m_objects[index].get();
    }
    try {
        TranslationGuard guard(m_translating, index);
        CreateView(index);
    } catch (const std::exception&) {
        // Not translatable (DriverError), or a fault of the translator: left out either way.
        m_failed[index] = true;
    }
    return m_objects[index].get();
}

void DatabaseSchema::CreateView(std::size_t index) const {
    const TableInfo& query = m_tables[index];
    const TranslatedStatement translated = TranslateAccessSql(m_querySql[index], *this);
    auto object = std::make_unique<SchemaObject>(SchemaObject{query.name, true, {}});
    for (const ResultColumn& column : translated.columns) {
        object->columns.push_back(SchemaColumn{column.name, column.type});
    }
    std::string sql = translated.sql;
    while (!sql.empty() &&
           (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back())))) {
        sql.pop_back();
    }
    std::set<std::string> names;
    std::string columnList;
    for (const SchemaColumn& column : object->columns) {
        columnList += (columnList.empty() ? "" : ", ") + QuoteName(column.name);
        names.insert(Fold(column.name));
    }
    const bool named = !object->columns.empty() && names.size() == object->columns.size();
    const std::string create = "CREATE VIEW main." + QuoteName(query.name) +
                               (named ? "(" + columnList + ")" : "") + " AS " + sql;
    char* error = nullptr;
    if (sqlite3_exec(m_db, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DriverError("42000",
                          "The saved query " + query.name + " cannot be made a view: " + message);
    }
    m_tables[index].columns = object->columns;
    m_objects[index] = std::move(object);
}

}  // namespace quillmar::driver
