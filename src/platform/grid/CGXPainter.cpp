#include "platform/grid/CGXPainter.h"

CGXPainter::~CGXPainter() = default;

void CGXPainter::DrawFrame(const RECT& rect, int width, COLORREF color) {
    for (int i = 0; i < width; ++i) {
        RECT inner{rect.left + i, rect.top + i, rect.right - i, rect.bottom - i};
        if (inner.Width() <= 0 || inner.Height() <= 0) {
            return;
        }
        Draw3dRect(inner, color, color);
    }
}

void CGXPainter::Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    CGXPen light{PS_SOLID, 1, topLeft};
    CGXPen dark{PS_SOLID, 1, bottomRight};
    int right = rect.right - 1;
    int bottom = rect.bottom - 1;
    DrawLine(rect.left, rect.top, right, rect.top, light);
    DrawLine(rect.left, rect.top, rect.left, bottom, light);
    DrawLine(rect.left, bottom, right, bottom, dark);
    DrawLine(right, rect.top, right, bottom, dark);
}
