#include "platform/grid/CGXGridCore.h"

#include <algorithm>
#include <span>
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
        sizes.SetSizes(first, std::span<const int>(sizesFromFirst, last - first + 1));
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

const CGXLineSizes& CGXGridCore::RowSizes() const {
    return Param().m_rowHeights;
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

const CGXLineSizes& CGXGridCore::LineSizes(Axis axis) const {
    return axis == Axis::Rows ? Param().m_rowHeights : Param().m_columnWidths;
}

ROWCOL CGXGridCore::LineCount(Axis axis) {
    return axis == Axis::Rows ? CurrentRowCount() : CurrentColumnCount();
}

void CGXGridCore::ReachLine(Axis axis, ROWCOL line) {
    if (axis == Axis::Rows) {
        ReachRowsUpTo(line, 0);
    } else {
        ReachRowsUpTo(0, line);
    }
}

ROWCOL CGXGridCore::FirstScrollLine(Axis axis) const {
    return axis == Axis::Rows ? FirstScrollRow() : FirstScrollColumn();
}

ROWCOL CGXGridCore::FirstShownLine(Axis axis) const {
    return axis == Axis::Rows ? m_topRow : m_leftColumn;
}

int CGXGridCore::ViewExtent(Axis axis) const {
    return axis == Axis::Rows ? m_viewHeight : m_viewWidth;
}

int CGXGridCore::FixedExtent(Axis axis) const {
    return static_cast<int>(LineSizes(axis).Position(FirstScrollLine(axis)));
}

int CGXGridCore::FixedHeight() const {
    return FixedExtent(Axis::Rows);
}

int CGXGridCore::FixedWidth() const {
    return FixedExtent(Axis::Columns);
}

std::int64_t CGXGridCore::LineStart(Axis axis, ROWCOL line) const {
    const CGXLineSizes& sizes = LineSizes(axis);
    if (line < FirstScrollLine(axis)) {
        return sizes.Position(line);
    }
    return FixedExtent(axis) + sizes.Position(line) - sizes.Position(FirstShownLine(axis));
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

std::vector<ROWCOL> CGXGridCore::VisibleLines(Axis axis) {
    const CGXLineSizes& sizes = LineSizes(axis);
    const ROWCOL firstShown = FirstShownLine(axis);
    const int extent = ViewExtent(axis);
    std::int64_t space = extent - FixedExtent(axis);
    ROWCOL lastCandidate = firstShown;
    if (space > 0) {
        lastCandidate = sizes.LineAt(sizes.Position(firstShown) + space - 1);
    }
    ReachLine(axis, lastCandidate);
    const ROWCOL count = LineCount(axis);
    std::vector<ROWCOL> lines;
    for (ROWCOL line = 0; line < FirstScrollLine(axis) && line <= count; ++line) {
        if (LineStart(axis, line) >= extent) {
            return lines;
        }
        lines.push_back(line);
    }
    for (ROWCOL line = firstShown; line <= count && LineStart(axis, line) < extent; ++line) {
        if (sizes.Size(line) > 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<ROWCOL> CGXGridCore::VisibleRows() {
    return VisibleLines(Axis::Rows);
}

std::vector<ROWCOL> CGXGridCore::VisibleColumns() {
    return VisibleLines(Axis::Columns);
}

ROWCOL CGXGridCore::LastVisibleLine(Axis axis, BOOL wholly) {
    std::vector<ROWCOL> lines = VisibleLines(axis);
    const CGXLineSizes& sizes = LineSizes(axis);
    while (!lines.empty()) {
        ROWCOL line = lines.back();
        if (!wholly || LineStart(axis, line) + sizes.Size(line) <= ViewExtent(axis) ||
            lines.size() == 1) {
            return line;
        }
        lines.pop_back();
    }
    return 0;
}

ROWCOL CGXGridCore::LastVisibleRow(BOOL wholly) {
    return LastVisibleLine(Axis::Rows, wholly);
}

ROWCOL CGXGridCore::LastVisibleColumn(BOOL wholly) {
    return LastVisibleLine(Axis::Columns, wholly);
}

BOOL CGXGridCore::RowsFillView() {
    ROWCOL last = LastVisibleRow(FALSE);
    return RowTop(last) + RowHeight(last) >= m_viewHeight;
}

ROWCOL CGXGridCore::LastFirstLine(Axis axis) {
    const CGXLineSizes& sizes = LineSizes(axis);
    ROWCOL first = FirstScrollLine(axis);
    ROWCOL count = LineCount(axis);
    if (count < first) {
        return first;
    }
    std::int64_t space = ViewExtent(axis) - FixedExtent(axis);
    std::int64_t end = sizes.Position(count + 1);
    if (end - sizes.Position(first) <= space) {
        return first;
    }
    ROWCOL line = sizes.LineAt(std::max<std::int64_t>(end - space, 0));
    if (end - sizes.Position(line) > space && line < count) {
        ++line;
    }
    return std::clamp(line, first, count);
}

ROWCOL CGXGridCore::LastTopRow() {
    return LastFirstLine(Axis::Rows);
}

ROWCOL CGXGridCore::LastLeftColumn() {
    return LastFirstLine(Axis::Columns);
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

ROWCOL CGXGridCore::FirstLineShowing(Axis axis, ROWCOL line) const {
    ROWCOL first = FirstShownLine(axis);
    if (line < FirstScrollLine(axis) || line == kNoRowCol) {
        return first;
    }
    const CGXLineSizes& sizes = LineSizes(axis);
    std::int64_t space = ViewExtent(axis) - FixedExtent(axis);
    if (line < first) {
        return line;
    }
    if (sizes.Position(line + 1) - sizes.Position(first) > space) {
        // The smallest first line that shows the line wholly.
        first = sizes.LineAt(std::max<std::int64_t>(sizes.Position(line + 1) - space, 0));
        if (sizes.Position(line + 1) - sizes.Position(first) > space && first < line) {
            ++first;
        }
    }
    return first;
}

void CGXGridCore::ScrollCellIntoView(ROWCOL row, ROWCOL column) {
    ROWCOL top = FirstLineShowing(Axis::Rows, row);
    ROWCOL left = FirstLineShowing(Axis::Columns, column);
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

std::pair<LONG, LONG> CGXGridCore::LineSpan(Axis axis, ROWCOL first, ROWCOL last) const {
    // The part of the view that lines first..last can cover; lines in the fixed part and the
    // scrolled part are both considered.
    const CGXLineSizes& sizes = LineSizes(axis);
    const int extent = ViewExtent(axis);
    std::int64_t start = extent;
    std::int64_t end = 0;
    ROWCOL scroll = FirstScrollLine(axis);
    if (first < scroll) {
        start = sizes.Position(first);
        end = sizes.Position(std::min(last, scroll - 1) + 1);
    }
    if (last >= scroll) {
        ROWCOL from = std::max(first, FirstShownLine(axis));
        if (from <= last) {
            start = std::min(start, LineStart(axis, from));
            end = last >= kUpToTheEnd - 1 ? extent : std::max(end, LineStart(axis, last + 1));
        }
    }
    return {static_cast<LONG>(std::clamp<std::int64_t>(start, 0, extent)),
            static_cast<LONG>(std::clamp<std::int64_t>(end, 0, extent))};
}

RECT CGXGridCore::RangeRect(ROWCOL firstRow, ROWCOL lastRow, ROWCOL firstColumn,
                            ROWCOL lastColumn) const {
    auto [top, bottom] = LineSpan(Axis::Rows, firstRow, lastRow);
    auto [left, right] = LineSpan(Axis::Columns, firstColumn, lastColumn);
    if (top >= bottom || left >= right) {
        return RECT{};
    }
    return RECT{left, top, right, bottom};
}

ROWCOL CGXGridCore::LineAtOffset(Axis axis, int offset) const {
    const CGXLineSizes& sizes = LineSizes(axis);
    const int fixed = FixedExtent(axis);
    return offset < fixed ? sizes.LineAt(offset)
                          : sizes.LineAt(sizes.Position(FirstShownLine(axis)) + (offset - fixed));
}

BOOL CGXGridCore::CellAtPoint(int x, int y, ROWCOL& row, ROWCOL& column) {
    if (x < 0 || y < 0 || x >= m_viewWidth || y >= m_viewHeight) {
        return FALSE;
    }
    row = LineAtOffset(Axis::Rows, y);
    column = LineAtOffset(Axis::Columns, x);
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

void CGXGridCore::NotifyScrollbars() {
    if (m_pHost != nullptr) {
        m_pHost->UpdateScrollbars();
    }
}
