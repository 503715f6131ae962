#pragma once

#include <utility>

#include "platform/CDialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowStyles.h"
#include "platform/grid/CGXGridWnd.h"

// The id of the grid control in HostedGridTemplate.
constexpr int kHostedGridId = 1010;

// A small dialog with one grid control that fills most of it.
inline DialogTemplate HostedGridTemplate() {
    return DialogTemplate{900,
                          260,
                          160,
                          "Grid",
                          "MS Sans Serif",
                          8,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          0,
                          nullptr,
                          {{ControlKind::GridWnd, kHostedGridId, "Custom1", 5, 5, 250, 150,
                            WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP}}};
}

// A dialog holding one grid control, as the results window does; the grid is made from the
// dialog's arguments. OK and Cancel are counted and then close the dialog.
template <class Grid>
class GridHostDialog : public CDialog {
  public:
    template <class... Arguments>
    explicit GridHostDialog(Arguments&&... arguments)
        : CDialog(HostedGridTemplate()),
          grid(std::forward<Arguments>(arguments)...),
          window(grid) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        attached = window.SubclassDlgItem(kHostedGridId, this);
        return TRUE;
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }

    Grid grid;
    CGXGridWnd window;
    BOOL attached = FALSE;
    int oks = 0;
    int cancels = 0;
};
