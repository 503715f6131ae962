#include "driver/odbc/CatalogQueries.h"

#include <sqlext.h>
#include <algorithm>
#include <tuple>
#include <vector>

#include "driver/DriverError.h"
#include "driver/odbc/SearchPattern.h"
#include "driver/odbc/SqlTypeMapping.h"

namespace quillmar::driver {

namespace {

using Cell = TableResultSet::Cell;
using Row = TableResultSet::Row;

constexpr std::int32_t kNameSize = 128;

// The kinds a catalog column is described with: names are texts, codes SMALLINT, sizes INTEGER.
ResultColumn Name(const char* name) {
    return {name, {AccessType::Text, kNameSize}, "", ""};
}
ResultColumn Small(const char* name) {
    return {name, {AccessType::Integer}, "", ""};
}
ResultColumn Whole(const char* name) {
    return {name, {AccessType::Long}, "", ""};
}

Cell Null() {
    return std::monostate{};
}
Cell Text(std::string text) {
    return text;
}
Cell Int(std::int64_t value) {
    return value;
}

// A catalog or schema argument: without catalogs or schemas, only "", "%" or none selects.
bool SelectsUnnamed(const std::optional<std::string>& filter) {
    return !filter || filter->empty() || SearchPattern::Matches(*filter, "");
}

bool NameMatches(const std::optional<std::string>& pattern, const std::string& name) {
    return !pattern || SearchPattern::Matches(*pattern, name);
}

const char* TableType(const TableInfo& table) {
    return table.isQuery ? "VIEW" : table.isSystem ? "SYSTEM TABLE" : "TABLE";
}

// "TABLE,'VIEW', SYSTEM TABLE" -> its types; empty when every type is asked for.
std::vector<std::string> TypeList(const std::optional<std::string>& types) {
    std::vector<std::string> list;
    if (!types) {
        return list;
    }
    std::size_t at = 0;
    while (at <= types->size()) {
        const std::size_t comma = types->find(',', at);
        std::string item =
            types->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const std::size_t first = item.find_first_not_of(" '\t");
        const std::size_t last = item.find_last_not_of(" '\t");
        item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
        if (item == "%") {
            return {};
        }
        if (!item.empty()) {
            list.push_back(item);
        }
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return list;
}

const TableInfo* FindTable(const AccessDatabase& database, const std::string& name) {
    for (const TableInfo& table : database.Tables()) {
        if (SearchPattern::SameName(table.name, name)) {
            return &table;
        }
    }
    return nullptr;
}

std::string TableArgument(const std::optional<std::string>& table) {
    if (!table) {
        throw DriverError("HY009", "Invalid use of null pointer: the table name is required");
    }
    return *table;
}

}  // namespace

std::unique_ptr<TableResultSet> CatalogQueries::Tables(const AccessDatabase& database,
                                                       const std::optional<std::string>& catalog,
                                                       const std::optional<std::string>& schema,
                                                       const std::optional<std::string>& table,
                                                       const std::optional<std::string>& types) {
    auto result = std::make_unique<TableResultSet>(
        std::vector<ResultColumn>{Name("TABLE_CAT"), Name("TABLE_SCHEM"), Name("TABLE_NAME"),
                                  Name("TABLE_TYPE"), Name("REMARKS")});
    const auto isEmpty = [](const std::optional<std::string>& s) { return s && s->empty(); };
    // The enumerations ODBC defines: the table types, and the (absent) catalogs and schemas.
    if (types && *types == "%" && isEmpty(catalog) && isEmpty(schema) && isEmpty(table)) {
        for (const char* type : {"SYSTEM TABLE", "TABLE", "VIEW"}) {
            result->Add({Null(), Null(), Null(), Text(type), Null()});
        }
        return result;
    }
    if ((catalog && *catalog == "%" && isEmpty(schema) && isEmpty(table)) ||
        (schema && *schema == "%" && isEmpty(catalog) && isEmpty(table))) {
        return result;
    }
    if (!SelectsUnnamed(catalog) || !SelectsUnnamed(schema)) {
        return result;
    }
    const std::vector<std::string> wanted = TypeList(types);
    for (const TableInfo& each : database.Tables()) {
        const std::string type = TableType(each);
        const bool typeWanted =
            wanted.empty() || std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
                return SearchPattern::SameName(w, type);
            });
        if (typeWanted && NameMatches(table, each.name)) {
            result->Add({Null(), Null(), Text(each.name), Text(type), Null()});
        }
    }
    // Ordered by TABLE_TYPE, then TABLE_NAME.
    std::stable_sort(result->Rows().begin(), result->Rows().end(), [](const Row& a, const Row& b) {
        return std::tie(std::get<std::string>(a[3]), std::get<std::string>(a[2])) <
               std::tie(std::get<std::string>(b[3]), std::get<std::string>(b[2]));
    });
    return result;
}

std::unique_ptr<TableResultSet> CatalogQueries::Columns(const AccessDatabase& database,
                                                        const std::optional<std::string>& catalog,
                                                        const std::optional<std::string>& schema,
                                                        const std::optional<std::string>& table,
                                                        const std::optional<std::string>& column) {
    auto result = std::make_unique<TableResultSet>(std::vector<ResultColumn>{
        Name("TABLE_CAT"), Name("TABLE_SCHEM"), Name("TABLE_NAME"), Name("COLUMN_NAME"),
        Small("DATA_TYPE"), Name("TYPE_NAME"), Whole("COLUMN_SIZE"), Whole("BUFFER_LENGTH"),
        Small("DECIMAL_DIGITS"), Small("NUM_PREC_RADIX"), Small("NULLABLE"), Name("REMARKS"),
        Name("COLUMN_DEF"), Small("SQL_DATA_TYPE"), Small("SQL_DATETIME_SUB"),
        Whole("CHAR_OCTET_LENGTH"), Whole("ORDINAL_POSITION"), Name("IS_NULLABLE")});
    if (!SelectsUnnamed(catalog) || !SelectsUnnamed(schema)) {
        return result;
    }
    std::vector<const TableInfo*> tables;
    for (const TableInfo& each : database.Tables()) {
        if (NameMatches(table, each.name)) {
            tables.push_back(&each);
        }
    }
    std::stable_sort(tables.begin(), tables.end(),
                     [](const TableInfo* a, const TableInfo* b) { return a->name < b->name; });
    for (const TableInfo* each : tables) {
        std::int64_t ordinal = 0;
        for (const SchemaColumn& c : each->columns) {
            ++ordinal;
            if (!NameMatches(column, c.name)) {
                continue;
            }
            const SqlTypeDescription d = SqlTypeMapping::Describe(c.type);
            const bool character = d.sqlType == SQL_WVARCHAR || d.sqlType == SQL_WLONGVARCHAR ||
                                   d.sqlType == SQL_VARBINARY || d.sqlType == SQL_LONGVARBINARY;
            const bool hasDigits = d.radix != 0 || d.sqlType == SQL_TYPE_TIMESTAMP;
            result->Add({Null(), Null(), Text(each->name), Text(c.name), Int(d.sqlType),
                         Text(d.typeName), Int(static_cast<std::int64_t>(d.columnSize)),
                         Int(d.octetLength), hasDigits ? Int(d.decimalDigits) : Null(),
                         d.radix != 0 ? Int(d.radix) : Null(), Int(SQL_NULLABLE), Null(), Null(),
                         Int(SqlTypeMapping::VerboseType(d.sqlType)),
                         SqlTypeMapping::DateTimeSubcode(d.sqlType) != 0
                             ? Int(SqlTypeMapping::DateTimeSubcode(d.sqlType))
                             : Null(),
                         character ? Int(d.octetLength) : Null(), Int(ordinal), Text("YES")});
        }
    }
    return result;
}

std::unique_ptr<TableResultSet> CatalogQueries::PrimaryKeys(
    const AccessDatabase& database, const std::optional<std::string>& catalog,
    const std::optional<std::string>& schema, const std::optional<std::string>& table) {
    auto result = std::make_unique<TableResultSet>(
        std::vector<ResultColumn>{Name("TABLE_CAT"), Name("TABLE_SCHEM"), Name("TABLE_NAME"),
                                  Name("COLUMN_NAME"), Small("KEY_SEQ"), Name("PK_NAME")});
    const std::string name = TableArgument(table);
    const TableInfo* found = FindTable(database, name);
    if (found == nullptr || !SelectsUnnamed(catalog) || !SelectsUnnamed(schema)) {
        return result;
    }
    for (const IndexInfo& index : found->indexes) {
        if (!index.primaryKey) {
            continue;
        }
        std::int64_t sequence = 0;
        for (const std::string& c : index.columns) {
            result->Add(
                {Null(), Null(), Text(found->name), Text(c), Int(++sequence), Text(index.name)});
        }
        break;
    }
    return result;
}

std::unique_ptr<TableResultSet> CatalogQueries::Statistics(
    const AccessDatabase& database, const std::optional<std::string>& catalog,
    const std::optional<std::string>& schema, const std::optional<std::string>& table,
    SQLUSMALLINT unique) {
    auto result = std::make_unique<TableResultSet>(std::vector<ResultColumn>{
        Name("TABLE_CAT"), Name("TABLE_SCHEM"), Name("TABLE_NAME"), Small("NON_UNIQUE"),
        Name("INDEX_QUALIFIER"), Name("INDEX_NAME"), Small("TYPE"), Small("ORDINAL_POSITION"),
        Name("COLUMN_NAME"), Name("ASC_OR_DESC"), Whole("CARDINALITY"), Whole("PAGES"),
        Name("FILTER_CONDITION")});
    const std::string name = TableArgument(table);
    const TableInfo* found = FindTable(database, name);
    if (found == nullptr || found->isQuery || !SelectsUnnamed(catalog) || !SelectsUnnamed(schema)) {
        return result;
    }
    result->Add({Null(), Null(), Text(found->name), Null(), Null(), Null(), Int(SQL_TABLE_STAT),
                 Null(), Null(), Null(), Null(), Null(), Null()});
    std::vector<const IndexInfo*> indexes;
    for (const IndexInfo& index : found->indexes) {
        if (unique != SQL_INDEX_UNIQUE || index.unique || index.primaryKey) {
            indexes.push_back(&index);
        }
    }
    // Ordered by NON_UNIQUE, then INDEX_NAME.
    std::stable_sort(indexes.begin(), indexes.end(), [](const IndexInfo* a, const IndexInfo* b) {
        const bool aUnique = a->unique || a->primaryKey;
        const bool bUnique = b->unique || b->primaryKey;
        return std::tie(bUnique, a->name) < std::tie(aUnique, b->name);
    });
    for (const IndexInfo* index : indexes) {
        std::int64_t position = 0;
        const bool isUnique = index->unique || index->primaryKey;
        for (const std::string& c : index->columns) {
            result->Add({Null(), Null(), Text(found->name), Int(isUnique ? SQL_FALSE : SQL_TRUE),
                         Null(), Text(index->name), Int(SQL_INDEX_OTHER), Int(++position), Text(c),
                         Text("A"), Null(), Null(), Null()});
        }
    }
    return result;
}

std::unique_ptr<TableResultSet> CatalogQueries::SpecialColumns() {
    // No column identifies a row better than the key, and no column changes by itself.
    return std::make_unique<TableResultSet>(
        std::vector<ResultColumn>{Small("SCOPE"), Name("COLUMN_NAME"), Small("DATA_TYPE"),
                                  Name("TYPE_NAME"), Whole("COLUMN_SIZE"), Whole("BUFFER_LENGTH"),
                                  Small("DECIMAL_DIGITS"), Small("PSEUDO_COLUMN")});
}

std::unique_ptr<TableResultSet> CatalogQueries::TypeInfo(SQLSMALLINT dataType) {
    auto result = std::make_unique<TableResultSet>(std::vector<ResultColumn>{
        Name("TYPE_NAME"), Small("DATA_TYPE"), Whole("COLUMN_SIZE"), Name("LITERAL_PREFIX"),
        Name("LITERAL_SUFFIX"), Name("CREATE_PARAMS"), Small("NULLABLE"), Small("CASE_SENSITIVE"),
        Small("SEARCHABLE"), Small("UNSIGNED_ATTRIBUTE"), Small("FIXED_PREC_SCALE"),
        Small("AUTO_UNIQUE_VALUE"), Name("LOCAL_TYPE_NAME"), Small("MINIMUM_SCALE"),
        Small("MAXIMUM_SCALE"), Small("SQL_DATA_TYPE"), Small("SQL_DATETIME_SUB"),
        Whole("NUM_PREC_RADIX"), Small("INTERVAL_PRECISION")});
    struct Kind {
        ColumnType type;
        const char* prefix;
        const char* suffix;
        const char* createParams;
        SQLSMALLINT searchable;
    };
    const Kind kinds[] = {
        {{AccessType::Guid}, "'", "'", nullptr, SQL_SEARCHABLE},
        {{AccessType::Memo}, "'", "'", nullptr, SQL_LIKE_ONLY},
        {{AccessType::Text, 255}, "'", "'", "max length", SQL_SEARCHABLE},
        {{AccessType::Boolean}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Byte}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Ole}, "0x", nullptr, nullptr, SQL_PRED_NONE},
        {{AccessType::Binary, 510}, "0x", nullptr, "max length", SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Currency}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Numeric, 0, 28, 0}, nullptr, nullptr, "precision,scale", SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Long}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Long, 0, 0, 0, true}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Integer}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Single}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::Double}, nullptr, nullptr, nullptr, SQL_ALL_EXCEPT_LIKE},
        {{AccessType::DateTime}, "#", "#", nullptr, SQL_ALL_EXCEPT_LIKE},
    };
    const auto optionalText = [](const char* text) {
        return text != nullptr ? Text(text) : Null();
    };
    for (const Kind& kind : kinds) {
        const SqlTypeDescription d = SqlTypeMapping::Describe(kind.type);
        if (dataType != SQL_ALL_TYPES && dataType != d.sqlType) {
            continue;
        }
        const bool numeric = d.radix != 0;
        const bool exact =
            kind.type.type == AccessType::Currency || kind.type.type == AccessType::Numeric;
        result->Add(
            {Text(d.typeName), Int(d.sqlType), Int(static_cast<std::int64_t>(d.columnSize)),
             optionalText(kind.prefix), optionalText(kind.suffix), optionalText(kind.createParams),
             Int(kind.type.autoNumber ? SQL_NO_NULLS : SQL_NULLABLE), Int(SQL_FALSE),
             Int(kind.searchable),
             numeric || d.sqlType == SQL_BIT ? Int(d.isUnsigned ? SQL_TRUE : SQL_FALSE) : Null(),
             Int(kind.type.type == AccessType::Currency ? SQL_TRUE : SQL_FALSE),
             numeric ? Int(kind.type.autoNumber ? SQL_TRUE : SQL_FALSE) : Null(), Text(d.typeName),
             exact ? Int(kind.type.type == AccessType::Currency ? 4 : 0) : Null(),
             exact ? Int(kind.type.type == AccessType::Currency ? 4 : 28) : Null(),
             Int(SqlTypeMapping::VerboseType(d.sqlType)),
             SqlTypeMapping::DateTimeSubcode(d.sqlType) != 0
                 ? Int(SqlTypeMapping::DateTimeSubcode(d.sqlType))
                 : Null(),
             numeric ? Int(d.radix) : Null(), Null()});
    }
    return result;
}

}  // namespace quillmar::driver
