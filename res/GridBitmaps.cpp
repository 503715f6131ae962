#include "res/GridBitmaps.h"

namespace {

// A pencil, for the record being edited or added.
const char* const kPencil[] = {
    "777777777777", "777777777007", "777777770BB0", "77777770BB07", "7777770BB077", "777770BB0777",
    "77770BB07777", "7770BB077777", "770BB0777777", "700B07777777", "700777777777", "777777777777",
};

// A star, for the append row.
const char* const kStar[] = {
    "777777777777", "777770777777", "770770770777", "777070707777", "777700077777", "700000000077",
    "777700077777", "777070707777", "770770770777", "777770777777", "777777777777", "777777777777",
};

// A right-pointing arrow, for the current record.
const char* const kArrow[] = {
    "777777777777", "777077777777", "777007777777", "777000777777", "777000077777", "777000007777",
    "777000077777", "777000777777", "777007777777", "777077777777", "777777777777", "777777777777",
};

const GridBitmapData kBitmaps[] = {
    {IDB_ROWHEADER_PENCIL, 12, 12, kPencil},
    {IDB_ROWHEADER_STAR, 12, 12, kStar},
    {IDB_ROWHEADER_ARROW, 12, 12, kArrow},
};

// The standard 16 colours, 0x00BBGGRR.
const unsigned kPalette[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

}  // namespace

const GridBitmapData* FindGridBitmap(int id) {
    for (const GridBitmapData& bitmap : kBitmaps) {
        if (bitmap.id == id) {
            return &bitmap;
        }
    }
    return nullptr;
}

unsigned GridBitmapPaletteColor(int index) {
    return index >= 0 && index < 16 ? kPalette[index] : 0;
}
