#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/grid/CGXStyle.h"
#include "platform/grid/GridTypes.h"

class CGXArchive;

// The grid's own cell store: the styles and values of single cells, the style of each whole row
// and of each whole column, and the store's row and column counts. Only what was stored takes
// room: a store of a million rows without cells costs nothing.
class CGXCellStore {
  public:
    ROWCOL RowCount() const { return m_rowCount; }
    ROWCOL ColumnCount() const { return m_columnCount; }
    // Growing keeps every cell; shrinking drops the cells beyond the new count.
    void SetRowCount(ROWCOL count);
    void SetColumnCount(ROWCOL count);
    // Whether the cell lies inside the store (0 to the counts).
    BOOL Contains(ROWCOL row, ROWCOL column) const;

    // The stored style of a cell (type kCellStyle) or of a whole row or column (kRowColumnStyle:
    // row 0 means column `column`, column 0 row `row`, both 0 the whole table); null when none.
    const CGXStyle* GetStyle(ROWCOL row, ROWCOL column, int type = kCellStyle) const;
    // Merges a style into the stored one with a modify mode; kStyleRemove drops it.
    void StoreStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                    int type = kCellStyle);
    // Empties the store: no cells, no row or column styles, counts 0.
    void Clear();

    // Moves the cells as rows or columns are inserted, removed or moved; counts follow.
    void InsertRows(ROWCOL row, ROWCOL count);
    void RemoveRows(ROWCOL first, ROWCOL last);
    void MoveRows(ROWCOL first, ROWCOL last, ROWCOL destination);
    void InsertColumns(ROWCOL column, ROWCOL count);
    void RemoveColumns(ROWCOL first, ROWCOL last);
    void MoveColumns(ROWCOL first, ROWCOL last, ROWCOL destination);
    // Reorders rows first.. first+order.size()-1: row first+i gets what row first+order[i] had.
    void ReorderRows(ROWCOL first, const std::vector<ROWCOL>& order);
    void ReorderColumns(ROWCOL first, const std::vector<ROWCOL>& order);

    // Number of single cells stored.
    size_t CellCount() const;
    // The single cells stored in a block, row by row.
    std::vector<std::pair<ROWCOL, ROWCOL>> StoredCells(ROWCOL firstRow, ROWCOL lastRow,
                                                       ROWCOL firstColumn, ROWCOL lastColumn) const;
    // The rows (or columns) in first..last that have a style of their own.
    std::vector<ROWCOL> StyledRows(ROWCOL first, ROWCOL last) const;
    std::vector<ROWCOL> StyledColumns(ROWCOL first, ROWCOL last) const;

    void Serialize(CGXArchive& archive);

  private:
    using Row = std::map<ROWCOL, CGXStyle>;
    std::map<ROWCOL, Row> m_cells;
    std::map<ROWCOL, CGXStyle> m_rowStyles;
    std::map<ROWCOL, CGXStyle> m_columnStyles;
    CGXStyle m_tableStyle;
    ROWCOL m_rowCount = 0;
    ROWCOL m_columnCount = 0;
};
