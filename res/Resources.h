#pragma once

#include "platform/AcceleratorTable.h"
#include "platform/DialogTemplate.h"
#include "platform/MenuTemplate.h"
#include "platform/WinTypes.h"

// The program's resource script: dialog templates, menu, accelerator table and strings.
class Resources {
  public:
    // The resource with that number; an unknown number throws std::out_of_range.
    static const DialogTemplate& Dialog(int id);
    static const MenuTemplate& Menu(int id);
    static HACCEL Accelerators(int id);
    // The string, or the empty text when there is none.
    static CString String(int id);
};
