#include "results/CGXBrowseGridArrowRowHeader.h"

#include <algorithm>

#include "platform/grid/CGXPainter.h"
#include "results/CGXBrowserGrid.h"

CGXBrowseGridArrowRowHeader::CGXBrowseGridArrowRowHeader(CGXBrowserGrid& grid)
    : CGXControl(grid),
      m_browseGrid(grid),
      m_pencil(CGXBitmap::FromResource(kPencil)),
      m_star(CGXBitmap::FromResource(kStar)),
      m_arrow(CGXBitmap::FromResource(kArrow)) {}

int CGXBrowseGridArrowRowHeader::MarkOfRow(ROWCOL row) {
    CGXBrowseParam* param = m_browseGrid.GetBrowseParam();
    ROWCOL currentRow = kNoRowCol;
    ROWCOL currentColumn = kNoRowCol;
    bool current =
        row != 0 && m_browseGrid.GetCurrentCell(currentRow, currentColumn) && currentRow == row;
    bool editing = param != nullptr && param->m_nEditMode != 0;
    // While a new record is being added it stands on the former append row, and a fresh append
    // row follows it.
    bool appendRow = false;
    if (m_browseGrid.NewRecordsAllowed()) {
        ROWCOL newRow = m_browseGrid.NewRecordRow();
        bool adding = param != nullptr && param->m_nEditMode == 2;
        appendRow = newRow != kNoRowCol && row == (adding ? newRow + 1 : newRow);
    }
    if (current && editing) {
        return kPencil;
    }
    if (appendRow) {
        return kStar;
    }
    return current ? kArrow : 0;
}

void CGXBrowseGridArrowRowHeader::Draw(CGXPainter& painter, const RECT& rect, ROWCOL row,
                                       ROWCOL column, const CGXStyle& style) {
    if (m_browseGrid.IsPrinting()) {
        return;
    }
    DrawBackground(painter, rect, row, column, style);
    CGXGridParam* param = m_browseGrid.GetParam();
    if (param != nullptr && param->m_b3dHeaders &&
        (style.HasDraw3dFrame() || style.GetDraw3dFrame() == 0)) {
        if (m_nDrawOption != 0) {
            painter.Draw3dRect(rect, GridKit::SysColor(COLOR_BTNHIGHLIGHT),
                               GridKit::SysColor(COLOR_BTNSHADOW));
        } else {
            RECT inner{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
            painter.DrawFrame(inner, 1, GridKit::SysColor(COLOR_BTNHIGHLIGHT));
        }
    }
    const CGXBitmap* mark = nullptr;
    switch (MarkOfRow(row)) {
        case kPencil:
            mark = &m_pencil;
            break;
        case kStar:
            mark = &m_star;
            break;
        case kArrow:
            mark = &m_arrow;
            break;
        default:
            break;
    }
    if (mark != nullptr && !mark->IsEmpty() && rect.Width() >= mark->Width() &&
        rect.Height() >= mark->Height()) {
        int x = rect.left + std::max((rect.Width() - mark->Width()) / 2, 1);
        int y = rect.top + std::max((rect.Height() - mark->Height()) / 2, 1);
        painter.DrawBitmap(*mark, x, y, kBitmapTransparent);
    }
    CString text = DisplayText(row, column, style);
    if (!text.empty()) {
        DrawStyleText(painter, rect, text, style, FALSE);
    }
}
