#include "results/CGXRecordWnd.h"

#include "platform/CommandDispatcher.h"
#include "platform/WindowStyles.h"

namespace {

constexpr int kBarAsNeeded = kScrollbarAuto | kScrollbarProportional;

}  // namespace

// The window part comes first and is handed the grid part, which it uses only once attached.
CGXRecordWnd::CGXRecordWnd() : CGXGridWnd(static_cast<CGXGridCore&>(*this)) {}

CGXRecordWnd::~CGXRecordWnd() = default;

void CGXRecordWnd::Initialize() {
    // The kit's container windows, which carry the bars of the grids inside them, do not occur
    // in this program: the control's own style decides.
    DWORD style = GetStyle();
    ConfigureScrollbar(kVerticalBar, (style & WS_VSCROLL) != 0 ? kBarAsNeeded : kScrollbarOff,
                       TRUE);
    ConfigureScrollbar(kHorizontalBar, (style & WS_HSCROLL) != 0 ? kBarAsNeeded : kScrollbarOff,
                       TRUE);
    PrepareGrid();
}

void CGXRecordWnd::SendCommand(UINT id, UINT notifyCode) {
    if (notifyCode == 0 && id >= kRecordFirst && id <= kRecordPrev) {
        CommandDispatcher::Run([&] { RunRecordCommand(id); });
        return;
    }
    CGXGridWnd::SendCommand(id, notifyCode);
}

BOOL CGXRecordWnd::IsCommandEnabled(UINT id) {
    return IsRecordCommandEnabled(id);
}
