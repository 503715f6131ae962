#pragma once

#include "platform/grid/CGXBitmap.h"
#include "platform/grid/CGXControl.h"

class CGXBrowserGrid;

// The browse grid's row header cell: marks the current record with an arrow, the record being
// edited or added with a pencil, and the append row with a star.
class CGXBrowseGridArrowRowHeader : public CGXControl {
  public:
    // The bitmap resources of the marks.
    static constexpr int kPencil = 20020;
    static constexpr int kStar = 20021;
    static constexpr int kArrow = 20022;

    explicit CGXBrowseGridArrowRowHeader(CGXBrowserGrid& grid);

    void Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
              const CGXStyle& style) override;

    // The mark the row shows now: kPencil, kStar, kArrow, or 0 for none.
    int MarkOfRow(ROWCOL row);

    // 1: a 3-D frame round the cell; 0: a highlight line at its top and left.
    int m_nDrawOption = 0;

  private:
    CGXBrowserGrid& m_browseGrid;
    CGXBitmap m_pencil;
    CGXBitmap m_star;
    CGXBitmap m_arrow;
};
