#include "platform/grid/CGXRange.h"

#include <algorithm>

CGXRange::CGXRange(ROWCOL row, ROWCOL column)
    : top(row), left(column), bottom(row), right(column), m_valid(TRUE) {}

CGXRange::CGXRange(ROWCOL topRow, ROWCOL leftColumn, ROWCOL bottomRow, ROWCOL rightColumn)
    : top(std::min(topRow, bottomRow)),
      left(std::min(leftColumn, rightColumn)),
      bottom(std::max(topRow, bottomRow)),
      right(std::max(leftColumn, rightColumn)),
      m_valid(TRUE) {}

CGXRange CGXRange::Rows(ROWCOL first, ROWCOL last) {
    CGXRange range(std::min(first, last), 0, std::max(first, last), 0);
    range.m_kind = Kind::Rows;
    return range;
}

CGXRange CGXRange::Columns(ROWCOL first, ROWCOL last) {
    CGXRange range(0, std::min(first, last), 0, std::max(first, last));
    range.m_kind = Kind::Columns;
    return range;
}

CGXRange CGXRange::Table() {
    CGXRange range(0, 0, 0, 0);
    range.m_kind = Kind::Table;
    return range;
}

BOOL CGXRange::IsOneCell() const {
    return m_valid && m_kind == Kind::Cells && top == bottom && left == right;
}

BOOL CGXRange::ContainsRow(ROWCOL row) const {
    if (!m_valid) {
        return FALSE;
    }
    return m_kind == Kind::Columns || m_kind == Kind::Table || (row >= top && row <= bottom);
}

BOOL CGXRange::ContainsColumn(ROWCOL column) const {
    if (!m_valid) {
        return FALSE;
    }
    return m_kind == Kind::Rows || m_kind == Kind::Table || (column >= left && column <= right);
}

BOOL CGXRange::Contains(ROWCOL row, ROWCOL column) const {
    return ContainsRow(row) && ContainsColumn(column);
}

CGXRange CGXRange::Bounds(ROWCOL rowCount, ROWCOL columnCount) const {
    if (!m_valid) {
        return CGXRange();
    }
    ROWCOL firstRow = top;
    ROWCOL lastRow = bottom;
    ROWCOL firstColumn = left;
    ROWCOL lastColumn = right;
    if (m_kind == Kind::Columns || m_kind == Kind::Table) {
        firstRow = 0;
        lastRow = rowCount;
    }
    if (m_kind == Kind::Rows || m_kind == Kind::Table) {
        firstColumn = 0;
        lastColumn = columnCount;
    }
    lastRow = std::min(lastRow, rowCount);
    lastColumn = std::min(lastColumn, columnCount);
    if (firstRow > lastRow || firstColumn > lastColumn) {
        return CGXRange();
    }
    return CGXRange(firstRow, firstColumn, lastRow, lastColumn);
}

bool CGXRange::operator==(const CGXRange& other) const {
    if (m_valid != other.m_valid || m_kind != other.m_kind) {
        return false;
    }
    switch (m_kind) {
        case Kind::Table:
            return true;
        case Kind::Rows:
            return top == other.top && bottom == other.bottom;
        case Kind::Columns:
            return left == other.left && right == other.right;
        case Kind::Cells:
            break;
    }
    return top == other.top && bottom == other.bottom && left == other.left && right == other.right;
}
