#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

class CDialog;
class CRichEditCtrl;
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
// Exchanges the rich edit control's whole text with the string, reading or replacing it only when
// one of them changed since they were last in step: `revision` holds the control's text revision
// as of then, or kTextNotExchanged when the string has been set since or did not read back as
// given.
constexpr std::uint64_t kTextNotExchanged = 0;
void DDX_Text(CDataExchange* pDX, CRichEditCtrl& control, CString& value, std::uint64_t& revision);
