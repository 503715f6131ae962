#include "platform/grid/CGXCellStore.h"

#include <algorithm>

#include "platform/grid/CGXArchive.h"
#include "platform/grid/LineRemap.h"

namespace {

void StoreInto(std::map<ROWCOL, CGXStyle>& entries, ROWCOL key, const CGXStyle* style,
               int modifyMode) {
    if (style == nullptr || modifyMode == kStyleRemove) {
        entries.erase(key);
        return;
    }
    CGXStyle& stored = entries[key];
    stored.ChangeStyle(*style, modifyMode);
    if (stored.IsEmpty()) {
        entries.erase(key);
    }
}

void DropBeyond(std::map<ROWCOL, CGXStyle>& entries, ROWCOL count) {
    entries.erase(entries.upper_bound(count), entries.end());
}

void SerializeStyles(CGXArchive& archive, std::map<ROWCOL, CGXStyle>& entries) {
    if (archive.IsStoring()) {
        archive << static_cast<DWORD>(entries.size());
        for (auto& [key, style] : entries) {
            archive << static_cast<DWORD>(key);
            style.Serialize(archive);
        }
        return;
    }
    DWORD count = 0;
    archive >> count;
    entries.clear();
    for (DWORD i = 0; i < count; ++i) {
        DWORD key = 0;
        archive >> key;
        entries[key].Serialize(archive);
    }
}

}  // namespace

void CGXCellStore::SetRowCount(ROWCOL count) {
    if (count < m_rowCount) {
        m_cells.erase(m_cells.upper_bound(count), m_cells.end());
        DropBeyond(m_rowStyles, count);
    }
    m_rowCount = count;
}

void CGXCellStore::SetColumnCount(ROWCOL count) {
    if (count < m_columnCount) {
        for (auto& row : m_cells) {
            DropBeyond(row.second, count);
        }
        DropBeyond(m_columnStyles, count);
    }
    m_columnCount = count;
}

BOOL CGXCellStore::Contains(ROWCOL row, ROWCOL column) const {
    return row <= m_rowCount && column <= m_columnCount;
}

const CGXStyle* CGXCellStore::GetStyle(ROWCOL row, ROWCOL column, int type) const {
    if (type == kRowColumnStyle) {
        if (row == 0 && column == 0) {
            return m_tableStyle.IsEmpty() ? nullptr : &m_tableStyle;
        }
        const auto& entries = row == 0 ? m_columnStyles : m_rowStyles;
        if (row != 0 && column != 0) {
            return nullptr;
        }
        auto found = entries.find(row == 0 ? column : row);
        return found != entries.end() ? &found->second : nullptr;
    }
    auto foundRow = m_cells.find(row);
    if (foundRow == m_cells.end()) {
        return nullptr;
    }
    auto foundCell = foundRow->second.find(column);
    return foundCell != foundRow->second.end() ? &foundCell->second : nullptr;
}

void CGXCellStore::StoreStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                              int type) {
    if (type == kRowColumnStyle) {
        if (row == 0 && column == 0) {
            if (style == nullptr || modifyMode == kStyleRemove) {
                m_tableStyle.Clear();
            } else {
                m_tableStyle.ChangeStyle(*style, modifyMode);
            }
        } else if (row == 0) {
            StoreInto(m_columnStyles, column, style, modifyMode);
        } else if (column == 0) {
            StoreInto(m_rowStyles, row, style, modifyMode);
        }
        return;
    }
    auto& cells = m_cells[row];
    StoreInto(cells, column, style, modifyMode);
    if (cells.empty()) {
        m_cells.erase(row);
    }
}

void CGXCellStore::Clear() {
    m_cells.clear();
    m_rowStyles.clear();
    m_columnStyles.clear();
    m_tableStyle.Clear();
    m_rowCount = 0;
    m_columnCount = 0;
}

void CGXCellStore::InsertRows(ROWCOL row, ROWCOL count) {
    LineMapping mapping = InsertMapping(row, count);
    RemapLines(m_cells, mapping);
    RemapLines(m_rowStyles, mapping);
    m_rowCount += count;
}

void CGXCellStore::RemoveRows(ROWCOL first, ROWCOL last) {
    if (first > last || first > m_rowCount) {
        return;
    }
    last = std::min(last, m_rowCount);
    LineMapping mapping = RemoveMapping(first, last);
    RemapLines(m_cells, mapping);
    RemapLines(m_rowStyles, mapping);
    m_rowCount -= last - first + 1;
}

void CGXCellStore::MoveRows(ROWCOL first, ROWCOL last, ROWCOL destination) {
    LineMapping mapping = MoveMapping(first, last, destination);
    RemapLines(m_cells, mapping);
    RemapLines(m_rowStyles, mapping);
}

void CGXCellStore::InsertColumns(ROWCOL column, ROWCOL count) {
    LineMapping mapping = InsertMapping(column, count);
    for (auto& row : m_cells) {
        RemapLines(row.second, mapping);
    }
    RemapLines(m_columnStyles, mapping);
    m_columnCount += count;
}

void CGXCellStore::RemoveColumns(ROWCOL first, ROWCOL last) {
    if (first > last || first > m_columnCount) {
        return;
    }
    last = std::min(last, m_columnCount);
    LineMapping mapping = RemoveMapping(first, last);
    for (auto& row : m_cells) {
        RemapLines(row.second, mapping);
    }
    RemapLines(m_columnStyles, mapping);
    m_columnCount -= last - first + 1;
}

void CGXCellStore::MoveColumns(ROWCOL first, ROWCOL last, ROWCOL destination) {
    LineMapping mapping = MoveMapping(first, last, destination);
    for (auto& row : m_cells) {
        RemapLines(row.second, mapping);
    }
    RemapLines(m_columnStyles, mapping);
}

void CGXCellStore::ReorderRows(ROWCOL first, const std::vector<ROWCOL>& order) {
    LineMapping mapping = ReorderMapping(first, order);
    RemapLines(m_cells, mapping);
    RemapLines(m_rowStyles, mapping);
}

void CGXCellStore::ReorderColumns(ROWCOL first, const std::vector<ROWCOL>& order) {
    LineMapping mapping = ReorderMapping(first, order);
    for (auto& row : m_cells) {
        RemapLines(row.second, mapping);
    }
    RemapLines(m_columnStyles, mapping);
}

size_t CGXCellStore::CellCount() const {
    size_t count = 0;
    for (const auto& row : m_cells) {
        count += row.second.size();
    }
    return count;
}

void CGXCellStore::Serialize(CGXArchive& archive) {
    if (archive.IsStoring()) {
        archive << static_cast<DWORD>(m_rowCount) << static_cast<DWORD>(m_columnCount);
        m_tableStyle.Serialize(archive);
        SerializeStyles(archive, m_rowStyles);
        SerializeStyles(archive, m_columnStyles);
        archive << static_cast<DWORD>(m_cells.size());
        for (auto& [row, cells] : m_cells) {
            archive << static_cast<DWORD>(row);
            SerializeStyles(archive, cells);
        }
        return;
    }
    DWORD rows = 0;
    DWORD columns = 0;
    archive >> rows >> columns;
    m_rowCount = rows;
    m_columnCount = columns;
    m_tableStyle.Serialize(archive);
    SerializeStyles(archive, m_rowStyles);
    SerializeStyles(archive, m_columnStyles);
    DWORD rowCount = 0;
    archive >> rowCount;
    m_cells.clear();
    for (DWORD i = 0; i < rowCount; ++i) {
        DWORD row = 0;
        archive >> row;
        SerializeStyles(archive, m_cells[row]);
    }
}

std::vector<std::pair<ROWCOL, ROWCOL>> CGXCellStore::StoredCells(ROWCOL firstRow, ROWCOL lastRow,
                                                                 ROWCOL firstColumn,
                                                                 ROWCOL lastColumn) const {
    std::vector<std::pair<ROWCOL, ROWCOL>> cells;
    for (auto row = m_cells.lower_bound(firstRow); row != m_cells.end() && row->first <= lastRow;
         ++row) {
        for (auto cell = row->second.lower_bound(firstColumn);
             cell != row->second.end() && cell->first <= lastColumn; ++cell) {
            cells.emplace_back(row->first, cell->first);
        }
    }
    return cells;
}

namespace {

std::vector<ROWCOL> KeysIn(const std::map<ROWCOL, CGXStyle>& entries, ROWCOL first, ROWCOL last) {
    std::vector<ROWCOL> keys;
    for (auto entry = entries.lower_bound(first); entry != entries.end() && entry->first <= last;
         ++entry) {
        keys.push_back(entry->first);
    }
    return keys;
}

}  // namespace

std::vector<ROWCOL> CGXCellStore::StyledRows(ROWCOL first, ROWCOL last) const {
    return KeysIn(m_rowStyles, first, last);
}

std::vector<ROWCOL> CGXCellStore::StyledColumns(ROWCOL first, ROWCOL last) const {
    return KeysIn(m_columnStyles, first, last);
}
