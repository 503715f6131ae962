#pragma once

#include "db/FieldKind.h"
#include "platform/WinTypes.h"

// Whether a typed text can be stored whole into a field of the kind. The value conversion takes
// the leading digits of any text for a number (0 for none) and any text it cannot read as a date
// for the date of its leading digits: for those kinds only an empty text (NULL), a number of the
// kind's range with "." as its decimal point, or a date the locale reads (or a number, an OLE
// date) passes, with blanks around it. Texts for other kinds always pass. On refusal `errorText`
// says why, naming the text.
bool TypedTextFits(FieldKind kind, const CString& text, CString& errorText);

// Reads a Yes/No text as Access takes it, without regard to case and blanks around: "yes",
// "true", "on" and any whole number but 0 ("1", "-1") are Yes; "no", "false", "off" and 0 are No.
// False for any other text.
bool ReadYesNo(const CString& text, bool& yes);

// The refusal of a text that is no Yes/No value; "%1" stands for the text.
inline constexpr const char* kNotYesNoText = "'%1' is not a valid Yes/No value!";
