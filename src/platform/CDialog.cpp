#include "platform/CDialog.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "platform/CDataExchange.h"
#include "platform/CListBox.h"
#include "platform/CRichEditCtrl.h"
#include "platform/CWinApp.h"
#include "platform/CommandDispatcher.h"
#include "platform/DialogWindow.h"
#include "platform/FontResolver.h"
#include "platform/MenuTemplate.h"
#include "platform/WindowStyles.h"
#include "platform/grid/GridKit.h"

namespace {

const char* const kControlIdProperty = "quillmarControlId";
CDialog::GridControlMaker g_gridControlMaker = nullptr;

Qt::WindowFlags FlagsFor(const DialogTemplate& dialogTemplate, bool topLevel) {
    Qt::WindowFlags flags = (topLevel ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    if ((dialogTemplate.style & WS_CAPTION) != 0) {
        flags |= Qt::WindowTitleHint;
    }
    if ((dialogTemplate.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((dialogTemplate.style & WS_MINIMIZEBOX) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if ((dialogTemplate.style & WS_MAXIMIZEBOX) != 0) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// A label's text as the dialog manager shows it: "&&" is an ampersand, a single "&" marks the
// mnemonic and is not shown, unless the control asks for no prefix processing.
QString LabelText(const ControlTemplate& control) {
    QString text = QString::fromStdString(control.text);
    if ((control.style & SS_NOPREFIX) != 0) {
        return text;
    }
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

}  // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_parentWindow(parent) {}

CDialog::~CDialog() {
    m_window.reset();
}

void CDialog::ForgetWindow(DialogWindow* window) {
    if (m_window.get() == window) {
        // Deleted by its owner's window: it is gone already.
        static_cast<void>(m_window.release());
    }
    m_hWnd = nullptr;
    m_client = nullptr;
    m_controls.clear();
}

bool CDialog::CreateWindowFromTemplate(CWnd* owner, bool modal) {
    if (m_window) {
        return true;
    }
    m_modal = modal;
    QWidget* ownerWidget = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    m_window = std::make_unique<DialogWindow>(*this, ownerWidget,
                                              FlagsFor(m_template, ownerWidget == nullptr));
    m_hWnd = m_window.get();
    m_client = m_window->Client();
    m_window->setWindowTitle(QString::fromStdString(m_template.caption));
    m_window->setFont(FontResolver::Resolve(m_template.fontFace, m_template.fontPoints));
    m_window->setModal(false);

    // The dialog manager's base units: the average width of the alphabet and the font's height.
    QFontMetrics metrics(m_window->font());
    int alphabetWidth =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseUnitX = (alphabetWidth / 26 + 1) / 2;
    m_baseUnitY = metrics.height();

    if (!CreateControls()) {
        // A control whose window class is not known: the dialog cannot be made.
        m_window.reset();
        m_hWnd = nullptr;
        m_client = nullptr;
        m_controls.clear();
        return false;
    }
    m_window->resize(DialogUnitsToPixelsX(m_template.cx), DialogUnitsToPixelsY(m_template.cy));
    m_window->LayOut();
    if (m_template.menu != nullptr) {
        SetMenu(*m_template.menu);
    }
    return true;
}

bool CDialog::CreateControls() {
    for (const ControlTemplate& control : m_template.controls) {
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::RichEdit:
                widget = CRichEditCtrl::CreateWidget(m_client, control.style);
                break;
            case ControlKind::ListBox: {
                auto* list = new QListWidget(m_client);
                CListBox::SetSorted(list, (control.style & LBS_SORT) != 0);
                list->setVerticalScrollBarPolicy((control.style & WS_VSCROLL) != 0
                                                     ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
                widget = list;
                break;
            }
            case ControlKind::Text: {
                auto* label = new QLabel(LabelText(control), m_client);
                label->setTextFormat(Qt::PlainText);
                widget = label;
                break;
            }
            case ControlKind::Icon: {
                auto* label = new QLabel(m_client);
                HICON icon = LoadIconResource(std::stoi(control.text));
                int side = DialogUnitsToPixelsX(control.cx);
                label->setPixmap(IconImage(icon).pixmap(side, side));
                widget = label;
                break;
            }
            case ControlKind::PushButton: {
                auto* button = new QPushButton(LabelText(control), m_client);
                button->setDefault((control.style & BS_DEFPUSHBUTTON) != 0);
                button->setAutoDefault(false);
                int id = control.id;
                QObject::connect(button, &QPushButton::clicked, m_window.get(), [this, id] {
                    CommandDispatcher::Run([this, id] { RouteCommand(id, 0); });
                });
                widget = button;
                break;
            }
            case ControlKind::GridWnd:
                if (!GridKit::IsWindowClassRegistered("GXWND") || g_gridControlMaker == nullptr) {
                    return false;
                }
                widget = g_gridControlMaker(m_client, control.style);
                break;
        }
        widget->setProperty(kControlIdProperty, control.id);
        widget->setGeometry(DialogUnitsToPixelsX(control.x), DialogUnitsToPixelsY(control.y),
                            DialogUnitsToPixelsX(control.cx), DialogUnitsToPixelsY(control.cy));
        widget->setFocusPolicy((control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
        widget->setVisible((control.style & WS_VISIBLE) != 0);
        m_window->WatchKeys(widget);
        m_controls[control.id] = widget;
    }
    return true;
}

void CDialog::SetGridControlMaker(GridControlMaker maker) {
    g_gridControlMaker = maker;
}

INT_PTR CDialog::DoModal() {
    if (!CreateWindowFromTemplate(m_parentWindow, true)) {
        return -1;
    }
    BOOL focusFirst = TRUE;
    if (!CommandDispatcher::Run([&] { focusFirst = OnInitDialog(); })) {
        return -1;
    }
    m_window->setWindowModality(m_parentWindow != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    m_window->show();
    if (focusFirst) {
        for (const ControlTemplate& control : m_template.controls) {
            if ((control.style & WS_TABSTOP) != 0) {
                m_controls[control.id]->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    return m_window->exec();
}

BOOL CDialog::Create(CWnd* owner) {
    if (!CreateWindowFromTemplate(owner, false)) {
        return FALSE;
    }
    BOOL ok = CommandDispatcher::Run([this] { OnInitDialog(); });
    if ((m_template.style & WS_VISIBLE) != 0) {
        m_window->show();
    }
    return ok ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) {
    if (m_window) {
        m_window->done(result);
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

void CDialog::SetWindowText(const CString& text) {
    if (m_window) {
        m_window->setWindowTitle(QString::fromStdString(text));
    } else {
        m_template.caption = text;
    }
}

CString CDialog::GetWindowText() const {
    return m_window ? m_window->windowTitle().toStdString() : m_template.caption;
}

QWidget* CDialog::ClientWidget() const {
    return m_client;
}

BOOL CDialog::IsIconic() const {
    return m_window && m_window->isMinimized() ? TRUE : FALSE;
}

void CDialog::SetMenu(const MenuTemplate& menu) {
    if (!m_window) {
        return;
    }
    QMenuBar* bar = m_window->CreateMenuBar();
    bar->clear();
    for (const MenuPopupTemplate& popup : menu.popups) {
        QMenu* qtMenu = bar->addMenu(QString::fromStdString(popup.title));
        for (const MenuItemTemplate& item : popup.items) {
            if (item.command == 0 && item.text.empty()) {
                qtMenu->addSeparator();
                continue;
            }
            // The text after the tab is shown in the shortcut column; the keys themselves are
            // handled by the accelerator table.
            QAction* action = qtMenu->addAction(QString::fromStdString(item.text));
            UINT command = item.command;
            QObject::connect(action, &QAction::triggered, m_window.get(),
                             [this, command] { SendCommand(command, 0); });
        }
    }
    // The template gives the client size; the menu bar comes on top of it.
    int menuHeight = bar->sizeHint().height();
    m_window->resize(m_window->width(), DialogUnitsToPixelsY(m_template.cy) + menuHeight);
    m_window->LayOut();
}

void CDialog::SetIcon(HICON icon, BOOL) {
    if (m_window && icon != nullptr) {
        m_window->setWindowIcon(IconImage(icon));
    }
}

void CDialog::SendCommand(UINT id, UINT notifyCode) {
    CommandDispatcher::Run([&] { RouteCommand(id, notifyCode); });
}

void CDialog::RouteCommand(UINT id, UINT notifyCode) {
    if (OnCommand(id, notifyCode)) {
        return;
    }
    // What the dialog does not handle goes to the application; what nobody handles is dropped.
    if (notifyCode == 0 && AfxGetApp() != nullptr) {
        AfxGetApp()->OnCmdMsg(id);
    }
}

QWidget* CDialog::GetDlgItem(int id) const {
    auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second : nullptr;
}

CString CDialog::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    if (CRichEditCtrl::IsRichEditWidget(widget)) {
        return CRichEditCtrl::TextOfWidget(widget);
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text().toStdString();
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        return button->text().toStdString();
    }
    return CString();
}

void CDialog::SetDlgItemText(int id, const CString& text) {
    QWidget* widget = GetDlgItem(id);
    if (CRichEditCtrl::IsRichEditWidget(widget)) {
        CRichEditCtrl::SetTextOfWidget(widget, text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(QString::fromStdString(text));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(QString::fromStdString(text));
    }
}

void CDialog::AttachControl(int id, CWnd& control) {
    QWidget* widget = GetDlgItem(id);
    if (widget != nullptr) {
        control.Attach(widget, this, id);
    }
}

int CDialog::DialogUnitsToPixelsX(int units) const {
    return units * m_baseUnitX / 4;
}

int CDialog::DialogUnitsToPixelsY(int units) const {
    return units * m_baseUnitY / 8;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CDialog::OnSize(UINT, int, int) {}

void CDialog::OnShowWindow(BOOL, UINT) {}

BOOL CDialog::OnCommand(UINT id, UINT notifyCode) {
    if (notifyCode != 0) {
        return FALSE;
    }
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}
