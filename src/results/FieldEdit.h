#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "platform/grid/CGXObject.h"

// One field of the record being edited: its pending value, as text or, for a field whose value is
// not text, as an owned object.
struct FieldEdit {
    BOOL changed = FALSE;
    CString text;
    std::unique_ptr<CGXObject> object;
};
