#pragma once

#include "platform/WinTypes.h"

class CDialog;
class CWnd;

// The direction and target of one data exchange between a dialog's members and its controls.
class CDataExchange {
  public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CDialog* m_pDlgWnd;
};

// Binds control `id` of the dialog to the control object, once.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Exchanges the whole text of control `id` with the string.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
