#include "platform/DialogWindow.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>

#include "platform/CDialog.h"
#include "platform/CommandDispatcher.h"
#include "platform/KeyTranslation.h"

DialogWindow::DialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_owner(owner), m_client(new QWidget(this)) {
    m_client->installEventFilter(this);
    installEventFilter(this);
}

// A window owned by another one is deleted with its owner's window, which may happen before the
// dialog object that made it goes: the dialog must then forget it.
DialogWindow::~DialogWindow() {
    m_owner.ForgetWindow(this);
}

QMenuBar* DialogWindow::CreateMenuBar() {
    if (m_menuBar == nullptr) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setNativeMenuBar(false);
        m_menuBar->show();
        LayOut();
    }
    return m_menuBar;
}

void DialogWindow::WatchKeys(QWidget* widget) {
    widget->installEventFilter(this);
}

void DialogWindow::LayOut() {
    int top = 0;
    if (m_menuBar != nullptr) {
        top = m_menuBar->sizeHint().height();
        m_menuBar->setGeometry(0, 0, width(), top);
    }
    m_client->setGeometry(0, top, width(), height() > top ? height() - top : 0);
}

void DialogWindow::accept() {
    CommandDispatcher::Run([this] { m_owner.RouteCommand(IDOK, 0); });
}

void DialogWindow::reject() {
    CommandDispatcher::Run([this] { m_owner.RouteCommand(IDCANCEL, 0); });
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        MSG message = TranslateKeyEvent(*static_cast<QKeyEvent*>(event));
        BOOL handled = FALSE;
        CommandDispatcher::Run([&] { handled = m_owner.PreTranslateMessage(&message); });
        if (handled) {
            event->accept();
            return true;
        }
    } else if (watched == m_client && event->type() == QEvent::Resize) {
        NotifySize();
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    bool plainEnter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plainEnter) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible()) {
                if (button->isEnabled()) {
                    button->click();
                }
                return;
            }
        }
        // The dialog's default command is OK even without an OK button.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void DialogWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        NotifySize();
    }
}

void DialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CommandDispatcher::Run([this] { m_owner.OnShowWindow(TRUE, 0); });
    }
}

void DialogWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        CommandDispatcher::Run([this] { m_owner.OnShowWindow(FALSE, 0); });
    }
}

void DialogWindow::NotifySize() {
    UINT type = SIZE_RESTORED;
    int cx = m_client->width();
    int cy = m_client->height();
    if (isMinimized()) {
        type = SIZE_MINIMIZED;
        cx = 0;
        cy = 0;
    } else if (isMaximized()) {
        type = SIZE_MAXIMIZED;
    }
    CommandDispatcher::Run([&] { m_owner.OnSize(type, cx, cy); });
}
