#pragma once

#include "platform/grid/GridTypes.h"

// How find and replace compare a cell's text with the searched text. Upper and lower case are
// told apart only with matchCase (ASCII letters; other characters compare as they are).
namespace GridTextSearch {

// Whether the text holds the searched text (equals it, with wholeCell).
BOOL Matches(const CString& text, const CGXFindReplace& request);
// Puts the replacement in place of every occurrence (of the whole text, with wholeCell); answers
// whether anything was replaced.
BOOL ReplaceMatches(CString& text, const CGXFindReplace& request);

}  // namespace GridTextSearch
