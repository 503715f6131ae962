#include "driver/engine/FileDatabase.h"

#include <strings.h>
#include <algorithm>
#include <map>

#include "driver/DriverError.h"
#include "driver/engine/SavedQueryReader.h"
#include "driver/engine/SelectQueryBuilder.h"
#include "driver/functions/AccessFunctions.h"

namespace quillmar::driver {

namespace {

constexpr int kPrimaryKeyIndex = 1;
constexpr int kForeignKeyIndex = 2;  // the other side of a relationship, no index of its own

std::string QuoteName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

ColumnType TypeOf(const MdbColumn& column, bool jet3) {
    ColumnType type;
    switch (column.col_type) {
        case MDB_BOOL:
            type.type = AccessType::Boolean;
            break;
        case MDB_BYTE:
            type.type = AccessType::Byte;
            break;
        case MDB_INT:
            type.type = AccessType::Integer;
            break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            type.type = AccessType::Long;
            break;
        case MDB_MONEY:
            type.type = AccessType::Currency;
            break;
        case MDB_FLOAT:
            type.type = AccessType::Single;
            break;
        case MDB_DOUBLE:
            type.type = AccessType::Double;
            break;
        case MDB_DATETIME:
            type.type = AccessType::DateTime;
            break;
        case MDB_NUMERIC:
            type.type = AccessType::Numeric;
            // libmdb 1.0 keeps the two the other way round from their names (mdb-schema
            // prints "Numeric (col_scale, col_prec)").
            type.precision = column.col_scale;
            type.scale = column.col_prec;
            break;
        case MDB_TEXT:
            type.type = AccessType::Text;
            // JET4 keeps the length in bytes of UTF-16.
            type.size = jet3 ? column.col_size : column.col_size / 2;
            break;
        case MDB_MEMO:
            type.type = AccessType::Memo;
            break;
        case MDB_OLE:
            type.type = AccessType::Ole;
            break;
        case MDB_REPID:
            type.type = AccessType::Guid;
            break;
        default:
            type.type = AccessType::Binary;
            type.size = column.col_size;
            break;
    }
    type.autoNumber = column.is_long_auto || column.is_uuid_auto;
    return type;
}

// The declared type of a virtual table column: it names the Access type, which the ODBC layer
// reads back with sqlite3_column_decltype.
std::string DeclaredType(const ColumnType& type) {
    switch (type.type) {
        case AccessType::Boolean:
            return "BIT";
        case AccessType::Byte:
            return "TINYINT";
        case AccessType::Integer:
            return "SMALLINT";
        case AccessType::Long:
            return "INTEGER";
        case AccessType::Currency:
            return "CURRENCY";
        case AccessType::Single:
            return "REAL";
        case AccessType::Double:
            return "DOUBLE";
        case AccessType::Numeric:
            return "NUMERIC(" + std::to_string(type.precision) + "," + std::to_string(type.scale) +
                   ")";
        case AccessType::DateTime:
            return "DATETIME";
        case AccessType::Text:
            return "VARCHAR(" + std::to_string(type.size) + ") COLLATE ACCESSTEXT";
        case AccessType::Memo:
            return "LONGTEXT COLLATE ACCESSTEXT";
        case AccessType::Ole:
            return "LONGBINARY";
        case AccessType::Guid:
            return "GUID";
        case AccessType::Binary:
            return "VARBINARY(" + std::to_string(type.size) + ")";
        case AccessType::Unknown:
            break;
    }
    return "";
}

bool IsSystemName(const std::string& name) {
    return strncasecmp(name.c_str(), "MSys", 4) == 0;
}

}  // namespace

FileDatabase::FileDatabase(const std::string& path)
    : m_vfs(m_folder.Path()),
      m_file(path),
      m_keys(m_file, m_folder.Path() + "/keys.db", m_vfs.Name()) {
    m_source.file = &m_file;
    m_source.keys = &m_keys;
    std::vector<std::string> querySql;
    ReadTables(querySql);
    OpenConnection();
    m_schema = std::make_unique<DatabaseSchema>(m_tables, std::move(querySql), m_db.get());
}

const std::vector<TableInfo>& FileDatabase::Tables() const {
    return m_schema->Available();
}

// The Access SQL of each saved select query, by catalog index; none when MSysQueries is
// damaged, so that the tables still open.
std::map<unsigned, std::string> FileDatabase::ReadSelectQueries() const {
    std::map<unsigned, std::string> queries;
    try {
        const SavedQueryReader reader(m_file);
        MdbHandle* mdb = m_file.Handle();
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_QUERY) {
                const SelectQueryBuilder builder(reader.Rows(m_file.ObjectId(i)));
                if (builder.Sql()) {
                    queries.emplace(i, *builder.Sql());
                }
            }
        }
    } catch (const DriverError&) {
        queries.clear();
    }
    return queries;
}

void FileDatabase::ReadTables(std::vector<std::string>& querySql) {
    MdbHandle* mdb = m_file.Handle();
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
    const std::map<unsigned, std::string> selectQueries = ReadSelectQueries();
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (const auto query = selectQueries.find(i); query != selectQueries.end()) {
            m_tables.push_back(TableInfo{entry->object_name, true, false, {}, {}});
            querySql.push_back(query->second);
            continue;
        }
        if (entry->object_type != MDB_TABLE) {
            continue;
        }
        const MdbTablePtr table(mdb_read_table(entry));
        if (!table || !mdb_read_columns(table.get())) {
            if (strcasecmp(entry->object_name, SavedQueryReader::kTableName) == 0) {
                // It only holds the saved queries' definitions: they are left out, the tables
                // still open.
                continue;
            }
            throw DriverError("08001", "Cannot open the Access file " + m_file.Path() +
                                           ": the file is damaged: the definition of table " +
                                           entry->object_name + " cannot be read.");
        }
        mdb_read_indices(table.get());
        TableInfo info;
        info.name = entry->object_name;
        info.isSystem = mdb_is_system_table(entry) || IsSystemName(info.name);
        VirtualTableDefinition definition;
        definition.catalogIndex = static_cast<int>(i);
        definition.name = info.name;
        definition.rowCount = table->num_rows;
        std::string declaration;
        for (unsigned c = 0; c < table->num_cols; ++c) {
            const auto* column =
                static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, c));
            const ColumnType type = TypeOf(*column, jet3);
            info.columns.push_back(SchemaColumn{column->name, type});
            declaration += (declaration.empty() ? "" : ", ") + QuoteName(column->name) + " " +
                           DeclaredType(type);
            definition.textColumn.push_back(type.type == AccessType::Text ||
                                            type.type == AccessType::Memo);
        }
        definition.uniqueColumn.assign(table->num_cols, false);
        for (unsigned x = 0; table->indices && x < table->indices->len; ++x) {
            const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, x));
            if (index->index_type == kForeignKeyIndex) {
                continue;
            }
            IndexInfo indexInfo;
            indexInfo.name = index->name;
            indexInfo.primaryKey = index->index_type == kPrimaryKeyIndex;
            indexInfo.unique = indexInfo.primaryKey || (index->flags & MDB_IDX_UNIQUE) != 0;
            for (unsigned k = 0; k < index->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                const int number = index->key_col_num[k];
                if (number >= 1 && static_cast<unsigned>(number) <= table->num_cols) {
                    indexInfo.columns.push_back(info.columns[number - 1].name);
                }
            }
            if (indexInfo.unique && index->num_keys == 1 && index->key_col_num[0] >= 1 &&
                static_cast<unsigned>(index->key_col_num[0]) <= table->num_cols) {
                definition.uniqueColumn[index->key_col_num[0] - 1] = true;
            }
            info.indexes.push_back(std::move(indexInfo));
        }
        definition.declaration = "CREATE TABLE x(" + declaration + ")";
        m_tables.push_back(std::move(info));
        querySql.emplace_back();
        m_source.tables.push_back(std::move(definition));
    }
}

void FileDatabase::OpenConnection() {
    sqlite3* db = nullptr;
    // One thread at a time uses the connection (the driver's calls on one connection come in turn;
    // SQLCancel from another thread only marks the running call, for the progress handler), so it
    // goes without SQLite's mutex, which every step and every value read would take.
    const int opened = sqlite3_open_v2(
        ":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
        m_vfs.Name());
    m_db.reset(db);
    if (opened != SQLITE_OK) {
        throw DriverError("HY000", std::string("Cannot start the SQL engine: ") +
                                       (db ? sqlite3_errmsg(db) : "out of memory"));
    }
    RegisterAccessFunctions(db);
    AccessVirtualTable::Register(db, &m_source);
    std::string script = "PRAGMA temp_store=FILE;";
    for (std::size_t n = 0; n < m_source.tables.size(); ++n) {
        script += "CREATE VIRTUAL TABLE main." + QuoteName(m_source.tables[n].name) + " USING " +
                  AccessVirtualTable::kModuleName + "(" + std::to_string(n) + ");";
    }
    char* error = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DriverError("HY000", "Cannot set up the tables of " + m_file.Path() + ": " + message);
    }
}

}  // namespace quillmar::driver
