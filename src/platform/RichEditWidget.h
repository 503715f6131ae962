#pragma once

#include <QPlainTextEdit>

#include "platform/WinTypes.h"

// The Qt editor under a CRichEditCtrl. It raises the change notification for text changes (never
// for format changes) while the event mask asks for it.
class RichEditWidget : public QPlainTextEdit {
  public:
    explicit RichEditWidget(QWidget* parent);

    // Called after every change of the text.
    void SetChangeListener(std::function<void()> listener) {
        m_changeListener = std::move(listener);
    }
    DWORD EventMask() const { return m_eventMask; }
    void SetEventMask(DWORD mask) { m_eventMask = mask; }

    // The whole text with CR LF line ends, and its replacement.
    CString Text() const;
    void SetText(const CString& text);

  private:
    void OnContentsChange(int position, int charsRemoved, int charsAdded);

    std::function<void()> m_changeListener;
    DWORD m_eventMask = 0;
};
