#include "platform/grid/CGXGridWnd.h"

#include <QWidget>

#include "platform/CDialog.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/GridWidget.h"

namespace {

QWidget* MakeGridControl(QWidget* parent, DWORD style) {
    return new GridWidget(parent, style);
}

}  // namespace

CGXGridWnd::CGXGridWnd(CGXGridCore& grid) : m_grid(grid) {
    // A dialog's grid controls are made as the grid's widget; a grid window is made before the
    // window of the dialog it attaches to.
    CDialog::SetGridControlMaker(&MakeGridControl);
}

CGXGridWnd::~CGXGridWnd() {
    // The core may be gone already (a class that is both window and grid destroys its grid part
    // first): the widget forgets both without touching the core.
    if (GridWidget* widget = Widget()) {
        widget->Bind(nullptr, nullptr);
    }
}

GridWidget* CGXGridWnd::Widget() const {
    return dynamic_cast<GridWidget*>(m_hWnd);
}

void CGXGridWnd::WidgetDestroyed() {
    m_hWnd = nullptr;
    if (m_ownWidget) {
        static_cast<void>(m_ownWidget.release());
    }
}

BOOL CGXGridWnd::SubclassDlgItem(UINT id, CDialog* parent) {
    if (parent == nullptr || parent->GetDlgItem(static_cast<int>(id)) == nullptr) {
        return FALSE;
    }
    parent->AttachControl(static_cast<int>(id), *this);
    return Widget() != nullptr ? TRUE : FALSE;
}

BOOL CGXGridWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // A widget made before goes first: while it is destroyed it tells this window, which then
    // lets go of whatever widget it owns at that moment, so the new one must not be owned yet.
    m_ownWidget.reset();
    QWidget* parentWidget = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    auto* widget = new GridWidget(parentWidget, style);
    if (parentWidget == nullptr) {
        m_ownWidget.reset(widget);
    }
    widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    Attach(widget, parent, static_cast<int>(id));
    return TRUE;
}

void CGXGridWnd::Attach(QWidget* widget, CWnd* parent, int id) {
    if (GridWidget* previous = Widget(); previous != nullptr && previous != widget) {
        previous->Bind(nullptr, nullptr);
    }
    CWnd::Attach(widget, parent, id);
    if (GridWidget* grid = Widget()) {
        grid->Bind(&m_grid, this);
    }
}

DWORD CGXGridWnd::GetStyle() const {
    GridWidget* widget = Widget();
    return widget != nullptr ? widget->Style() : 0;
}
