#include "driver/engine/SavedQueryReader.h"

#include <strings.h>

#include <array>
#include <string>

#include "driver/engine/TableRowReader.h"
#include "driver/engine/ValueSink.h"

namespace quillmar::driver {

namespace {

// Keeps one value of a definition row: a number or a text, or neither for Null.
class DefinitionValueSink : public ValueSink {
  public:
    std::optional<std::int64_t> number;
    std::string text;
    void Null() override {
        number.reset();
        text.clear();
    }
    void Integer(std::int64_t value) override {
        number = value;
        text.clear();
    }
    void Real(double value) override {
        number = static_cast<std::int64_t>(value);
        text.clear();
    }
    void Text(const char* value, std::size_t size) override {
        number.reset();
        text.assign(value, size);
    }
    void Blob(const void*, std::size_t) override { Null(); }
};

enum Column { kObjectId, kAttribute, kName1, kName2, kExpression, kFlag, kColumnCount };
constexpr std::array<const char*, kColumnCount> kColumnNames = {"ObjectId", "Attribute",  "Name1",
                                                                "Name2",    "Expression", "Flag"};

int CatalogIndexOf(const AccessFile& file, const char* name) {
    const MdbHandle* mdb = file.Handle();
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && strcasecmp(entry->object_name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

SavedQueryReader::SavedQueryReader(const AccessFile& file) {
    const int catalogIndex = CatalogIndexOf(file, kTableName);
    if (catalogIndex < 0) {
        return;
    }
    TableRowReader reader(file, catalogIndex);
    std::array<int, kColumnCount> position{};
    position.fill(-1);
    for (int c = 0; c < reader.ColumnCount(); ++c) {
        const auto* column =
            static_cast<const MdbColumn*>(g_ptr_array_index(reader.Table()->columns, c));
        for (std::size_t k = 0; k < kColumnNames.size(); ++k) {
            if (strcasecmp(column->name, kColumnNames[k]) == 0) {
                position[k] = c;
            }
        }
    }
    for (std::size_t k = 0; k < kColumnNames.size(); ++k) {
        if (position[k] < 0) {
            file.ThrowDamaged(std::string(kTableName) + " lacks its column " + kColumnNames[k]);
        }
    }
    DefinitionValueSink value;
    while (reader.Next()) {
        reader.Value(position[kObjectId], value);
        if (!value.number) {
            continue;
        }
        std::vector<QueryDefinitionRow>& rows = m_rows[static_cast<std::int32_t>(*value.number)];
        QueryDefinitionRow row;
        reader.Value(position[kAttribute], value);
        row.attribute = value.number ? static_cast<int>(*value.number) : -1;
        reader.Value(position[kFlag], value);
        row.flag = value.number;
        reader.Value(position[kName1], value);
        row.name1 = value.text;
        reader.Value(position[kName2], value);
        row.name2 = value.text;
        reader.Value(position[kExpression], value);
        row.expression = value.text;
        rows.push_back(std::move(row));
    }
}

const std::vector<QueryDefinitionRow>& SavedQueryReader::Rows(std::int32_t objectId) const {
    static const std::vector<QueryDefinitionRow> kNone;
    const auto found = m_rows.find(objectId);
    return found == m_rows.end() ? kNone : found->second;
}

}  // namespace quillmar::driver
