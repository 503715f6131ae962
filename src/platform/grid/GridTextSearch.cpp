#include "platform/grid/GridTextSearch.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

CString Lowered(CString text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text and the searched text as they are compared.
struct Comparison {
    Comparison(const CString& text, const CGXFindReplace& request)
        : haystack(request.matchCase ? text : Lowered(text)),
          needle(request.matchCase ? request.findText : Lowered(request.findText)) {}
    CString haystack;
    CString needle;
};

}  // namespace

namespace GridTextSearch {

BOOL Matches(const CString& text, const CGXFindReplace& request) {
    if (request.findText.empty()) {
        return FALSE;
    }
    Comparison comparison(text, request);
    if (request.wholeCell) {
        return comparison.haystack == comparison.needle;
    }
    return comparison.haystack.find(comparison.needle) != CString::npos;
}

BOOL ReplaceMatches(CString& text, const CGXFindReplace& request) {
    if (request.findText.empty()) {
        return FALSE;
    }
    Comparison comparison(text, request);
    if (request.wholeCell) {
        if (comparison.haystack != comparison.needle) {
            return FALSE;
        }
        text = request.replaceText;
        return TRUE;
    }
    CString result;
    size_t start = 0;
    BOOL replaced = FALSE;
    while (true) {
        size_t found = comparison.haystack.find(comparison.needle, start);
        if (found == CString::npos) {
            break;
        }
        result.append(text, start, found - start).append(request.replaceText);
        start = found + comparison.needle.size();
        replaced = TRUE;
    }
    if (replaced) {
        result.append(text, start, CString::npos);
        text = std::move(result);
    }
    return replaced;
}

}  // namespace GridTextSearch
