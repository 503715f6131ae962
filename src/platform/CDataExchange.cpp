#include "platform/CDataExchange.h"

#include "platform/CDialog.h"
#include "platform/CRichEditCtrl.h"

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

void DDX_Text(CDataExchange* pDX, CRichEditCtrl& control, CString& value, std::uint64_t& revision) {
    if (revision == control.GetTextRevision()) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        // Read into the old text's memory: a big script's bytes need no new pages.
        control.GetWindowText(value);
        revision = control.GetTextRevision();
    } else {
        bool readsBack = control.ReplaceWindowText(value);
        revision = readsBack ? control.GetTextRevision() : kTextNotExchanged;
    }
}
