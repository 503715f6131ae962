#include "platform/grid/GridKit.h"

#include <cstdio>
#include <map>

#include <unistd.h>

#include "platform/grid/CGXControl.h"
#include "platform/grid/CGXStylesMap.h"

namespace {

struct KitState {
    BOOL initialized = FALSE;
    GridKit::GridLineSettings gridLines;
    GridKit::TimingSettings timing;
};

KitState& State() {
    static KitState state;
    return state;
}

const std::map<WORD, CString>& Texts() {
    static const std::map<WORD, CString> texts = {
        {CGXStylesMap::kStandardName, "Standard"},
        {CGXStylesMap::kRowHeaderName, "Row Header"},
        {CGXStylesMap::kColumnHeaderName, "Column Header"},
        {kControlText, "Edit Control"},
        {kControlCheckBox3d, "Checkbox, 3d-Effect"},
        {kControlHeader, "Header"},
        {kControlBrowseRowHeader, "Row Header"},
        {kAttrCheckboxChecked, "Checkbox: Checked Value"},
        {kAttrCheckboxUnchecked, "Checkbox: Unchecked Value"},
        {52771, "Boolean Fields"},
        {52772, "Numeric Fields"},
        {52774, "Date Fields"},
        {52775, "Text fields"},
        {52776, "Binary Fields"},
        {52779, "Deleted Rows Appearance"},
        {kTextUndoDeleteRows, "Delete Rows"},
        {kTextUndoReplaceAll, "Replace All"},
        {kTextUndoChange, "Change"},
        {kTextUndoClear, "Clear"},
        {kTextUndoPaste, "Paste"},
        {kTextUndoInsertRows, "Insert Rows"},
        {kTextUndoMoveRows, "Move Rows"},
        {kTextUndoSort, "Sort"},
    };
    return texts;
}

const std::map<int, COLORREF>& DefaultSysColors() {
    static const std::map<int, COLORREF> colors = {
        {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},      {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},     {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    };
    return colors;
}

}  // namespace

void GridKit::Initialize(UINT, UINT, UINT) {
    State().initialized = TRUE;
}

BOOL GridKit::IsInitialized() {
    return State().initialized;
}

BOOL GridKit::IsWindowClassRegistered(const CString& className) {
    return State().initialized && className == "GXWND";
}

void GridKit::SetGridLineSettings(int mode, int penStyle, BOOL borderlessHeaders) {
    State().gridLines = GridLineSettings{mode, penStyle, borderlessHeaders};
}

GridKit::GridLineSettings GridKit::CurrentGridLineSettings() {
    return State().gridLines;
}

void GridKit::SetTimingSettings(const TimingSettings& settings) {
    State().timing = settings;
}

GridKit::TimingSettings GridKit::CurrentTimingSettings() {
    return State().timing;
}

CString GridKit::Text(WORD id) {
    auto found = Texts().find(id);
    return found != Texts().end() ? found->second : CString();
}

COLORREF GridKit::SysColor(int index) {
    auto standard = DefaultSysColors().find(index);
    return standard != DefaultSysColors().end() ? standard->second : RGB(0, 0, 0);
}

void GridKit::ResetForTesting() {
    State() = KitState();
}
