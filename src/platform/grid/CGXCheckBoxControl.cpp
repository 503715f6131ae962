#include "platform/grid/CGXCheckBoxControl.h"

#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/GridKit.h"

namespace {

CString CheckedValue(const CGXStyle& style) {
    return style.HasUserAttribute(kAttrCheckboxChecked)
               ? style.GetUserAttribute(kAttrCheckboxChecked)
               : CString("1");
}

CString UncheckedValue(const CGXStyle& style) {
    return style.HasUserAttribute(kAttrCheckboxUnchecked)
               ? style.GetUserAttribute(kAttrCheckboxUnchecked)
               : CString("0");
}

}  // namespace

BOOL CGXCheckBoxControl::IsChecked(const CGXStyle& style) {
    return style.HasValue() && style.GetValue() == CheckedValue(style);
}

RECT CGXCheckBoxControl::BoxRect(const RECT& cellRect, const CGXStyle& style) {
    int left = cellRect.left + 2;
    switch (style.GetHorizontalAlignment()) {
        case kAlignCenter:
            left = cellRect.left + (cellRect.Width() - kBoxSize) / 2;
            break;
        case kAlignRight:
            left = cellRect.right - kBoxSize - 3;
            break;
        default:
            break;
    }
    int top = cellRect.top + 2;
    switch (style.GetVerticalAlignment()) {
        case kAlignTop:
            break;
        case kAlignBottom:
            top = cellRect.bottom - kBoxSize - 3;
            break;
        default:
            top = cellRect.top + (cellRect.Height() - kBoxSize) / 2;
            break;
    }
    return RECT{left, top, left + kBoxSize, top + kBoxSize};
}

void CGXCheckBoxControl::Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                              const CGXStyle& style) {
    DrawBackground(painter, rect, row, column, style);
    RECT box = BoxRect(rect, style);
    // The sunken 3-D box: shadow and dark shadow at the top left, highlight and face at the
    // bottom right, a window-coloured inside.
    painter.Draw3dRect(box, GridKit::SysColor(COLOR_BTNSHADOW),
                       GridKit::SysColor(COLOR_BTNHIGHLIGHT));
    RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    painter.Draw3dRect(inner, GridKit::SysColor(COLOR_3DDKSHADOW),
                       GridKit::SysColor(COLOR_BTNFACE));
    RECT inside{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    painter.FillRect(inside, style.GetEnabled() ? GridKit::SysColor(COLOR_WINDOW)
                                                : GridKit::SysColor(COLOR_BTNFACE));
    if (!IsChecked(style)) {
        return;
    }
    // The tick: three pixels thick, down from the left and up to the right.
    CGXPen pen{PS_SOLID, 1, GridKit::SysColor(COLOR_WINDOWTEXT)};
    int x = inside.left + 1;
    int y = inside.top + 3;
    for (int i = 0; i < 3; ++i) {
        painter.DrawLine(x, y + i, x + 2, y + 2 + i, pen);
        painter.DrawLine(x + 2, y + 2 + i, x + 6, y - 2 + i, pen);
    }
}

BOOL CGXCheckBoxControl::Toggle(ROWCOL row, ROWCOL column) {
    CGXStyle style;
    Grid().LookupStyle(row, column, style);
    if (style.GetReadOnly() || Grid().WholeGridReadOnly()) {
        return FALSE;
    }
    CString value = IsChecked(style) ? UncheckedValue(style) : CheckedValue(style);
    if (!Grid().StoreCellText(row, column, value)) {
        return FALSE;
    }
    Refresh();
    return TRUE;
}

BOOL CGXCheckBoxControl::KeyPressed(const MSG& message) {
    if (message.virtualKey != VK_SPACE || message.control || message.alt ||
        !Grid().IsCurrentCell(m_row, m_column)) {
        return FALSE;
    }
    Toggle(m_row, m_column);
    return TRUE;
}

BOOL CGXCheckBoxControl::Clicked(ROWCOL row, ROWCOL column, const RECT& cellRect, int x, int y) {
    CGXStyle style;
    Grid().LookupStyle(row, column, style);
    RECT box = BoxRect(cellRect, style);
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
        return FALSE;
    }
    return Toggle(row, column);
}
