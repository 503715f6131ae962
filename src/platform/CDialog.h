#pragma once

#include <map>
#include <memory>

#include "platform/CWnd.h"
#include "platform/DialogTemplate.h"
#include "platform/IconHandle.h"
#include "platform/Msg.h"
#include "platform/WinTypes.h"

class CDataExchange;
class DialogWindow;
class QWidget;
struct MenuTemplate;

// A dialog built from a template, run modally (DoModal) or created modeless (Create). Its window is
// made when it runs or is created, and destroyed with the object.
class CDialog : public CWnd {
  public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window, initialises it and runs it until EndDialog; answers EndDialog's result,
    // or -1 when the window could not be made.
    virtual INT_PTR DoModal();
    // Creates the window as a modeless popup owned by `owner`; it is shown only if its template
    // says visible.
    virtual BOOL Create(CWnd* owner = nullptr);
    // Ends a modal run with the result; hides a modeless dialog.
    void EndDialog(int result);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void SetWindowText(const CString& text);
    CString GetWindowText() const;
    BOOL IsIconic() const;
    void SetMenu(const MenuTemplate& menu);
    void SetIcon(HICON icon, BOOL bigIcon);

    void SendCommand(UINT id, UINT notifyCode = 0) override;

    QWidget* GetDlgItem(int id) const;
    CString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const CString& text);
    void AttachControl(int id, CWnd& control);

    // Makes the widget of a template's grid control (window class "GXWND"). The grid's window
    // (platform/grid) names it, so that the dialog needs nothing of the grid's own widget; a
    // template with a grid control cannot be made before it is named.
    using GridControlMaker = QWidget* (*)(QWidget* parent, DWORD style);
    static void SetGridControlMaker(GridControlMaker maker);

    // Dialog units to pixels with the template's font, as the dialog manager converts them.
    int DialogUnitsToPixelsX(int units) const;
    int DialogUnitsToPixelsY(int units) const;

  protected:
    QWidget* ClientWidget() const override;
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Offered every key press of the dialog and its controls; TRUE means handled.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnShowWindow(BOOL show, UINT status);
    // Answers whether the dialog handled the command or notification.
    virtual BOOL OnCommand(UINT id, UINT notifyCode);

  private:
    friend class DialogWindow;
    bool CreateWindowFromTemplate(CWnd* owner, bool modal);
    void ForgetWindow(DialogWindow* window);
    bool CreateControls();
    void RouteCommand(UINT id, UINT notifyCode);

    DialogTemplate m_template;
    CWnd* m_parentWindow;
    std::unique_ptr<DialogWindow> m_window;
    QWidget* m_client = nullptr;
    std::map<int, QWidget*> m_controls;
    int m_baseUnitX = 0;
    int m_baseUnitY = 0;
    bool m_modal = false;
};
