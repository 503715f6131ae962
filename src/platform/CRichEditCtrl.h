#pragma once

#include <memory>

#include "platform/CWnd.h"
#include "platform/WinTypes.h"

class QWidget;
class RichEditWidget;

// Event mask bits and notification codes of the rich edit control.
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr UINT EN_CHANGE = 0x0300;

// The SQL editor control. Positions are character positions; line breaks count as one position,
// and the control's text comes out with CR LF line ends.
class CRichEditCtrl : public CWnd {
  public:
    CRichEditCtrl();
    ~CRichEditCtrl() override;

    // Makes the editor widget for a dialog template's rich edit control.
    static QWidget* CreateWidget(QWidget* parent, DWORD style);
    static bool IsRichEditWidget(const QWidget* widget);
    static CString TextOfWidget(QWidget* widget);
    static void SetTextOfWidget(QWidget* widget, const CString& text);

    // Makes a widget of its own, as a child of `parent` or as a window when parent is null.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void Attach(QWidget* widget, CWnd* parent, int id) override;

    CString GetWindowText() const;
    void SetWindowText(const CString& text);

    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD mask);

  private:
    RichEditWidget* Widget() const;
    std::unique_ptr<QWidget> m_ownWidget;
};
