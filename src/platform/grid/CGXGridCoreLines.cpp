#include "platform/grid/CGXGridCore.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <utility>

#include "platform/grid/CGXUndoRecord.h"
#include "platform/grid/LineRemap.h"

namespace {

// What rows (or columns) held when they were removed: their cells and line styles in the store
// and their sizes, as far as the undo options asked to keep them.
struct RemovedLines {
    struct Cell {
        ROWCOL line;
        ROWCOL other;
        CGXStyle style;
    };
    std::vector<Cell> cells;
    std::vector<std::pair<ROWCOL, CGXStyle>> lineStyles;
    std::vector<int> sizes;
};

class RemovedLinesUndo;

// Lines that were inserted: undo removes them again.
class InsertedLinesUndo : public CGXUndoRecord {
  public:
    InsertedLinesUndo(CString description, BOOL columns, ROWCOL first, ROWCOL count)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_count(count) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override;

  private:
    BOOL m_columns;
    ROWCOL m_first;
    ROWCOL m_count;
};

// Lines that were removed: undo inserts them again with what they held.
class RemovedLinesUndo : public CGXUndoRecord {
  public:
    RemovedLinesUndo(CString description, BOOL columns, ROWCOL first, ROWCOL count,
                     RemovedLines content)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_count(count),
          m_content(std::move(content)) {}

    static RemovedLines Capture(CGXGridCore& grid, BOOL columns, ROWCOL first, ROWCOL last,
                                int options) {
        RemovedLines content;
        CGXCellStore& store = grid.CellStore();
        if ((options & kUndoRemoveCells) != 0) {
            auto cells = columns ? store.StoredCells(0, kNoRowCol, first, last)
                                 : store.StoredCells(first, last, 0, kNoRowCol);
            for (const auto& [row, column] : cells) {
                ROWCOL line = columns ? column : row;
                ROWCOL other = columns ? row : column;
                content.cells.push_back(
                    RemovedLines::Cell{line, other, *store.GetStyle(row, column)});
            }
            for (ROWCOL line :
                 columns ? store.StyledColumns(first, last) : store.StyledRows(first, last)) {
                const CGXStyle* style = columns ? store.GetStyle(0, line, kRowColumnStyle)
                                                : store.GetStyle(line, 0, kRowColumnStyle);
                content.lineStyles.emplace_back(line, *style);
            }
        }
        if ((options & kUndoRemoveSizes) != 0) {
            for (ROWCOL line = first; line <= last; ++line) {
                content.sizes.push_back(columns ? grid.ColumnWidth(line) : grid.RowHeight(line));
            }
        }
        return content;
    }

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        BOOL inserted = m_columns ? grid.InsertColumns(m_first, m_count, kRedrawNone, commandType)
                                  : grid.InsertRows(m_first, m_count, kRedrawNone, commandType);
        if (!inserted) {
            return nullptr;
        }
        CGXCellStore& store = grid.CellStore();
        for (const RemovedLines::Cell& cell : m_content.cells) {
            ROWCOL row = m_columns ? cell.other : cell.line;
            ROWCOL column = m_columns ? cell.line : cell.other;
            store.StoreStyle(row, column, &cell.style, kStyleCopy);
        }
        for (const auto& [line, style] : m_content.lineStyles) {
            if (m_columns) {
                store.StoreStyle(0, line, &style, kStyleCopy, kRowColumnStyle);
            } else {
                store.StoreStyle(line, 0, &style, kStyleCopy, kRowColumnStyle);
            }
        }
        if (!m_content.sizes.empty()) {
            ROWCOL last = m_first + static_cast<ROWCOL>(m_content.sizes.size()) - 1;
            if (m_columns) {
                grid.AssignColumnWidths(m_first, last, 0, m_content.sizes.data(), kRedrawNone,
                                        commandType);
            } else {
                grid.AssignRowHeights(m_first, last, 0, m_content.sizes.data(), kRedrawNone,
                                      commandType);
            }
        }
        grid.RepaintGrid();
        return std::make_unique<InsertedLinesUndo>(Description(), m_columns, m_first, m_count);
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    ROWCOL m_count;
    RemovedLines m_content;
};

std::unique_ptr<CGXUndoRecord> InsertedLinesUndo::Apply(CGXGridCore& grid, int commandType) {
    ROWCOL last = m_first + m_count - 1;
    int options = kUndoRemoveCells | kUndoRemoveSizes;
    RemovedLines content = RemovedLinesUndo::Capture(grid, m_columns, m_first, last, options);
    BOOL removed = m_columns ? grid.DeleteGridColumns(m_first, last, kRedrawInvalidate, commandType)
                             : grid.DeleteGridRows(m_first, last, kRedrawInvalidate, commandType);
    if (!removed) {
        return nullptr;
    }
    return std::make_unique<RemovedLinesUndo>(Description(), m_columns, m_first, m_count,
                                              std::move(content));
}

// Lines that were moved: undo moves them back.
class MovedLinesUndo : public CGXUndoRecord {
  public:
    MovedLinesUndo(CString description, BOOL columns, ROWCOL first, ROWCOL last, ROWCOL destination)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_last(last),
          m_destination(destination) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        // Where the block stands after the move, and where it goes back to.
        ROWCOL count = m_last - m_first + 1;
        ROWCOL movedFirst = m_destination < m_first ? m_destination : m_destination - count;
        ROWCOL back = m_destination < m_first ? m_last + 1 : m_first;
        BOOL moved = m_columns ? grid.MoveColumns(movedFirst, movedFirst + count - 1, back,
                                                  kRedrawInvalidate, commandType)
                               : grid.MoveRows(movedFirst, movedFirst + count - 1, back,
                                               kRedrawInvalidate, commandType);
        if (!moved) {
            return nullptr;
        }
        return std::make_unique<MovedLinesUndo>(Description(), m_columns, movedFirst,
                                                movedFirst + count - 1, back);
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    ROWCOL m_last;
    ROWCOL m_destination;
};

// Lines that were put into a new order: undo puts the old order back.
class OrderUndo : public CGXUndoRecord {
  public:
    OrderUndo(CString description, BOOL columns, ROWCOL first, std::vector<ROWCOL> order)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_order(std::move(order)) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int) override {
        std::vector<ROWCOL> inverse(m_order.size());
        for (size_t i = 0; i < m_order.size(); ++i) {
            inverse[m_order[i]] = static_cast<ROWCOL>(i);
        }
        if (m_columns) {
            grid.ApplyColumnOrder(m_first, inverse);
        } else {
            grid.ApplyRowOrder(m_first, inverse);
        }
        return std::make_unique<OrderUndo>(Description(), m_columns, m_first, std::move(inverse));
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    std::vector<ROWCOL> m_order;
};

}  // namespace

// ---- Inserting, removing, moving and sorting ----

BOOL CGXGridCore::InsertRows(ROWCOL row, ROWCOL count, UINT flags, int commandType) {
    return InsertGridLines(FALSE, row, count, flags, commandType);
}

BOOL CGXGridCore::InsertColumns(ROWCOL column, ROWCOL count, UINT flags, int commandType) {
    return InsertGridLines(TRUE, column, count, flags, commandType);
}

BOOL CGXGridCore::DeleteGridRows(ROWCOL first, ROWCOL last, UINT flags, int commandType) {
    return RemoveGridLines(FALSE, first, last, flags, commandType);
}

BOOL CGXGridCore::DeleteGridColumns(ROWCOL first, ROWCOL last, UINT flags, int commandType) {
    return RemoveGridLines(TRUE, first, last, flags, commandType);
}

BOOL CGXGridCore::MoveRows(ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags,
                           int commandType) {
    return MoveGridLines(FALSE, first, last, destination, flags, commandType);
}

BOOL CGXGridCore::MoveColumns(ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags,
                              int commandType) {
    return MoveGridLines(TRUE, first, last, destination, flags, commandType);
}

BOOL CGXGridCore::InsertGridLines(BOOL columns, ROWCOL at, ROWCOL count, UINT flags,
                                  int commandType) {
    const ROWCOL lines = columns ? CurrentColumnCount() : CurrentRowCount();
    if (count == 0 || at == 0 || at > lines + 1) {
        return FALSE;
    }
    if (!(columns ? InsertDataColumns(at, count, TRUE) : InsertDataRows(at, count, TRUE))) {
        return FALSE;
    }
    if (commandType == kCommandDo) {
        RecordUndo(std::make_unique<InsertedLinesUndo>(GridKit::Text(kTextUndoInsertRows), columns,
                                                       at, count));
    }
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::RemoveGridLines(BOOL columns, ROWCOL first, ROWCOL last, UINT flags,
                                  int commandType) {
    const ROWCOL lines = columns ? CurrentColumnCount() : CurrentRowCount();
    if (first == 0 || first > last || first > lines) {
        return FALSE;
    }
    last = std::min(last, lines);
    std::unique_ptr<CGXUndoRecord> record;
    if (commandType == kCommandDo && IsRecordingUndo()) {
        const int options = columns ? Param().m_nRemoveColumnsUndo : Param().m_nRemoveRowsUndo;
        record = std::make_unique<RemovedLinesUndo>(
            GridKit::Text(kTextUndoDeleteRows), columns, first, last - first + 1,
            RemovedLinesUndo::Capture(*this, columns, first, last, options));
    }
    if (!(columns ? RemoveDataColumns(first, last, TRUE) : RemoveDataRows(first, last, TRUE))) {
        return FALSE;
    }
    if (record) {
        RecordUndo(std::move(record));
    }
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::MoveGridLines(BOOL columns, ROWCOL first, ROWCOL last, ROWCOL destination,
                                UINT flags, int commandType) {
    const ROWCOL lines = columns ? CurrentColumnCount() : CurrentRowCount();
    if (first == 0 || first > last || last > lines || destination == 0 || destination > lines + 1 ||
        (destination >= first && destination <= last + 1)) {
        return FALSE;
    }
    if (!(columns ? MoveDataColumns(first, last, destination, FALSE)
                  : MoveDataRows(first, last, destination, FALSE))) {
        return FALSE;
    }
    if (commandType == kCommandDo) {
        RecordUndo(std::make_unique<MovedLinesUndo>(GridKit::Text(kTextUndoMoveRows), columns,
                                                    first, last, destination));
    }
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::InsertDataRows(ROWCOL row, ROWCOL count, BOOL updateDisplay) {
    CGXCellStore& store = Param().m_data;
    if (row <= store.RowCount() + 1) {
        store.InsertRows(row, count);
    }
    if (updateDisplay) {
        AfterRowsInserted(row, count, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::InsertDataColumns(ROWCOL column, ROWCOL count, BOOL updateDisplay) {
    CGXCellStore& store = Param().m_data;
    if (column <= store.ColumnCount() + 1) {
        store.InsertColumns(column, count);
    }
    if (updateDisplay) {
        AfterColumnsInserted(column, count, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::RemoveDataRows(ROWCOL first, ROWCOL last, BOOL updateDisplay) {
    if (first > last) {
        return FALSE;
    }
    Param().m_data.RemoveRows(first, last);
    if (updateDisplay) {
        AfterRowsRemoved(first, last, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::RemoveDataColumns(ROWCOL first, ROWCOL last, BOOL updateDisplay) {
    if (first > last) {
        return FALSE;
    }
    Param().m_data.RemoveColumns(first, last);
    if (updateDisplay) {
        AfterColumnsRemoved(first, last, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::MoveDataRows(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) {
    BOOL moved = processed;
    CGXGridParam& param = Param();
    if (first <= param.m_data.RowCount()) {
        param.m_data.MoveRows(first, last, destination);
        moved = TRUE;
    }
    param.m_rowHeights.MoveLines(first, last, destination);
    if (m_currentRow != kNoRowCol) {
        if (std::optional<ROWCOL> row = MoveMapping(first, last, destination)(m_currentRow)) {
            ShiftCurrentCell(*row, m_currentColumn);
        }
    }
    RemapAnchor(m_anchorRow, MoveMapping(first, last, destination));
    m_selection.Clear();
    InvalidateStyleCache();
    return moved;
}

BOOL CGXGridCore::MoveDataColumns(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) {
    BOOL moved = processed;
    CGXGridParam& param = Param();
    if (first <= param.m_data.ColumnCount()) {
        param.m_data.MoveColumns(first, last, destination);
        moved = TRUE;
    }
    param.m_columnWidths.MoveLines(first, last, destination);
    if (m_currentColumn != kNoRowCol) {
        if (std::optional<ROWCOL> column = MoveMapping(first, last, destination)(m_currentColumn)) {
            ShiftCurrentCell(m_currentRow, *column);
        }
    }
    RemapAnchor(m_anchorColumn, MoveMapping(first, last, destination));
    m_selection.Clear();
    InvalidateStyleCache();
    return moved;
}

namespace {

// Compares two cell values: as numbers when both cells hold numbers, else as byte strings.
int CompareValues(const CString& a, int typeA, const CString& b, int typeB) {
    if (typeA == kValueNumber && typeB == kValueNumber) {
        double x = std::strtod(a.c_str(), nullptr);
        double y = std::strtod(b.c_str(), nullptr);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.compare(b);
}

// The stable order of `count` lines after their keys: order[i] is the offset of the line that
// comes to position i.
std::vector<ROWCOL> SortOrder(ROWCOL count, const std::vector<CGXSortKey>& keys,
                              const std::function<const CGXStyle&(ROWCOL, size_t)>& keyStyle) {
    std::vector<ROWCOL> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](ROWCOL a, ROWCOL b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const CGXStyle& x = keyStyle(a, k);
            const CGXStyle& y = keyStyle(b, k);
            int result =
                CompareValues(x.GetValue(), x.GetValueType(), y.GetValue(), y.GetValueType());
            if (result != 0) {
                return keys[k].order == 1 ? result > 0 : result < 0;
            }
        }
        return false;
    });
    return order;
}

}  // namespace

BOOL CGXGridCore::SortRowRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                               UINT flags) {
    if (!range.IsValid() || keys.empty()) {
        return FALSE;
    }
    if (range.IsTable() || range.IsColumns()) {
        ReachRowsUpTo(kUpToTheEnd, 0);
    }
    CGXRange bounds = range.Bounds(CurrentRowCount(), CurrentColumnCount());
    if (!bounds.IsValid()) {
        return FALSE;
    }
    ROWCOL first = std::max(bounds.top, FirstDataRow());
    if (first > bounds.bottom) {
        return FALSE;
    }
    ROWCOL count = bounds.bottom - first + 1;
    std::vector<std::vector<CGXStyle>> values(count);
    for (ROWCOL i = 0; i < count; ++i) {
        for (const CGXSortKey& key : keys) {
            CGXStyle style;
            LookupStyle(first + i, key.key, style);
            values[i].push_back(std::move(style));
        }
    }
    std::vector<ROWCOL> order = SortOrder(
        count, keys, [&](ROWCOL line, size_t key) -> const CGXStyle& { return values[line][key]; });
    ApplyRowOrder(first, order);
    CGXGridParam& param = Param();
    param.m_nSortedRow = -1;
    param.m_nSortColumn = keys[0].key;
    param.m_bSortAscending = keys[0].order != 1;
    RecordUndo(std::make_unique<OrderUndo>(GridKit::Text(kTextUndoSort), FALSE, first, order));
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::SortColumnRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                                  UINT flags) {
    if (!range.IsValid() || keys.empty()) {
        return FALSE;
    }
    if (range.IsTable() || range.IsRows()) {
        ReachRowsUpTo(0, kUpToTheEnd);
    }
    CGXRange bounds = range.Bounds(CurrentRowCount(), CurrentColumnCount());
    if (!bounds.IsValid()) {
        return FALSE;
    }
    ROWCOL first = std::max(bounds.left, FirstDataColumn());
    if (first > bounds.right) {
        return FALSE;
    }
    ROWCOL count = bounds.right - first + 1;
    std::vector<std::vector<CGXStyle>> values(count);
    for (ROWCOL i = 0; i < count; ++i) {
        for (const CGXSortKey& key : keys) {
            CGXStyle style;
            LookupStyle(key.key, first + i, style);
            values[i].push_back(std::move(style));
        }
    }
    std::vector<ROWCOL> order = SortOrder(
        count, keys, [&](ROWCOL line, size_t key) -> const CGXStyle& { return values[line][key]; });
    ApplyColumnOrder(first, order);
    CGXGridParam& param = Param();
    param.m_nSortedRow = static_cast<LONG>(keys[0].key);
    param.m_nSortColumn = 0;
    param.m_bSortAscending = keys[0].order != 1;
    RecordUndo(std::make_unique<OrderUndo>(GridKit::Text(kTextUndoSort), TRUE, first, order));
    RepaintGrid(flags);
    return TRUE;
}

void CGXGridCore::ApplyRowOrder(ROWCOL first, const std::vector<ROWCOL>& order) {
    CGXGridParam& param = Param();
    param.m_data.ReorderRows(first, order);
    param.m_rowHeights.ReorderLines(first, order);
    if (m_currentRow != kNoRowCol) {
        if (std::optional<ROWCOL> row = ReorderMapping(first, order)(m_currentRow)) {
            ShiftCurrentCell(*row, m_currentColumn);
        }
    }
    InvalidateStyleCache();
    RepaintGrid();
}

void CGXGridCore::ApplyColumnOrder(ROWCOL first, const std::vector<ROWCOL>& order) {
    CGXGridParam& param = Param();
    param.m_data.ReorderColumns(first, order);
    param.m_columnWidths.ReorderLines(first, order);
    if (m_currentColumn != kNoRowCol) {
        if (std::optional<ROWCOL> column = ReorderMapping(first, order)(m_currentColumn)) {
            ShiftCurrentCell(m_currentRow, *column);
        }
    }
    InvalidateStyleCache();
    RepaintGrid();
}
