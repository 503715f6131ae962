#include "platform/grid/CGXHeaderControl.h"

#include <string>

#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/GridKit.h"

CString CGXHeaderControl::ColumnLetters(ROWCOL column) {
    CString letters;
    while (column > 0) {
        ROWCOL digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

CString CGXHeaderControl::DisplayText(ROWCOL row, ROWCOL column, const CGXStyle& style) const {
    if (style.HasValue()) {
        return style.GetValue();
    }
    CGXGridParam* param = Grid().GetParam();
    if (param == nullptr) {
        return CString();
    }
    BOOL headerRow = row <= Grid().FixedHeaderRows();
    BOOL headerColumn = column <= Grid().FixedHeaderColumns();
    if (headerRow && !headerColumn && param->m_bColumnLetters) {
        return ColumnLetters(column);
    }
    if (headerColumn && !headerRow && param->m_bRowNumbers) {
        return std::to_string(row);
    }
    return CString();
}

void CGXHeaderControl::DrawFace(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                                const CGXStyle& style) {
    CGXBrush brush = style.GetInterior();
    if (brush.pattern == CGXBrush::kSolid) {
        painter.FillRect(rect, brush.foreground);
    } else if (brush.pattern != CGXBrush::kNone) {
        painter.FillPattern(rect, brush.pattern, brush.foreground, brush.background);
    }
    CGXGridParam* param = Grid().GetParam();
    if (param == nullptr || !param->m_b3dHeaders) {
        return;
    }
    // The header of the current cell's row or column is drawn pressed in when the grid marks it.
    BOOL marked =
        (column <= Grid().FixedHeaderColumns() && row > Grid().FixedHeaderRows() &&
         param->m_bMarkRowHeader && Grid().IsCurrentCell(row)) ||
        (row <= Grid().FixedHeaderRows() && column > Grid().FixedHeaderColumns() &&
         param->m_bMarkColumnHeader && [&] {
             ROWCOL currentRow = 0;
             ROWCOL currentColumn = 0;
             return Grid().GetCurrentCell(currentRow, currentColumn) && currentColumn == column;
         }());
    RECT face{rect.left, rect.top, rect.right, rect.bottom};
    COLORREF light = GridKit::SysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = GridKit::SysColor(COLOR_BTNSHADOW);
    if (style.GetDraw3dFrame() == 2 || marked) {
        painter.Draw3dRect(face, dark, light);
    } else {
        painter.Draw3dRect(face, light, dark);
    }
}

void CGXHeaderControl::Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                            const CGXStyle& style) {
    DrawFace(painter, rect, row, column, style);
    DrawStyleText(painter, rect, DisplayText(row, column, style), style, FALSE);
}
