#pragma once

#include "platform/grid/CGXControl.h"

// The check box cell with a 3-D look ("Checkbox, 3d-Effect"): a sunken 13 x 13 box, ticked when
// the value equals the style's user attribute 51019 ("Checkbox: Checked Value", "1" when not set).
// A click or the space bar toggles an editable cell between that value and attribute 51020
// ("Checkbox: Unchecked Value", "0" when not set).
class CGXCheckBoxControl : public CGXControl {
  public:
    static constexpr int kBoxSize = 13;

    using CGXControl::CGXControl;

    void Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
              const CGXStyle& style) override;
    BOOL KeyPressed(const MSG& message) override;
    BOOL Clicked(ROWCOL row, ROWCOL column, const RECT& cellRect, int x, int y) override;

    static BOOL IsChecked(const CGXStyle& style);
    // Where the box stands in a cell, after the style's alignment.
    static RECT BoxRect(const RECT& cellRect, const CGXStyle& style);

  private:
    BOOL Toggle(ROWCOL row, ROWCOL column);
};
