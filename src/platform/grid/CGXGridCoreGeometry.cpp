#include "platform/grid/CGXGridCore.h"

#include <algorithm>
#include <utility>

#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXUndoRecord.h"

namespace {

// Pixels within which a press on a header hits the border between two rows or columns.
constexpr int kBorderGrip = 3;

// Row heights or column widths before a change.
class SizesUndo : public CGXUndoRecord {
  public:
    SizesUndo(CString description, BOOL columns, ROWCOL first, std::vector<int> sizes)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_sizes(std::move(sizes)) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        ROWCOL last = m_first + static_cast<ROWCOL>(m_sizes.size()) - 1;
        std::vector<int> current;
        for (ROWCOL line = m_first; line <= last; ++line) {
            current.push_back(m_columns ? grid.ColumnWidth(line) : grid.RowHeight(line));
        }
        if (m_columns) {
            grid.AssignColumnWidths(m_first, last, 0, m_sizes.data(), kRedrawInvalidate,
                                    commandType);
        } else {
            grid.AssignRowHeights(m_first, last, 0, m_sizes.data(), kRedrawInvalidate, commandType);
        }
        return std::make_unique<SizesUndo>(Description(), m_columns, m_first, std::move(current));
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    std::vector<int> m_sizes;
};

}  // namespace

// ---- Geometry and the view ----

BOOL CGXGridCore::AssignColumnWidths(ROWCOL first, ROWCOL last, int width, const int* widths,
                                     UINT flags, int commandType) {
    AssignLineSizes(TRUE, first, last, width, widths, flags, commandType);
    return TRUE;
}

BOOL CGXGridCore::AssignRowHeights(ROWCOL first, ROWCOL last, int height, const int* heights,
                                   UINT flags, int commandType) {
    AssignLineSizes(FALSE, first, last, height, heights, flags, commandType);
    return TRUE;
}

void CGXGridCore::AssignLineSizes(BOOL columns, ROWCOL first, ROWCOL last, int size,
                                  const int* sizesFromFirst, UINT flags, int commandType) {
    if (last == 0 || last < first) {
        last = first;
    }
    CGXLineSizes& sizes = columns ? Param().m_columnWidths : Param().m_rowHeights;
    if (commandType == kCommandDo && IsRecordingUndo()) {
        std::vector<int> old;
        for (ROWCOL line = first; line <= last; ++line) {
            old.push_back(sizes.Size(line));
        }
        RecordUndo(std::make_unique<SizesUndo>(GridKit::Text(kTextUndoChange), columns, first,
                                               std::move(old)));
    }
    if (sizesFromFirst != nullptr) {
        for (ROWCOL line = first; line <= last; ++line) {
            sizes.SetSize(line, sizesFromFirst[line - first]);
        }
    } else {
        sizes.SetSizes(first, last, size);
    }
    NotifyScrollbars();
    Invalidate(ViewRect(), flags);
}

int CGXGridCore::ColumnWidth(ROWCOL column) const {
    return Param().m_columnWidths.Size(column);
}

int CGXGridCore::RowHeight(ROWCOL row) const {
    return Param().m_rowHeights.Size(row);
}

void CGXGridCore::SetDefaultRowHeight(int height) {
    Param().m_rowHeights.SetDefaultSize(height);
    RepaintGrid();
}

void CGXGridCore::SetDefaultColumnWidth(int width) {
    Param().m_columnWidths.SetDefaultSize(width);
    RepaintGrid();
}

const CGXLineSizes& CGXGridCore::RowSizes() const {
    return Param().m_rowHeights;
}

const CGXLineSizes& CGXGridCore::ColumnSizes() const {
    return Param().m_columnWidths;
}

int CGXGridCore::StandardCharWidth() {
    if (m_pHost == nullptr) {
        return m_nFallbackCharWidth;
    }
    return std::max(1, m_pHost->AverageCharWidth(StandardStyle().GetFont()));
}

int CGXGridCore::TextWidth(const CGXFont& font, const CString& text) {
    if (m_pHost != nullptr) {
        return m_pHost->TextWidth(font, text);
    }
    int characters = 0;
    for (unsigned char c : text) {
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters * m_nFallbackCharWidth;
}

void CGXGridCore::SetViewSize(int width, int height) {
    m_viewWidth = std::max(width, 0);
    m_viewHeight = std::max(height, 0);
    ROWCOL lastTop = std::max(FirstScrollRow(), LastTopRow());
    ROWCOL lastLeft = std::max(FirstScrollColumn(), LastLeftColumn());
    m_topRow = std::clamp(m_topRow, FirstScrollRow(), lastTop);
    m_leftColumn = std::clamp(m_leftColumn, FirstScrollColumn(), lastLeft);
    NotifyScrollbars();
}

RECT CGXGridCore::ViewRect() const {
    return RECT{0, 0, m_viewWidth, m_viewHeight};
}

int CGXGridCore::FixedHeight() const {
    return static_cast<int>(Param().m_rowHeights.Position(FirstScrollRow()));
}

int CGXGridCore::FixedWidth() const {
    return static_cast<int>(Param().m_columnWidths.Position(FirstScrollColumn()));
}

std::int64_t CGXGridCore::RowTop(ROWCOL row) const {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    if (row < FirstScrollRow()) {
        return sizes.Position(row);
    }
    return FixedHeight() + sizes.Position(row) - sizes.Position(m_topRow);
}

std::int64_t CGXGridCore::ColumnLeft(ROWCOL column) const {
    const CGXLineSizes& sizes = Param().m_columnWidths;
    if (column < FirstScrollColumn()) {
        return sizes.Position(column);
    }
    return FixedWidth() + sizes.Position(column) - sizes.Position(m_leftColumn);
}

int CGXGridCore::ScrollRowsPerPage() const {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    std::int64_t space = m_viewHeight - FixedHeight();
    if (space <= 0) {
        return 1;
    }
    ROWCOL last = sizes.LineAt(sizes.Position(m_topRow) + space);
    // Rows wholly in view.
    ROWCOL rows = last - m_topRow;
    if (sizes.Position(last + 1) - sizes.Position(m_topRow) <= space) {
        ++rows;
    }
    return static_cast<int>(std::max<ROWCOL>(rows, 1));
}

std::vector<ROWCOL> CGXGridCore::VisibleRows() {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    std::int64_t space = m_viewHeight - FixedHeight();
    ROWCOL lastCandidate = m_topRow;
    if (space > 0) {
        lastCandidate = sizes.LineAt(sizes.Position(m_topRow) + space - 1);
    }
    ReachRowsUpTo(lastCandidate, 0);
    ROWCOL count = CurrentRowCount();
    std::vector<ROWCOL> rows;
    for (ROWCOL row = 0; row < FirstScrollRow() && row <= count; ++row) {
        if (RowTop(row) >= m_viewHeight) {
            return rows;
        }
        rows.push_back(row);
    }
    for (ROWCOL row = m_topRow; row <= count && RowTop(row) < m_viewHeight; ++row) {
        if (sizes.Size(row) > 0) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<ROWCOL> CGXGridCore::VisibleColumns() {
    const CGXLineSizes& sizes = Param().m_columnWidths;
    std::int64_t space = m_viewWidth - FixedWidth();
    ROWCOL lastCandidate = m_leftColumn;
    if (space > 0) {
        lastCandidate = sizes.LineAt(sizes.Position(m_leftColumn) + space - 1);
    }
    ReachRowsUpTo(0, lastCandidate);
    ROWCOL count = CurrentColumnCount();
    std::vector<ROWCOL> columns;
    for (ROWCOL column = 0; column < FirstScrollColumn() && column <= count; ++column) {
        if (ColumnLeft(column) >= m_viewWidth) {
            return columns;
        }
        columns.push_back(column);
    }
    for (ROWCOL column = m_leftColumn; column <= count && ColumnLeft(column) < m_viewWidth;
         ++column) {
        if (sizes.Size(column) > 0) {
            columns.push_back(column);
        }
    }
    return columns;
}

ROWCOL CGXGridCore::LastVisibleRow(BOOL wholly) {
    std::vector<ROWCOL> rows = VisibleRows();
    while (!rows.empty()) {
        ROWCOL row = rows.back();
        if (!wholly || RowTop(row) + RowHeight(row) <= m_viewHeight || rows.size() == 1) {
            return row;
        }
        rows.pop_back();
    }
    return 0;
}

ROWCOL CGXGridCore::LastVisibleColumn(BOOL wholly) {
    std::vector<ROWCOL> columns = VisibleColumns();
    while (!columns.empty()) {
        ROWCOL column = columns.back();
        if (!wholly || ColumnLeft(column) + ColumnWidth(column) <= m_viewWidth ||
            columns.size() == 1) {
            return column;
        }
        columns.pop_back();
    }
    return 0;
}

BOOL CGXGridCore::RowsFillView() {
    ROWCOL last = LastVisibleRow(FALSE);
    return RowTop(last) + RowHeight(last) >= m_viewHeight;
}

ROWCOL CGXGridCore::LastTopRow() {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    ROWCOL first = FirstScrollRow();
    ROWCOL count = CurrentRowCount();
    if (count < first) {
        return first;
    }
    std::int64_t space = m_viewHeight - FixedHeight();
    std::int64_t end = sizes.Position(count + 1);
    if (end - sizes.Position(first) <= space) {
        return first;
    }
    ROWCOL top = sizes.LineAt(std::max<std::int64_t>(end - space, 0));
    if (end - sizes.Position(top) > space && top < count) {
        ++top;
    }
    return std::clamp(top, first, count);
}

ROWCOL CGXGridCore::LastLeftColumn() {
    const CGXLineSizes& sizes = Param().m_columnWidths;
    ROWCOL first = FirstScrollColumn();
    ROWCOL count = CurrentColumnCount();
    if (count < first) {
        return first;
    }
    std::int64_t space = m_viewWidth - FixedWidth();
    std::int64_t end = sizes.Position(count + 1);
    if (end - sizes.Position(first) <= space) {
        return first;
    }
    ROWCOL left = sizes.LineAt(std::max<std::int64_t>(end - space, 0));
    if (end - sizes.Position(left) > space && left < count) {
        ++left;
    }
    return std::clamp(left, first, count);
}

void CGXGridCore::ScrollTo(ROWCOL topRow, ROWCOL leftColumn, UINT flags) {
    topRow = std::max(topRow, FirstScrollRow());
    leftColumn = std::max(leftColumn, FirstScrollColumn());
    // The rows the view will show must exist before the scroll range can hold them.
    ROWCOL page = static_cast<ROWCOL>(ScrollRowsPerPage());
    ReachRowsUpTo(topRow > kUpToTheEnd - page ? kUpToTheEnd : topRow + page, leftColumn);
    topRow = std::min(topRow, LastTopRow());
    leftColumn = std::min(leftColumn, LastLeftColumn());
    if (topRow == m_topRow && leftColumn == m_leftColumn) {
        NotifyScrollbars();
        return;
    }
    m_topRow = topRow;
    m_leftColumn = leftColumn;
    NotifyScrollbars();
    Invalidate(ViewRect(), flags);
}

void CGXGridCore::ScrollGrid(int direction, ROWCOL count, UINT flags) {
    ROWCOL top = m_topRow;
    ROWCOL left = m_leftColumn;
    switch (direction) {
        case kMoveUp:
            top = top > count ? top - count : 0;
            break;
        case kMoveDown:
            top = top + count < top ? kUpToTheEnd : top + count;
            break;
        case kMoveLeft:
            left = left > count ? left - count : 0;
            break;
        case kMoveRight:
            left = left + count < left ? kUpToTheEnd : left + count;
            break;
        default:
            return;
    }
    ScrollTo(top, left, flags);
}

void CGXGridCore::ScrollCellIntoView(ROWCOL row, ROWCOL column) {
    const CGXLineSizes& rows = Param().m_rowHeights;
    const CGXLineSizes& columns = Param().m_columnWidths;
    ROWCOL top = m_topRow;
    ROWCOL left = m_leftColumn;
    if (row >= FirstScrollRow() && row != kNoRowCol) {
        std::int64_t space = m_viewHeight - FixedHeight();
        if (row < top) {
            top = row;
        } else if (rows.Position(row + 1) - rows.Position(top) > space) {
            // The smallest top row that shows the row wholly.
            top = rows.LineAt(std::max<std::int64_t>(rows.Position(row + 1) - space, 0));
            if (rows.Position(row + 1) - rows.Position(top) > space && top < row) {
                ++top;
            }
        }
    }
    if (column >= FirstScrollColumn() && column != kNoRowCol) {
        std::int64_t space = m_viewWidth - FixedWidth();
        if (column < left) {
            left = column;
        } else if (columns.Position(column + 1) - columns.Position(left) > space) {
            left = columns.LineAt(std::max<std::int64_t>(columns.Position(column + 1) - space, 0));
            if (columns.Position(column + 1) - columns.Position(left) > space && left < column) {
                ++left;
            }
        }
    }
    if (top != m_topRow || left != m_leftColumn) {
        ScrollTo(top, left, kRedrawInvalidate);
    }
}

RECT CGXGridCore::CellRect(ROWCOL row, ROWCOL column) {
    if (row == kNoRowCol || column == kNoRowCol) {
        return RECT{};
    }
    if ((row >= FirstScrollRow() && row < m_topRow) ||
        (column >= FirstScrollColumn() && column < m_leftColumn)) {
        return RECT{};
    }
    std::int64_t top = RowTop(row);
    std::int64_t left = ColumnLeft(column);
    if (top >= m_viewHeight || left >= m_viewWidth) {
        return RECT{};
    }
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                static_cast<LONG>(left + ColumnWidth(column)),
                static_cast<LONG>(top + RowHeight(row))};
}

RECT CGXGridCore::RangeRect(ROWCOL firstRow, ROWCOL lastRow, ROWCOL firstColumn,
                            ROWCOL lastColumn) {
    // The part of the view that lines first..last can cover; rows in the fixed part and the
    // scrolled part are both considered.
    auto span = [](std::int64_t start, std::int64_t end, int limit) {
        return std::pair<LONG, LONG>(static_cast<LONG>(std::clamp<std::int64_t>(start, 0, limit)),
                                     static_cast<LONG>(std::clamp<std::int64_t>(end, 0, limit)));
    };
    auto rowSpan = [&](ROWCOL first, ROWCOL last) {
        const CGXLineSizes& sizes = Param().m_rowHeights;
        std::int64_t start = m_viewHeight;
        std::int64_t end = 0;
        ROWCOL scroll = FirstScrollRow();
        if (first < scroll) {
            start = sizes.Position(first);
            end = sizes.Position(std::min(last, scroll - 1) + 1);
        }
        if (last >= scroll) {
            ROWCOL from = std::max(first, m_topRow);
            if (from <= last) {
                start = std::min(start, RowTop(from));
                end = last >= kUpToTheEnd - 1 ? m_viewHeight : std::max(end, RowTop(last + 1));
            }
        }
        return span(start, end, m_viewHeight);
    };
    auto columnSpan = [&](ROWCOL first, ROWCOL last) {
        const CGXLineSizes& sizes = Param().m_columnWidths;
        std::int64_t start = m_viewWidth;
        std::int64_t end = 0;
        ROWCOL scroll = FirstScrollColumn();
        if (first < scroll) {
            start = sizes.Position(first);
            end = sizes.Position(std::min(last, scroll - 1) + 1);
        }
        if (last >= scroll) {
            ROWCOL from = std::max(first, m_leftColumn);
            if (from <= last) {
                start = std::min(start, ColumnLeft(from));
                end = last >= kUpToTheEnd - 1 ? m_viewWidth : std::max(end, ColumnLeft(last + 1));
            }
        }
        return span(start, end, m_viewWidth);
    };
    auto [top, bottom] = rowSpan(firstRow, lastRow);
    auto [left, right] = columnSpan(firstColumn, lastColumn);
    if (top >= bottom || left >= right) {
        return RECT{};
    }
    return RECT{left, top, right, bottom};
}

BOOL CGXGridCore::CellAtPoint(int x, int y, ROWCOL& row, ROWCOL& column) {
    if (x < 0 || y < 0 || x >= m_viewWidth || y >= m_viewHeight) {
        return FALSE;
    }
    const CGXLineSizes& rows = Param().m_rowHeights;
    const CGXLineSizes& columns = Param().m_columnWidths;
    row = y < FixedHeight() ? rows.LineAt(y)
                            : rows.LineAt(rows.Position(m_topRow) + (y - FixedHeight()));
    column = x < FixedWidth() ? columns.LineAt(x)
                              : columns.LineAt(columns.Position(m_leftColumn) + (x - FixedWidth()));
    return row <= CurrentRowCount() && column <= CurrentColumnCount();
}

BOOL CGXGridCore::BorderAtPoint(int x, int y, BOOL& isColumn, ROWCOL& line) {
    CGXGridParam& param = Param();
    BOOL inHeaderRow = y >= 0 && y < FixedHeight() && y < RowTop(FirstDataRow());
    BOOL inHeaderColumn = x >= 0 && x < FixedWidth() && x < ColumnLeft(FirstDataColumn());
    BOOL columnsAllowed = param.m_wColumnResize != 0 &&
                          (inHeaderRow || (param.m_wColumnResize & kResizeInCells) != 0);
    BOOL rowsAllowed =
        param.m_wRowResize != 0 && (inHeaderColumn || (param.m_wRowResize & kResizeInCells) != 0);
    if (columnsAllowed && !inHeaderColumn) {
        // The rightmost column whose right edge is near: a column dragged to 0 stays reachable.
        std::vector<ROWCOL> visible = VisibleColumns();
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
            std::int64_t edge = ColumnLeft(*it) + ColumnWidth(*it);
            if (std::llabs(edge - x) <= kBorderGrip && *it > 0) {
                isColumn = TRUE;
                line = *it;
                return TRUE;
            }
        }
    }
    if (rowsAllowed && !inHeaderRow) {
        std::vector<ROWCOL> visible = VisibleRows();
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
            std::int64_t edge = RowTop(*it) + RowHeight(*it);
            if (std::llabs(edge - y) <= kBorderGrip && *it > 0) {
                isColumn = FALSE;
                line = *it;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CGXGridCore::ConfigureScrollbar(int bar, int mode, BOOL applyNow) {
    if (bar != kHorizontalBar && bar != kVerticalBar) {
        return;
    }
    m_scrollbarModes[bar] = mode;
    if (applyNow && m_pHost != nullptr) {
        m_pHost->ApplyScrollbarMode(bar, mode);
    }
}

int CGXGridCore::ScrollbarMode(int bar) const {
    return bar == kHorizontalBar || bar == kVerticalBar ? m_scrollbarModes[bar] : 0;
}

void CGXGridCore::NotifyScrollbars() {
    if (m_pHost != nullptr) {
        m_pHost->UpdateScrollbars();
    }
}
