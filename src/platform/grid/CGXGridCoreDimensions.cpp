#include "platform/grid/CGXGridCore.h"

#include <algorithm>

#include "platform/grid/LineRemap.h"

// ---- Dimensions ----

ROWCOL CGXGridCore::CurrentRowCount() {
    return Param().m_data.RowCount();
}

ROWCOL CGXGridCore::CurrentColumnCount() {
    return Param().m_data.ColumnCount();
}

BOOL CGXGridCore::SetRowCount(ROWCOL count, UINT flags) {
    CGXCellStore& store = Param().m_data;
    ROWCOL old = store.RowCount();
    store.SetRowCount(count);
    if (count < old) {
        AfterRowsRemoved(count + 1, old, flags);
    } else {
        RepaintGrid(flags);
    }
    return TRUE;
}

BOOL CGXGridCore::SetColumnCount(ROWCOL count, UINT flags) {
    CGXCellStore& store = Param().m_data;
    ROWCOL old = store.ColumnCount();
    store.SetColumnCount(count);
    if (count < old) {
        AfterColumnsRemoved(count + 1, old, flags);
    } else {
        RepaintGrid(flags);
    }
    return TRUE;
}

ROWCOL CGXGridCore::FixedHeaderRows() const {
    return Param().m_nHeaderRows;
}

ROWCOL CGXGridCore::FixedHeaderColumns() const {
    return Param().m_nHeaderColumns;
}

ROWCOL CGXGridCore::FrozenRows() const {
    return Param().m_nFrozenRows;
}

ROWCOL CGXGridCore::FrozenColumns() const {
    return Param().m_nFrozenColumns;
}

void CGXGridCore::SetFrozen(ROWCOL rows, ROWCOL columns) {
    Param().m_nFrozenRows = rows;
    Param().m_nFrozenColumns = columns;
    m_topRow = FirstScrollRow();
    m_leftColumn = FirstScrollColumn();
    RepaintGrid();
}

ROWCOL CGXGridCore::FirstDataRow() const {
    return FixedHeaderRows() + 1;
}

ROWCOL CGXGridCore::FirstDataColumn() const {
    return FixedHeaderColumns() + 1;
}

ROWCOL CGXGridCore::FirstScrollRow() const {
    return FixedHeaderRows() + FrozenRows() + 1;
}

ROWCOL CGXGridCore::FirstScrollColumn() const {
    return FixedHeaderColumns() + FrozenColumns() + 1;
}

void CGXGridCore::ReachRowsUpTo(ROWCOL, ROWCOL) {}

void CGXGridCore::RowsAddedFrom(ROWCOL firstRow, UINT flags) {
    NotifyScrollbars();
    Invalidate(RangeRect(firstRow, kUpToTheEnd, 0, kUpToTheEnd), flags);
}

void CGXGridCore::ShiftCurrentCell(ROWCOL newRow, ROWCOL newColumn) {
    if (newRow == m_currentRow && newColumn == m_currentColumn) {
        return;
    }
    m_currentRow = newRow;
    m_currentColumn = newColumn;
    InvalidateStyleCache();
    if (CGXControl* control = CurrentCellControl()) {
        control->Relocate(newRow, newColumn);
    }
}

namespace {

// Shifts or drops the selection's ranges as lines are inserted or removed.
void AdjustRanges(CGXRangeList& selection, BOOL columns, const LineMapping& mapping) {
    CGXRangeList adjusted;
    for (const CGXRange& range : selection.Ranges()) {
        BOOL affected =
            columns ? (range.IsColumns() || range.IsCells()) : (range.IsRows() || range.IsCells());
        if (!affected) {
            adjusted.Add(range);
            continue;
        }
        ROWCOL first = columns ? range.left : range.top;
        ROWCOL last = columns ? range.right : range.bottom;
        std::optional<ROWCOL> newFirst;
        std::optional<ROWCOL> newLast;
        for (ROWCOL line = first; line <= last && !newFirst; ++line) {
            newFirst = mapping(line);
        }
        for (ROWCOL line = last; line >= first && !newLast; --line) {
            newLast = mapping(line);
            if (line == 0) {
                break;
            }
        }
        if (!newFirst || !newLast) {
            continue;
        }
        CGXRange moved = range;
        if (columns) {
            moved = range.IsColumns() ? CGXRange::Columns(*newFirst, *newLast)
                                      : CGXRange(range.top, *newFirst, range.bottom, *newLast);
        } else {
            moved = range.IsRows() ? CGXRange::Rows(*newFirst, *newLast)
                                   : CGXRange(*newFirst, range.left, *newLast, range.right);
        }
        adjusted.Add(moved);
    }
    selection = adjusted;
}

}  // namespace

void CGXGridCore::AfterRowsInserted(ROWCOL row, ROWCOL count, UINT flags) {
    if (count == 0) {
        return;
    }
    Param().m_rowHeights.InsertLines(row, count);
    if (m_currentRow != kNoRowCol && m_currentRow >= row) {
        ShiftCurrentCell(m_currentRow + count, m_currentColumn);
    }
    AdjustRanges(m_selection, FALSE, InsertMapping(row, count));
    RemapAnchor(m_anchorRow, InsertMapping(row, count));
    InvalidateStyleCache();
    NotifyScrollbars();
    Invalidate(RangeRect(row, kUpToTheEnd, 0, kUpToTheEnd), flags);
}

void CGXGridCore::AfterRowsRemoved(ROWCOL first, ROWCOL last, UINT flags) {
    if (first > last) {
        return;
    }
    Param().m_rowHeights.RemoveLines(first, last);
    if (m_currentRow != kNoRowCol && m_currentRow >= first) {
        if (m_currentRow <= last) {
            ForgetCurrentCell();
        } else {
            ShiftCurrentCell(m_currentRow - (last - first + 1), m_currentColumn);
        }
    }
    AdjustRanges(m_selection, FALSE, RemoveMapping(first, last));
    RemapAnchor(m_anchorRow, RemoveMapping(first, last));
    InvalidateStyleCache();
    ROWCOL lastTop = std::max(FirstScrollRow(), LastTopRow());
    if (m_topRow > lastTop) {
        m_topRow = lastTop;
        Invalidate(ViewRect(), flags);
    }
    NotifyScrollbars();
    Invalidate(RangeRect(first, kUpToTheEnd, 0, kUpToTheEnd), flags);
}

void CGXGridCore::AfterColumnsInserted(ROWCOL column, ROWCOL count, UINT flags) {
    if (count == 0) {
        return;
    }
    Param().m_columnWidths.InsertLines(column, count);
    if (m_currentColumn != kNoRowCol && m_currentColumn >= column) {
        ShiftCurrentCell(m_currentRow, m_currentColumn + count);
    }
    AdjustRanges(m_selection, TRUE, InsertMapping(column, count));
    RemapAnchor(m_anchorColumn, InsertMapping(column, count));
    InvalidateStyleCache();
    NotifyScrollbars();
    Invalidate(RangeRect(0, kUpToTheEnd, column, kUpToTheEnd), flags);
}

void CGXGridCore::AfterColumnsRemoved(ROWCOL first, ROWCOL last, UINT flags) {
    if (first > last) {
        return;
    }
    Param().m_columnWidths.RemoveLines(first, last);
    if (m_currentColumn != kNoRowCol && m_currentColumn >= first) {
        if (m_currentColumn <= last) {
            ForgetCurrentCell();
        } else {
            ShiftCurrentCell(m_currentRow, m_currentColumn - (last - first + 1));
        }
    }
    AdjustRanges(m_selection, TRUE, RemoveMapping(first, last));
    RemapAnchor(m_anchorColumn, RemoveMapping(first, last));
    InvalidateStyleCache();
    ROWCOL lastLeft = std::max(FirstScrollColumn(), LastLeftColumn());
    if (m_leftColumn > lastLeft) {
        m_leftColumn = lastLeft;
    }
    NotifyScrollbars();
    Invalidate(ViewRect(), flags);
}
