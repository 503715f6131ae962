#include "driver/engine/AccessVirtualTable.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>

#include "driver/engine/AccessVirtualCursor.h"
#include "driver/engine/ResultValueSink.h"

namespace quillmar::driver {

namespace {

AccessVirtualCursor& CursorOf(sqlite3_vtab_cursor* cursor) {
    return *static_cast<AccessVirtualCursor*>(cursor);
}

AccessVirtualTable& TableOf(sqlite3_vtab_cursor* cursor) {
    return *static_cast<AccessVirtualTable*>(cursor->pVtab);
}

}  // namespace

int AccessVirtualTable::Fail(const char* message) {
    sqlite3_free(zErrMsg);
    zErrMsg = sqlite3_mprintf("%s", message);
    return SQLITE_ERROR;
}

AccessVirtualTable::AccessVirtualTable(VirtualTableSource& source,
                                       const VirtualTableDefinition& definition)
    : sqlite3_vtab{}, m_source(source), m_definition(definition) {
    m_keptCursors.reserve(kMaxKeptCursors);
}

AccessVirtualTable::~AccessVirtualTable() = default;

std::unique_ptr<AccessVirtualCursor> AccessVirtualTable::TakeCursor() {
    if (m_keptCursors.empty()) {
        return std::make_unique<AccessVirtualCursor>(
            *this, std::make_unique<TableRowReader>(*m_source.file, m_definition.catalogIndex));
    }
    std::unique_ptr<AccessVirtualCursor> cursor = std::move(m_keptCursors.back());
    m_keptCursors.pop_back();
    return cursor;
}

void AccessVirtualTable::KeepCursor(std::unique_ptr<AccessVirtualCursor> cursor) {
    if (cursor && m_keptCursors.size() < kMaxKeptCursors) {
        cursor->Close();
        m_keptCursors.push_back(std::move(cursor));
    }
}

void AccessVirtualTable::Register(sqlite3* db, VirtualTableSource* source) {
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.iVersion = 1;
        m.xCreate = &AccessVirtualTable::Connect;
        m.xConnect = &AccessVirtualTable::Connect;
        m.xBestIndex = &AccessVirtualTable::BestIndex;
        m.xDisconnect = &AccessVirtualTable::Disconnect;
        m.xDestroy = &AccessVirtualTable::Disconnect;
        m.xOpen = &AccessVirtualTable::Open;
        m.xClose = &AccessVirtualTable::Close;
        m.xFilter = &AccessVirtualTable::Filter;
        m.xNext = &AccessVirtualTable::Next;
        m.xEof = &AccessVirtualTable::Eof;
        m.xColumn = &AccessVirtualTable::Column;
        m.xRowid = &AccessVirtualTable::Rowid;
        return m;
    }();
    sqlite3_create_module_v2(db, kModuleName, &module, source, nullptr);
}

int AccessVirtualTable::Connect(sqlite3* db, void* aux, int argc, const char* const* argv,
                                sqlite3_vtab** table, char** error) {
    auto& source = *static_cast<VirtualTableSource*>(aux);
    const long number = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
    if (number < 0 || static_cast<std::size_t>(number) >= source.tables.size()) {
        *error = sqlite3_mprintf("no Access table number %s", argc > 3 ? argv[3] : "");
        return SQLITE_ERROR;
    }
    const VirtualTableDefinition& definition = source.tables[static_cast<std::size_t>(number)];
    const int declared = sqlite3_declare_vtab(db, definition.declaration.c_str());
    if (declared != SQLITE_OK) {
        *error = sqlite3_mprintf("cannot declare the table %s: %s", definition.name.c_str(),
                                 sqlite3_errmsg(db));
        return declared;
    }
    *table = std::make_unique<AccessVirtualTable>(source, definition).release();
    return SQLITE_OK;
}

int AccessVirtualTable::Disconnect(sqlite3_vtab* table) {
    const std::unique_ptr<AccessVirtualTable> owned(static_cast<AccessVirtualTable*>(table));
    sqlite3_free(owned->zErrMsg);
    return SQLITE_OK;
}

int AccessVirtualTable::BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
    const auto& definition = static_cast<AccessVirtualTable*>(table)->m_definition;
    const double rows = std::max(1.0, definition.rowCount);
    int rowidConstraint = -1;
    int columnConstraint = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) {
            continue;
        }
        if (constraint.iColumn < 0) {
            rowidConstraint = rowidConstraint < 0 ? i : rowidConstraint;
        } else if (columnConstraint < 0 ||
                   definition.uniqueColumn[constraint.iColumn] >
                       definition.uniqueColumn[info->aConstraint[columnConstraint].iColumn]) {
            columnConstraint = i;
        }
    }
    if (rowidConstraint >= 0) {
        info->aConstraintUsage[rowidConstraint].argvIndex = 1;
        info->aConstraintUsage[rowidConstraint].omit = 1;
        info->idxNum = kRowidEquals;
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else if (columnConstraint >= 0) {
        // SQLite checks the comparison again on each row given, with its collation and
        // affinity, so the index may answer with more rows but never with fewer.
        const int column = info->aConstraint[columnConstraint].iColumn;
        const bool unique = definition.uniqueColumn[column];
        const double matches = unique ? 1.0 : std::min(rows, 10.0);
        info->aConstraintUsage[columnConstraint].argvIndex = 1;
        info->idxNum = kColumnEquals | (column << 8);
        info->estimatedCost = 2.0 + std::log2(rows + 1.0) + matches;
        info->estimatedRows = static_cast<sqlite3_int64>(matches);
        info->idxFlags = unique ? SQLITE_INDEX_SCAN_UNIQUE : 0;
    } else {
        info->idxNum = kFullScan;
        info->estimatedCost = rows + 1.0;
        info->estimatedRows = static_cast<sqlite3_int64>(rows);
    }
    return SQLITE_OK;
}

int AccessVirtualTable::Open(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor) {
    auto& self = *static_cast<AccessVirtualTable*>(table);
    try {
        *cursor = self.TakeCursor().release();
        return SQLITE_OK;
    } catch (const std::exception& error) {
        return self.Fail(error.what());
    }
}

int AccessVirtualTable::Close(sqlite3_vtab_cursor* cursor) {
    TableOf(cursor).KeepCursor(std::unique_ptr<AccessVirtualCursor>(&CursorOf(cursor)));
    return SQLITE_OK;
}

int AccessVirtualTable::Filter(sqlite3_vtab_cursor* cursor, int plan, const char*, int argc,
                               sqlite3_value** argv) {
    try {
        CursorOf(cursor).Filter(plan, argc > 0 ? argv[0] : nullptr);
        return SQLITE_OK;
    } catch (const std::exception& error) {
        return TableOf(cursor).Fail(error.what());
    }
}

int AccessVirtualTable::Next(sqlite3_vtab_cursor* cursor) {
    try {
        CursorOf(cursor).Next();
        return SQLITE_OK;
    } catch (const std::exception& error) {
        return TableOf(cursor).Fail(error.what());
    }
}

int AccessVirtualTable::Eof(sqlite3_vtab_cursor* cursor) {
    return CursorOf(cursor).Eof();
}

int AccessVirtualTable::Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
    ResultValueSink sink(context);
    try {
        CursorOf(cursor).Reader().Value(column, sink);
        return SQLITE_OK;
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
        return SQLITE_ERROR;
    }
}

int AccessVirtualTable::Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = CursorOf(cursor).Reader().Position();
    return SQLITE_OK;
}

}  // namespace quillmar::driver
