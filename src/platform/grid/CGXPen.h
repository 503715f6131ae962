#pragma once

#include "platform/grid/GridTypes.h"

// A line's look: pen style (PS_SOLID, PS_DOT, PS_NULL for no line), width in pixels and colour.
struct CGXPen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = RGB(0, 0, 0);

    bool operator==(const CGXPen& other) const = default;
};
