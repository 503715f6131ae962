#pragma once

#include "platform/grid/GridTypes.h"

// A cell's interior: pattern 0 leaves it unpainted, 1 fills it with the foreground colour, and
// the patterns from 2 on mix the foreground over the background colour:
// 2 dense, 3 half tone, 4 sparse dots, 5 horizontal lines, 6 vertical lines, 7 crossed lines,
// 8 rising diagonals, 9 falling diagonals, 10 crossed diagonals.
struct CGXBrush {
    static constexpr int kNone = 0;
    static constexpr int kSolid = 1;
    static constexpr int kLastPattern = 10;

    int pattern = kSolid;
    COLORREF foreground = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);

    // A solid fill in one colour.
    static CGXBrush Solid(COLORREF color) { return CGXBrush{kSolid, color, color}; }

    bool operator==(const CGXBrush& other) const = default;
};
