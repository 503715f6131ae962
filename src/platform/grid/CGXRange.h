#pragma once

#include "platform/grid/GridTypes.h"

// A range of the grid: a block of cells, whole rows, whole columns or the whole table. Bounds are
// inclusive; a whole-rows range keeps only its rows, a whole-columns range only its columns.
class CGXRange {
  public:
    enum class Kind { Cells, Rows, Columns, Table };

    // An empty block (no cell).
    CGXRange() = default;
    // One cell.
    CGXRange(ROWCOL row, ROWCOL column);
    // A block of cells; the corners may come in any order.
    CGXRange(ROWCOL top, ROWCOL left, ROWCOL bottom, ROWCOL right);

    static CGXRange Rows(ROWCOL first, ROWCOL last);
    static CGXRange Columns(ROWCOL first, ROWCOL last);
    static CGXRange Table();

    BOOL IsCells() const { return m_kind == Kind::Cells; }
    BOOL IsRows() const { return m_kind == Kind::Rows; }
    BOOL IsColumns() const { return m_kind == Kind::Columns; }
    BOOL IsTable() const { return m_kind == Kind::Table; }
    BOOL IsValid() const { return m_valid; }
    // One cell of the cells kind.
    BOOL IsOneCell() const;

    ROWCOL top = 0;
    ROWCOL left = 0;
    ROWCOL bottom = 0;
    ROWCOL right = 0;

    // Whether the cell lies in the range (whole rows take every column, and so on).
    BOOL Contains(ROWCOL row, ROWCOL column) const;
    BOOL ContainsRow(ROWCOL row) const;
    BOOL ContainsColumn(ROWCOL column) const;
    // The block of cells the range covers in a grid with these counts (bounds limited to them);
    // not valid when nothing of it lies inside.
    CGXRange Bounds(ROWCOL rowCount, ROWCOL columnCount) const;

    bool operator==(const CGXRange& other) const;

  private:
    Kind m_kind = Kind::Cells;
    BOOL m_valid = FALSE;
};
