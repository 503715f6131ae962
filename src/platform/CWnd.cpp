#include "platform/CWnd.h"

#include <QWidget>

#include "platform/CommandDispatcher.h"

CWnd::CWnd() = default;
CWnd::~CWnd() = default;

void CWnd::GetWindowRect(RECT* rect) const {
    if (m_hWnd == nullptr) {
        *rect = RECT{};
        return;
    }
    QRect frame = m_hWnd->isWindow() ? m_hWnd->frameGeometry()
                                     : QRect(m_hWnd->mapToGlobal(QPoint(0, 0)), m_hWnd->size());
    *rect =
        RECT{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = RECT{};
    if (QWidget* client = ClientWidget()) {
        rect->right = client->width();
        rect->bottom = client->height();
    }
}

void CWnd::ScreenToClient(RECT* rect) const {
    QWidget* client = ClientWidget();
    if (client == nullptr) {
        return;
    }
    QPoint origin = client->mapToGlobal(QPoint(0, 0));
    rect->left -= origin.x();
    rect->right -= origin.x();
    rect->top -= origin.y();
    rect->bottom -= origin.y();
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    if (m_hWnd == nullptr) {
        return;
    }
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    if (m_hWnd->isWindow()) {
        QRect frame = m_hWnd->frameGeometry();
        QRect inner = m_hWnd->geometry();
        int extraWidth = frame.width() - inner.width();
        int extraHeight = frame.height() - inner.height();
        m_hWnd->move(x, y);
        m_hWnd->resize(width > extraWidth ? width - extraWidth : 0,
                       height > extraHeight ? height - extraHeight : 0);
    } else {
        m_hWnd->setGeometry(x, y, width, height);
    }
    if (repaint) {
        m_hWnd->update();
    }
}

BOOL CWnd::ShowWindow(int command) {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    BOOL wasVisible = m_hWnd->isVisible() ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            m_hWnd->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            m_hWnd->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            m_hWnd->showMaximized();
            break;
        case SW_RESTORE:
            m_hWnd->showNormal();
            break;
        default:
            m_hWnd->show();
            if (m_hWnd->isWindow()) {
                m_hWnd->raise();
                m_hWnd->activateWindow();
            }
            break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd != nullptr && m_hWnd->isVisible() ? TRUE : FALSE;
}

void CWnd::SetFocus() {
    if (m_hWnd != nullptr) {
        m_hWnd->setFocus(Qt::OtherFocusReason);
    }
}

void CWnd::Invalidate() {
    if (m_hWnd != nullptr) {
        m_hWnd->update();
    }
}

void CWnd::SendCommand(UINT, UINT) {}

void CWnd::Attach(QWidget* widget, CWnd* parent, int id) {
    m_hWnd = widget;
    m_parent = parent;
    m_controlId = id;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    CommandDispatcher::Run([&] { result = WindowProc(message, wParam, lParam); });
    return result;
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}
