#include "platform/grid/CGXBitmap.h"

#include <utility>

#include "res/GridBitmaps.h"

CGXBitmap::CGXBitmap(int width, int height, std::vector<COLORREF> pixels)
    : m_width(width), m_height(height), m_pixels(std::move(pixels)) {}

CGXBitmap CGXBitmap::FromResource(int id) {
    const GridBitmapData* data = FindGridBitmap(id);
    if (data == nullptr) {
        return CGXBitmap();
    }
    std::vector<COLORREF> pixels;
    pixels.reserve(static_cast<size_t>(data->width * data->height));
    for (int y = 0; y < data->height; ++y) {
        for (int x = 0; x < data->width; ++x) {
            char digit = data->rows[y][x];
            int index = digit <= '9' ? digit - '0' : digit - 'A' + 10;
            pixels.push_back(GridBitmapPaletteColor(index));
        }
    }
    return CGXBitmap(data->width, data->height, std::move(pixels));
}
