#include "platform/grid/CGXGridCore.h"

#include <algorithm>
#include <utility>

// ---- Selection ----

BOOL CGXGridCore::SelectRange(const CGXRange& range, BOOL addToSelection, UINT flags) {
    if (!range.IsValid() || !BeforeSelectionChange(&range)) {
        return FALSE;
    }
    if (!addToSelection) {
        for (const CGXRange& old : m_selection.Ranges()) {
            RepaintCells(old, flags);
        }
        m_selection.Clear();
    }
    m_selection.Add(range);
    RepaintCells(range, flags);
    return TRUE;
}

void CGXGridCore::ReplaceLastRange(const CGXRange& range) {
    CGXRange* last = m_selection.Last();
    if (last == nullptr) {
        SelectRange(range, TRUE);
        return;
    }
    if (*last == range || !BeforeSelectionChange(&range)) {
        return;
    }
    RepaintCells(*last, kRedrawInvalidate);
    *last = range;
    RepaintCells(range, kRedrawInvalidate);
}

void CGXGridCore::ClearSelection(UINT flags) {
    if (m_selection.IsEmpty() || !BeforeSelectionChange(nullptr)) {
        return;
    }
    for (const CGXRange& old : m_selection.Ranges()) {
        RepaintCells(old, flags);
    }
    m_selection.Clear();
}

BOOL CGXGridCore::IsCellSelected(ROWCOL row, ROWCOL column) const {
    return m_selection.Contains(row, column);
}

size_t CGXGridCore::SelectedRowRanges(std::vector<ROWCOL>& firstRows, std::vector<ROWCOL>& lastRows,
                                      BOOL wholeRowsOnly, BOOL useCurrentCell) {
    firstRows.clear();
    lastRows.clear();
    ROWCOL count = CurrentRowCount();
    std::vector<std::pair<ROWCOL, ROWCOL>> spans;
    for (const CGXRange& range : m_selection.Ranges()) {
        BOOL spansRows = range.IsRows() || range.IsTable() ||
                         (range.IsCells() && (!wholeRowsOnly || range.left == 0));
        if (!spansRows) {
            continue;
        }
        ROWCOL first = range.IsTable() ? FirstDataRow() : std::max(range.top, FirstDataRow());
        ROWCOL last = range.IsTable() ? count : std::min(range.bottom, count);
        if (first <= last) {
            spans.emplace_back(first, last);
        }
    }
    if (spans.empty() && useCurrentCell && m_currentRow != kNoRowCol) {
        spans.emplace_back(m_currentRow, m_currentRow);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [first, last] : spans) {
        if (!lastRows.empty() && first <= lastRows.back() + 1) {
            lastRows.back() = std::max(lastRows.back(), last);
            continue;
        }
        firstRows.push_back(first);
        lastRows.push_back(last);
    }
    return firstRows.size();
}

void CGXGridCore::MousePressed(ROWCOL row, ROWCOL column, UINT keys) {
    m_mouseSelecting = FALSE;
    if (row == kNoRowCol || column == kNoRowCol) {
        return;
    }
    BOOL shift = (keys & kKeyShift) != 0;
    BOOL control = (keys & kKeyControl) != 0;
    BOOL headerRow = row <= FixedHeaderRows();
    BOOL headerColumn = column <= FixedHeaderColumns();
    if (headerRow && headerColumn) {
        if (SelectRange(CGXRange::Table())) {
            m_anchorRow = kNoRowCol;
            m_anchorColumn = kNoRowCol;
        }
        return;
    }
    if (headerColumn) {
        if (shift && m_anchorRow != kNoRowCol && m_dragKind == CGXRange::Kind::Rows) {
            ReplaceLastRange(CGXRange::Rows(m_anchorRow, row));
        } else {
            // The clicked row takes the current cell (its record becomes current), in the
            // column it stood in.
            ROWCOL currentColumn = m_currentRow != kNoRowCol ? m_currentColumn : FirstDataColumn();
            if (!IsCurrentCell(row) && !PlaceCurrentCell(row, currentColumn)) {
                return;
            }
            if (!SelectRange(CGXRange::Rows(row, row), control)) {
                return;
            }
            m_anchorRow = row;
        }
        m_dragKind = CGXRange::Kind::Rows;
        m_mouseSelecting = TRUE;
        return;
    }
    if (headerRow) {
        if (!shift && !control && Param().m_bColumnDragMove) {
            for (size_t i = 0; i < m_selection.Count(); ++i) {
                const CGXRange& range = m_selection[i];
                if (range.IsColumns() && range.ContainsColumn(column)) {
                    m_movingColumns = TRUE;
                    m_moveFirst = std::max(range.left, FirstDataColumn());
                    m_moveLast = std::min(range.right, CurrentColumnCount());
                    m_moveTarget = kNoRowCol;
                    m_movePressedColumn = column;
                    m_moveDragged = FALSE;
                    return;
                }
            }
        }
        if (shift && m_anchorColumn != kNoRowCol && m_dragKind == CGXRange::Kind::Columns) {
            ReplaceLastRange(CGXRange::Columns(m_anchorColumn, column));
        } else {
            if (!SelectRange(CGXRange::Columns(column, column), control)) {
                return;
            }
            m_anchorColumn = column;
        }
        m_dragKind = CGXRange::Kind::Columns;
        m_mouseSelecting = TRUE;
        return;
    }
    if (shift && m_anchorRow != kNoRowCol && m_anchorColumn != kNoRowCol &&
        m_dragKind == CGXRange::Kind::Cells) {
        SelectRange(CGXRange(m_anchorRow, m_anchorColumn, row, column), control);
        return;
    }
    if (!control) {
        ClearSelection();
    }
    if (!PlaceCurrentCell(row, column)) {
        return;
    }
    m_anchorRow = row;
    m_anchorColumn = column;
    m_dragKind = CGXRange::Kind::Cells;
    m_mouseSelecting = TRUE;
}

void CGXGridCore::MouseDragged(ROWCOL row, ROWCOL column) {
    if (!m_mouseSelecting || row == kNoRowCol || column == kNoRowCol) {
        return;
    }
    row = std::min(row, CurrentRowCount());
    column = std::min(column, CurrentColumnCount());
    switch (m_dragKind) {
        case CGXRange::Kind::Rows:
            ReplaceLastRange(CGXRange::Rows(m_anchorRow, std::max(row, FirstDataRow())));
            break;
        case CGXRange::Kind::Columns:
            ReplaceLastRange(
                CGXRange::Columns(m_anchorColumn, std::max(column, FirstDataColumn())));
            break;
        case CGXRange::Kind::Cells: {
            row = std::max(row, FirstDataRow());
            column = std::max(column, FirstDataColumn());
            CGXRange block(m_anchorRow, m_anchorColumn, row, column);
            if (m_selection.IsEmpty()) {
                if (!block.IsOneCell()) {
                    SelectRange(block, TRUE);
                }
            } else {
                ReplaceLastRange(block);
            }
            break;
        }
        case CGXRange::Kind::Table:
            break;
    }
}

void CGXGridCore::DragColumnsTo(int x) {
    if (!m_movingColumns) {
        return;
    }
    m_moveDragged = TRUE;
    ROWCOL target = kNoRowCol;
    const std::vector<ROWCOL> columns = VisibleColumns();
    for (ROWCOL column : columns) {
        if (column < FirstDataColumn()) {
            continue;
        }
        const auto left = static_cast<int>(ColumnLeft(column));
        const int width = ColumnWidth(column);
        if (x < left + width / 2) {
            target = column;
            break;
        }
        target = column + 1;
    }
    if (target != kNoRowCol && target >= m_moveFirst && target <= m_moveLast + 1) {
        target = kNoRowCol;
    }
    if (target != m_moveTarget) {
        m_moveTarget = target;
        RepaintGrid(kRedrawInvalidate, FALSE);
    }
}

void CGXGridCore::MouseReleased() {
    m_mouseSelecting = FALSE;
    if (!m_movingColumns) {
        return;
    }
    m_movingColumns = FALSE;
    const ROWCOL target = std::exchange(m_moveTarget, kNoRowCol);
    if (!m_moveDragged) {
        // A click, not a drag: the clicked column alone is selected, as on any header.
        if (SelectRange(CGXRange::Columns(m_movePressedColumn, m_movePressedColumn))) {
            m_anchorColumn = m_movePressedColumn;
            m_dragKind = CGXRange::Kind::Columns;
        }
        return;
    }
    if (target == kNoRowCol) {
        RepaintGrid(kRedrawInvalidate, FALSE);
        return;
    }
    const ROWCOL count = m_moveLast - m_moveFirst + 1;
    if (MoveColumns(m_moveFirst, m_moveLast, target)) {
        const ROWCOL first = target > m_moveLast ? target - count : target;
        SelectRange(CGXRange::Columns(first, first + count - 1));
    }
}

void CGXGridCore::MouseButtonDown(int x, int y, UINT keys) {
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (!CellAtPoint(x, y, row, column)) {
        return;
    }
    BOOL wasCurrent = IsCurrentCell(row, column);
    MousePressed(row, column, keys);
    if (keys != 0 || !IsCurrentCell(row, column)) {
        return;
    }
    CGXControl* control = CurrentCellControl();
    if (control == nullptr) {
        return;
    }
    RECT rect = CellRect(row, column);
    if (!control->Clicked(row, column, rect, x, y) && wasCurrent) {
        control->ClickedWhenCurrent(row, column, rect, x, y);
    }
}
