#include "driver/engine/AccessVirtualCursor.h"

#include "driver/engine/AccessVirtualTable.h"

namespace quillmar::driver {

AccessVirtualCursor::AccessVirtualCursor(AccessVirtualTable& table,
                                         std::unique_ptr<TableRowReader> reader)
    : sqlite3_vtab_cursor{}, m_table(table), m_reader(std::move(reader)) {}

void AccessVirtualCursor::Close() {
    m_eof = true;
    m_positions.clear();
    m_nextPosition = 0;
    pVtab = nullptr;
}

void AccessVirtualCursor::Filter(int plan, sqlite3_value* key) {
    m_eof = true;
    m_positions.clear();
    m_nextPosition = 0;
    m_reader->Rewind();
    const AccessFile& file = *m_table.Source().file;
    file.CheckUnchangedOncePerStep();
    const int how = plan & 0xff;
    m_scanning = how == AccessVirtualTable::kFullScan || !key;
    if (m_scanning) {
        m_eof = !m_reader->Next();
        return;
    }
    if (how == AccessVirtualTable::kRowidEquals) {
        if (sqlite3_value_numeric_type(key) == SQLITE_INTEGER) {
            m_positions.push_back(sqlite3_value_int64(key));
        }
    } else {
        const int column = plan >> 8;
        m_positions = m_table.Source().keys->Find(m_table.Definition().catalogIndex, column,
                                                  m_table.Definition().textColumn[column], key);
    }
    NextListed();
}

void AccessVirtualCursor::NextListed() {
    while (m_nextPosition < m_positions.size()) {
        if (m_reader->Seek(m_positions[m_nextPosition++])) {
            m_eof = false;
            return;
        }
    }
    m_eof = true;
}

void AccessVirtualCursor::Next() {
    if (m_scanning) {
        m_eof = !m_reader->Next();
    } else {
        NextListed();
    }
}

}  // namespace quillmar::driver
