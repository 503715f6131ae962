#pragma once

#include "db/FieldKind.h"
#include "platform/WinTypes.h"

// Whether a typed text can be stored whole into a number field of the kind: empty (NULL), or a
// number with "." as its decimal point that the kind can hold, with blanks around it. Texts for
// other kinds always pass. On refusal `errorText` says why, naming the text.
bool NumberTextFits(FieldKind kind, const CString& text, CString& errorText);
