#include "platform/grid/CGXGridCore.h"

#include <algorithm>

// Keeps PlaceCurrentCell from running again while a hook it calls moves the current cell.
class CGXGridCore::MoveGuard {
  public:
    explicit MoveGuard(CGXGridCore& grid) : m_grid(grid) { m_grid.m_bMovingCurrentCell = TRUE; }
    ~MoveGuard() { m_grid.m_bMovingCurrentCell = FALSE; }
    MoveGuard(const MoveGuard&) = delete;
    MoveGuard& operator=(const MoveGuard&) = delete;

  private:
    CGXGridCore& m_grid;
};

// ---- The current cell ----

BOOL CGXGridCore::GetCurrentCell(ROWCOL& row, ROWCOL& column) const {
    if (m_currentRow == kNoRowCol) {
        return FALSE;
    }
    row = m_currentRow;
    column = m_currentColumn;
    return TRUE;
}

BOOL CGXGridCore::IsCurrentCell(ROWCOL row, ROWCOL column) const {
    if (m_currentRow == kNoRowCol || row != m_currentRow) {
        return FALSE;
    }
    return column == kNoRowCol || column == m_currentColumn;
}

BOOL CGXGridCore::PlaceCurrentCell(ROWCOL row, ROWCOL column, UINT flags) {
    if (m_bMovingCurrentCell) {
        return FALSE;
    }
    MoveGuard guard(*this);
    ROWCOL oldRow = m_currentRow;
    ROWCOL oldColumn = m_currentColumn;
    BOOL header = row <= FixedHeaderRows() || column <= FixedHeaderColumns();
    if (!header) {
        ReachRowsUpTo(row, column);
        if (row > CurrentRowCount() || column > CurrentColumnCount()) {
            return FALSE;
        }
        if (row == oldRow && column == oldColumn) {
            if ((flags & kScrollIntoView) != 0) {
                ScrollCellIntoView(row, column);
            }
            return TRUE;
        }
        if (!CanSelectCell(row, column, oldRow, oldColumn)) {
            return FALSE;
        }
    } else if (oldRow == kNoRowCol) {
        return TRUE;
    }
    BOOL repaintOld = TRUE;
    if (oldRow != kNoRowCol) {
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && control->IsModified() && !control->Store()) {
            return FALSE;
        }
        repaintOld =
            CellBeingLeft(oldRow, oldColumn, header ? kNoRowCol : row, header ? kNoRowCol : column);
        if (control != nullptr) {
            control->SetActive(FALSE);
        }
    }
    CGXGridParam& param = Param();
    if (header) {
        ForgetCurrentCell();
    } else {
        m_currentRow = row;
        m_currentColumn = column;
        InvalidateStyleCache();
        if (CGXControl* control = CurrentCellControl()) {
            control->Init(row, column);
        }
        param.m_nRememberedRow = row;
        param.m_nRememberedColumn = column;
        if ((flags & kScrollIntoView) != 0) {
            ScrollCellIntoView(row, column);
        }
    }
    UINT redraw = flags & ~kScrollIntoView;
    if (oldRow != kNoRowCol && repaintOld) {
        RepaintCells(CGXRange(oldRow, oldColumn), redraw);
    }
    if (!header) {
        RepaintCells(CGXRange(row, column), redraw);
    }
    // The headers that mark the current row and column.
    if (param.m_bMarkRowHeader) {
        if (oldRow != kNoRowCol) {
            RepaintCells(CGXRange(oldRow, 0), redraw);
        }
        if (!header) {
            RepaintCells(CGXRange(row, 0), redraw);
        }
    }
    if (param.m_bMarkColumnHeader) {
        if (oldRow != kNoRowCol) {
            RepaintCells(CGXRange(0, oldColumn), redraw);
        }
        if (!header) {
            RepaintCells(CGXRange(0, column), redraw);
        }
    }
    if (!header) {
        CurrentCellMovedTo(row, column, oldRow, oldColumn);
    }
    return TRUE;
}

BOOL CGXGridCore::IsSelectableCell(ROWCOL row, ROWCOL column) {
    if (row < FirstDataRow() || column < FirstDataColumn() || row > CurrentRowCount() ||
        column > CurrentColumnCount() || RowHeight(row) == 0 || ColumnWidth(column) == 0) {
        return FALSE;
    }
    CGXStyle style;
    LookupStyle(row, column, style);
    return style.GetEnabled();
}

BOOL CGXGridCore::FindSelectableCell(int direction, ROWCOL& row, ROWCOL& column) {
    struct ProbeFlag {
        explicit ProbeFlag(BOOL& flag) : m_flag(flag) { m_flag = TRUE; }
        ~ProbeFlag() { m_flag = FALSE; }
        ProbeFlag(const ProbeFlag&) = delete;
        ProbeFlag& operator=(const ProbeFlag&) = delete;
        BOOL& m_flag;
    } probing(m_bProbingCells);
    ROWCOL r = row;
    ROWCOL c = column;
    while (true) {
        ReachRowsUpTo(r, c);
        if (r > CurrentRowCount() || c > CurrentColumnCount() || r < FirstDataRow() ||
            c < FirstDataColumn()) {
            return FALSE;
        }
        if (IsSelectableCell(r, c)) {
            row = r;
            column = c;
            return TRUE;
        }
        switch (direction) {
            case kMoveUp:
                if (r == 0) {
                    return FALSE;
                }
                --r;
                break;
            case kMoveDown:
                ++r;
                break;
            case kMoveLeft:
                if (c == 0) {
                    return FALSE;
                }
                --c;
                break;
            case kMoveRight:
                ++c;
                break;
            default:
                return FALSE;
        }
    }
}

BOOL CGXGridCore::FindFirstSelectable(ROWCOL& row, ROWCOL& column, BOOL backwards) {
    // Row by row from the given cell: first along the row, then on to the next row.
    ROWCOL r = row;
    ROWCOL c = column;
    while (true) {
        ReachRowsUpTo(r, c);
        if (r < FirstDataRow() || r > CurrentRowCount()) {
            return FALSE;
        }
        ROWCOL found = c;
        if (FindSelectableCell(backwards ? kMoveLeft : kMoveRight, r, found)) {
            row = r;
            column = found;
            return TRUE;
        }
        if (backwards) {
            if (r == FirstDataRow()) {
                return FALSE;
            }
            --r;
            c = CurrentColumnCount();
        } else {
            ++r;
            c = FirstDataColumn();
        }
    }
}

BOOL CGXGridCore::FindTarget(int direction, ROWCOL count, ROWCOL& row, ROWCOL& column) {
    ROWCOL firstRow = FirstDataRow();
    ROWCOL firstColumn = FirstDataColumn();
    count = std::max<ROWCOL>(count, 1);
    auto searchBack = [&](int towards, ROWCOL origin) {
        // Nothing selectable at the far end: the nearest one before it, but beyond the origin.
        ROWCOL r = row;
        ROWCOL c = column;
        if (!FindSelectableCell(towards, r, c)) {
            return FALSE;
        }
        BOOL progressed = towards == kMoveDown    ? r < origin
                          : towards == kMoveUp    ? r > origin
                          : towards == kMoveRight ? c < origin
                                                  : c > origin;
        if (!progressed) {
            return FALSE;
        }
        row = r;
        column = c;
        return TRUE;
    };
    ROWCOL origin = 0;
    switch (direction) {
        case kMoveUp:
        case kMovePageUp: {
            ROWCOL step =
                direction == kMovePageUp ? count * static_cast<ROWCOL>(ScrollRowsPerPage()) : count;
            if (row <= firstRow) {
                return FALSE;
            }
            origin = row;
            row = row - firstRow > step ? row - step : firstRow;
            if (FindSelectableCell(kMoveUp, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveDown, origin);
        }
        case kMoveDown:
        case kMovePageDown: {
            ROWCOL step = direction == kMovePageDown
                              ? count * static_cast<ROWCOL>(ScrollRowsPerPage())
                              : count;
            origin = row;
            ROWCOL target = row + step < row ? kUpToTheEnd : row + step;
            ReachRowsUpTo(target, column);
            row = std::min(target, CurrentRowCount());
            if (row <= origin) {
                return FALSE;
            }
            if (FindSelectableCell(kMoveDown, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveUp, origin);
        }
        case kMoveLeft: {
            if (column <= firstColumn) {
                return FALSE;
            }
            origin = column;
            column = column - firstColumn > count ? column - count : firstColumn;
            if (FindSelectableCell(kMoveLeft, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveRight, origin);
        }
        case kMoveRight: {
            origin = column;
            ROWCOL target = column + count < column ? kUpToTheEnd : column + count;
            ReachRowsUpTo(row, target);
            column = std::min(target, CurrentColumnCount());
            if (column <= origin) {
                return FALSE;
            }
            if (FindSelectableCell(kMoveRight, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveLeft, origin);
        }
        case kMoveFirstRow:
            row = firstRow;
            return FindSelectableCell(kMoveDown, row, column);
        case kMoveLastRow:
            ReachRowsUpTo(kUpToTheEnd, column);
            row = CurrentRowCount();
            return FindSelectableCell(kMoveUp, row, column);
        case kMoveFirstColumn:
            column = firstColumn;
            return FindSelectableCell(kMoveRight, row, column);
        case kMoveLastColumn:
            ReachRowsUpTo(row, kUpToTheEnd);
            column = CurrentColumnCount();
            return FindSelectableCell(kMoveLeft, row, column);
        case kMoveFirstCell:
            row = firstRow;
            column = firstColumn;
            return FindFirstSelectable(row, column, FALSE);
        case kMoveLastCell:
            ReachRowsUpTo(kUpToTheEnd, kUpToTheEnd);
            row = CurrentRowCount();
            column = CurrentColumnCount();
            return FindFirstSelectable(row, column, TRUE);
        default:
            return FALSE;
    }
}

BOOL CGXGridCore::StepCurrentCell(int direction, ROWCOL count, BOOL process) {
    ROWCOL row = 0;
    ROWCOL column = 0;
    BOOL hadCurrent = GetCurrentCell(row, column);
    if (!hadCurrent) {
        // Without a current cell every move starts from the first cell.
        row = FirstDataRow();
        column = FirstDataColumn();
        if (!FindFirstSelectable(row, column, FALSE)) {
            return FALSE;
        }
        if (direction != kMoveLastRow && direction != kMoveLastColumn &&
            direction != kMoveLastCell) {
            return PlaceCurrentCell(row, column,
                                    kRedrawInvalidate | (process ? kScrollIntoView : 0));
        }
    }
    ROWCOL oldRow = row;
    ROWCOL oldColumn = column;
    BOOL found = FindTarget(direction, count, row, column);
    if (!found || (hadCurrent && row == oldRow && column == oldColumn)) {
        // The current cell is the target (or the edge is reached): the view still comes to it,
        // as it may have been scrolled away.
        if (hadCurrent && process) {
            ScrollCellIntoView(oldRow, oldColumn);
        }
        return FALSE;
    }
    if ((direction == kMovePageUp || direction == kMovePageDown) && process) {
        // A page move scrolls the view by as many rows as the current cell moves.
        ROWCOL distance = row > oldRow ? row - oldRow : oldRow - row;
        ScrollGrid(row > oldRow ? kMoveDown : kMoveUp, distance, kRedrawInvalidate);
    }
    if (!PlaceCurrentCell(row, column, kRedrawInvalidate | (process ? kScrollIntoView : 0))) {
        return FALSE;
    }
    if (process && !m_selection.IsEmpty()) {
        ClearSelection();
    }
    return TRUE;
}

BOOL CGXGridCore::MoveCurrentCellBy(int enterKeyAction) {
    if (enterKeyAction < kMoveUp || enterKeyAction > kMoveRight) {
        return FALSE;
    }
    return StepCurrentCell(enterKeyAction, 1, TRUE);
}

BOOL CGXGridCore::SyncCurrentCellEdit(BOOL store, UINT flags, BOOL notify) {
    CGXControl* control = CurrentCellControl();
    if (control == nullptr) {
        return TRUE;
    }
    if (store) {
        return control->IsModified() ? control->Store() : TRUE;
    }
    BOOL wasModified = control->IsModified();
    control->Reset();
    if (wasModified && notify) {
        CellEditCanceled(m_currentRow, m_currentColumn);
    }
    RepaintCells(CGXRange(m_currentRow, m_currentColumn), flags);
    return TRUE;
}

BOOL CGXGridCore::EndCurrentCellEdit() {
    if (!SyncCurrentCellEdit(TRUE)) {
        return FALSE;
    }
    if (CGXControl* control = CurrentCellControl()) {
        control->SetActive(FALSE);
    }
    return TRUE;
}

BOOL CGXGridCore::CanEditCells() {
    if (WholeGridReadOnly() || m_currentRow == kNoRowCol) {
        return FALSE;
    }
    CGXStyle style;
    LookupStyle(m_currentRow, m_currentColumn, style);
    return !style.GetReadOnly();
}

void CGXGridCore::ForgetCurrentCell() {
    if (m_currentRow == kNoRowCol) {
        return;
    }
    if (CGXControl* control = CurrentCellControl()) {
        control->SetActive(FALSE);
    }
    RECT old = CellRect(m_currentRow, m_currentColumn);
    m_currentRow = kNoRowCol;
    m_currentColumn = kNoRowCol;
    InvalidateStyleCache();
    Invalidate(old, kRedrawInvalidate);
}

void CGXGridCore::ResetCurrentCellMove() {
    m_bMovingCurrentCell = FALSE;
}

CGXControl* CGXGridCore::CellControl(ROWCOL row, ROWCOL column) {
    CGXStyle style;
    LookupStyle(row, column, style);
    CGXControl* control = GetRegisteredControl(style.GetControl());
    return control != nullptr ? control : GetRegisteredControl(kControlText);
}

CGXControl* CGXGridCore::CurrentCellControl() {
    if (m_currentRow == kNoRowCol) {
        return nullptr;
    }
    return CellControl(m_currentRow, m_currentColumn);
}
