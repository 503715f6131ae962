#pragma once

#include <memory>

#include "platform/CWnd.h"
#include "platform/WinTypes.h"

class CGXGridCore;
class CDialog;
class GridWidget;

// The grid control: a window that shows a grid core, paints the cells in view, and turns keys,
// mouse and scroll bars into the core's operations. A dialog template's "GXWND" control is
// created by the dialog; attaching a CGXGridWnd to its id (SubclassDlgItem) binds the control to
// the core. The core given to the constructor is used only once the window is attached, so a
// class that is both a window and a grid can hand its own grid part in.
class CGXGridWnd : public CWnd {
  public:
    explicit CGXGridWnd(CGXGridCore& grid);
    ~CGXGridWnd() override;

    CGXGridCore& Grid() const { return m_grid; }

    // Binds this window to the dialog's grid control with the id.
    BOOL SubclassDlgItem(UINT id, CDialog* parent);
    // Creates a grid control of its own as a child of `parent` (or a top-level window without).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void Attach(QWidget* widget, CWnd* parent, int id) override;
    // The control's window style (WS_VSCROLL, WS_HSCROLL, WS_BORDER ...).
    DWORD GetStyle() const;

  private:
    friend class GridWidget;
    GridWidget* Widget() const;
    // The control's widget is gone (its dialog's window was destroyed first).
    void WidgetDestroyed();

    CGXGridCore& m_grid;
    std::unique_ptr<QWidget> m_ownWidget;
};
