#pragma once

// The bitmaps of the row header's marks, as 16-colour pixel data.
inline constexpr int IDB_ROWHEADER_PENCIL = 20020;
inline constexpr int IDB_ROWHEADER_STAR = 20021;
inline constexpr int IDB_ROWHEADER_ARROW = 20022;

// One bitmap: its rows from the top, one hexadecimal digit per pixel naming a colour of the
// standard 16-colour palette (7 is light grey 0xC0C0C0, which the marks take as transparent).
struct GridBitmapData {
    int id;
    int width;
    int height;
    const char* const* rows;
};

// The bitmap with that id, or null.
const GridBitmapData* FindGridBitmap(int id);
// The palette colour of a digit 0 to 15, as 0x00BBGGRR.
unsigned GridBitmapPaletteColor(int index);
