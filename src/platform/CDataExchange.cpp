#include "platform/CDataExchange.h"

#include "platform/CDialog.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (!control.IsWindow()) {
        pDX->m_pDlgWnd->AttachControl(id, control);
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    if (pDX->m_bSaveAndValidate) {
        value = pDX->m_pDlgWnd->GetDlgItemText(id);
    } else {
        pDX->m_pDlgWnd->SetDlgItemText(id, value);
    }
}
