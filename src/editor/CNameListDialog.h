#pragma once

#include "platform/CDialog.h"
#include "platform/CFont.h"
#include "platform/CListBox.h"

// The private message with which the name popup asks the main window to insert the chosen name;
// wParam is the popup's mode.
inline constexpr UINT WM_INSERT_NAME = WM_USER + 1;

// The modeless popup that offers table or field names. Enter sends the insert-name message to the
// main window and hides the popup; Esc and the close box only hide it.
class CNameListDialog : public CDialog {
  public:
    static constexpr int kTableNames = 1;
    static constexpr int kFieldNames = 2;

    explicit CNameListDialog(CWnd* parent = nullptr);
    ~CNameListDialog() override;

    int m_nMode = 0;  // what the list holds: kTableNames or kFieldNames
    CFont m_listFont;
    CListBox m_list;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
