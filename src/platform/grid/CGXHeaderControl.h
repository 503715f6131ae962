#pragma once

#include "platform/grid/CGXControl.h"

// A header cell: a raised 3-D face with the header's value, or the row number or column letters
// when it has none and the grid shows them.
class CGXHeaderControl : public CGXControl {
  public:
    using CGXControl::CGXControl;

    void Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
              const CGXStyle& style) override;
    CString DisplayText(ROWCOL row, ROWCOL column, const CGXStyle& style) const override;

    // "A", "B", ... "Z", "AA", ... for columns 1, 2, ...
    static CString ColumnLetters(ROWCOL column);

  protected:
    // The raised face: interior and highlight/shadow edges, marked when the row or column holds
    // the current cell and the grid marks it.
    void DrawFace(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                  const CGXStyle& style);
};
