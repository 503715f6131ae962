#pragma once

#include <vector>

#include "platform/grid/GridTypes.h"

// A small picture as colours, row by row from the top. The row header's marks (resources 20020
// pencil, 20021 star, 20022 arrow) are 12 x 12 pixels of 16 colours, drawn with light grey
// 0xC0C0C0 as the transparent colour.
class CGXBitmap {
  public:
    CGXBitmap() = default;
    CGXBitmap(int width, int height, std::vector<COLORREF> pixels);

    // The bitmap resource with that number; an empty bitmap when there is none.
    static CGXBitmap FromResource(int id);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    BOOL IsEmpty() const { return m_pixels.empty(); }
    COLORREF Pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }
    const std::vector<COLORREF>& Pixels() const { return m_pixels; }

  private:
    int m_width = 0;
    int m_height = 0;
    std::vector<COLORREF> m_pixels;
};

// The light grey that the row header's marks take as transparent.
inline constexpr COLORREF kBitmapTransparent = RGB(0xC0, 0xC0, 0xC0);
