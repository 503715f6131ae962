#pragma once

#include "platform/grid/CGXControl.h"

// The plain text cell: shows the value in the style's font, colour and alignment.
class CGXTextControl : public CGXControl {
  public:
    using CGXControl::CGXControl;
};
