#include "platform/grid/CGXGridCore.h"

#include <algorithm>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXPainter.h"

namespace {

// Pixels of the bar that shows where columns being moved will land.
constexpr LONG kColumnMoveBarWidth = 3;

}  // namespace

// ---- Painting ----

void CGXGridCore::PaintGrid(CGXPainter& painter, const RECT& area) {
    if (!m_bInitialized) {
        throw CNotSupportedException();
    }
    const std::vector<ROWCOL> rows = VisibleRows();
    const std::vector<ROWCOL> columns = VisibleColumns();
    // The cells in view reach down and right to the ends of the last row and column.
    const LONG bottom =
        rows.empty() ? 0 : static_cast<LONG>(RowTop(rows.back())) + RowHeight(rows.back());
    const LONG right =
        rows.empty() || columns.empty()
            ? 0
            : static_cast<LONG>(ColumnLeft(columns.back())) + ColumnWidth(columns.back());
    // Only the lines that cross the area are painted, and only their styles composed.
    auto linesCrossing = [&](Axis axis, const std::vector<ROWCOL>& lines, LONG from, LONG to) {
        std::vector<ROWCOL> crossing;
        for (ROWCOL line : lines) {
            const std::int64_t start = LineStart(axis, line);
            if (start < to && from < start + LineSizes(axis).Size(line)) {
                crossing.push_back(line);
            }
        }
        return crossing;
    };
    const std::vector<ROWCOL> dirtyRows = linesCrossing(Axis::Rows, rows, area.top, area.bottom);
    const std::vector<ROWCOL> dirtyColumns =
        linesCrossing(Axis::Columns, columns, area.left, area.right);
    // The row and column styles are composed once for the whole paint.
    std::map<ROWCOL, CGXStyle> columnStyles;
    std::map<ROWCOL, CGXStyle> rowStyles;
    for (ROWCOL column : dirtyColumns) {
        if (column > FixedHeaderColumns()) {
            ComposeCellStyle(0, column, columnStyles[column], kStyleCopy, kRowColumnStyle);
        }
    }
    for (ROWCOL row : dirtyRows) {
        if (row > FixedHeaderRows()) {
            ComposeCellStyle(row, 0, rowStyles[row], kStyleCopy, kRowColumnStyle);
        }
    }
    CGXStyle tableStyle;
    ComposeCellStyle(0, 0, tableStyle, kStyleCopy, kRowColumnStyle);
    for (ROWCOL row : dirtyRows) {
        const LONG top = static_cast<LONG>(RowTop(row));
        const LONG rowBottom = top + RowHeight(row);
        for (ROWCOL column : dirtyColumns) {
            const LONG left = static_cast<LONG>(ColumnLeft(column));
            const RECT rect{left, top, left + ColumnWidth(column), rowBottom};
            CGXStyle style;
            BOOL current = m_bCacheCurrentStyle && IsCurrentCell(row, column);
            if (current) {
                LookupStyle(row, column, style);
            } else {
                auto columnStyle = columnStyles.find(column);
                auto rowStyle = rowStyles.find(row);
                ComposeWithParts(row, column, style,
                                 columnStyle != columnStyles.end() ? &columnStyle->second : nullptr,
                                 rowStyle != rowStyles.end() ? &rowStyle->second : nullptr,
                                 &tableStyle);
            }
            PaintCell(painter, row, column, rect, style);
        }
    }
    // The view beyond the last row and column.
    COLORREF background = GridKit::SysColor(COLOR_WINDOW);
    if (right < m_viewWidth) {
        painter.FillRect(RECT{right, 0, m_viewWidth, std::min<LONG>(bottom, m_viewHeight)},
                         background);
    }
    if (bottom < m_viewHeight) {
        painter.FillRect(RECT{0, bottom, m_viewWidth, m_viewHeight}, background);
    }
    // Where the columns being moved will land: a bar over the border there.
    if (m_movingColumns && m_moveTarget != kNoRowCol) {
        const ROWCOL last = CurrentColumnCount();
        const LONG x = m_moveTarget <= last
                           ? static_cast<LONG>(ColumnLeft(m_moveTarget))
                           : static_cast<LONG>(ColumnLeft(last)) + ColumnWidth(last);
        painter.FillRect(
            RECT{std::max<LONG>(x - kColumnMoveBarWidth / 2, 0), 0,
                 x + (kColumnMoveBarWidth + 1) / 2, std::min<LONG>(bottom, m_viewHeight)},
            GridKit::SysColor(COLOR_HIGHLIGHT));
    }
}

void CGXGridCore::PaintCell(CGXPainter& painter, ROWCOL row, ROWCOL column, const RECT& rect,
                            const CGXStyle& style) {
    CGXControl* control = GetRegisteredControl(style.GetControl());
    if (control == nullptr) {
        control = GetRegisteredControl(kControlText);
    }
    painter.PushClip(rect);
    if (control != nullptr) {
        control->Draw(painter, rect, row, column, style);
    }
    PaintGridLines(painter, rect, style);
    if (IsCurrentCell(row, column)) {
        RECT frame{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
        painter.DrawFrame(frame, 2, GridKit::SysColor(COLOR_WINDOWTEXT));
    }
    painter.PopClip();
}

CGXPen CGXGridCore::GridLinePen() const {
    if (m_gridLines.mode == 1) {
        return CGXPen{m_gridLines.penStyle, 1, RGB(128, 128, 128)};
    }
    return CGXPen{PS_SOLID, 1, GridKit::SysColor(COLOR_BTNFACE)};
}

void CGXGridCore::PaintGridLines(CGXPainter& painter, const RECT& rect, const CGXStyle& style) {
    // The right and bottom edges carry the grid lines unless the style sets a border there; a
    // border set on the top or left is drawn too.
    CGXPen gridLine = GridLinePen();
    int right = rect.right - 1;
    int bottom = rect.bottom - 1;
    CGXPen rightPen = style.HasBorder(CGXStyle::kBorderRight)
                          ? style.GetBorder(CGXStyle::kBorderRight)
                          : gridLine;
    CGXPen bottomPen = style.HasBorder(CGXStyle::kBorderBottom)
                           ? style.GetBorder(CGXStyle::kBorderBottom)
                           : gridLine;
    painter.DrawLine(right, rect.top, right, bottom, rightPen);
    painter.DrawLine(rect.left, bottom, right, bottom, bottomPen);
    if (style.HasBorder(CGXStyle::kBorderTop)) {
        painter.DrawLine(rect.left, rect.top, right, rect.top,
                         style.GetBorder(CGXStyle::kBorderTop));
    }
    if (style.HasBorder(CGXStyle::kBorderLeft)) {
        painter.DrawLine(rect.left, rect.top, rect.left, bottom,
                         style.GetBorder(CGXStyle::kBorderLeft));
    }
}

void CGXGridCore::Invalidate(const RECT& rect, UINT flags) {
    if (flags == kRedrawNone || rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    if (IsPaintingSuspended()) {
        m_bRepaintPending = TRUE;
        return;
    }
    if (m_pHost != nullptr) {
        m_pHost->InvalidateRect(rect, (flags & kRedrawNow) != 0);
    }
}

void CGXGridCore::RepaintGrid(UINT flags, BOOL recalculate) {
    if (recalculate) {
        NotifyScrollbars();
    }
    Invalidate(ViewRect(), flags);
}

void CGXGridCore::RepaintCells(const CGXRange& range, UINT flags) {
    CGXRange bounds = range.Bounds(kUpToTheEnd, kUpToTheEnd);
    if (!bounds.IsValid()) {
        return;
    }
    Invalidate(RangeRect(bounds.top, bounds.bottom, bounds.left, bounds.right), flags);
}

void CGXGridCore::RepaintRow(ROWCOL row, UINT flags) {
    RepaintCells(CGXRange::Rows(row, row), flags);
}

void CGXGridCore::DropDrawingCache() {
    InvalidateStyleCache();
    Invalidate(ViewRect(), kRedrawInvalidate);
}

void CGXGridCore::RefreshGrid() {
    InvalidateStyleCache();
    RepaintGrid(kRedrawInvalidate, TRUE);
}

void CGXGridCore::ResumePainting(UINT flags) {
    if (m_nPaintSuspended > 0) {
        --m_nPaintSuspended;
    }
    if (!IsPaintingSuspended() && m_bRepaintPending) {
        m_bRepaintPending = FALSE;
        Invalidate(ViewRect(), flags);
    }
}

BOOL CGXGridCore::IsPaintingSuspended() const {
    return m_nPaintSuspended > 0 || Param().m_bRedrawSuppressed;
}
