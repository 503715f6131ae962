#pragma once

#include "db/FieldKind.h"
#include "platform/WinTypes.h"

class CRecordset;

// Conversion between a bound field's value buffer and the text of its grid cell. Numbers are
// written and read with "." as the decimal point whatever the locale; dates and times follow
// LC_TIME. The buffer of kind 8 is a std::time_t.

class CLongBinary;

// What ends the text of a value that was cut on reading: an ellipsis.
extern const char* const kCutMark;

// The text shown for a long binary value, whose bytes are no text: its kind and size, such as
// "(OLE object, 21 KB)" or "(binary data, 12 bytes)".
CString LongBinaryPlaceholder(const CLongBinary& block);

// Puts the field's text into `out`: 1 when it holds the field's text (empty for NULL), 0 when
// the kind has no text form (`out` is then empty). A long binary value gives its placeholder, and
// a text cut on reading ends in kCutMark. Only the recordset's NULL flag makes a field
// empty, never a value equal to the pseudo-null; a double that the driver sends as a single is
// written as a single.
int FormatFieldValue(CString& out, CRecordset* recordset, void* value, FieldKind kind,
                     BOOL longBinaryAsText);

// Stores the text (null or empty meaning an empty text) into the field, marking it NULL when
// the text is empty and changed: 1 when stored, 0 when not. For a text that cannot be stored,
// `errorText` (when given) receives the reason; the value is then left as it was.
int ParseFieldValue(const CString* text, CRecordset* recordset, void* value, FieldKind kind,
                    CString* errorText, BOOL longBinaryAsText);
