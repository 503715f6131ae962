#include "editor/CNameListDialog.h"

#include "platform/CDataExchange.h"
#include "platform/CWinApp.h"
#include "res/Resources.h"
#include "res/resource.h"

CNameListDialog::CNameListDialog(CWnd* parent)
    : CDialog(Resources::Dialog(IDD_NAME_LIST), parent) {}

CNameListDialog::~CNameListDialog() = default;

void CNameListDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAME_LIST, m_list);
}

BOOL CNameListDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listFont.CreateFont(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                          FF_SWISS, "MS Sans Serif");
    m_list.SetFont(m_listFont, TRUE);
    return TRUE;
}

void CNameListDialog::OnOK() {
    // The name is in the editor before the popup hides: the message is sent, not posted.
    CWnd* mainWindow = AfxGetMainWnd();
    if ((m_nMode == kTableNames || m_nMode == kFieldNames) && mainWindow != nullptr) {
        mainWindow->SendMessage(WM_INSERT_NAME, static_cast<WPARAM>(m_nMode), 0);
    }
    CDialog::OnOK();
}
