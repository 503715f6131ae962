#pragma once

#include "platform/WinTypes.h"

class QWidget;

// A window of the program: a dialog or one of its controls. It refers to its widget without owning
// it (a dialog owns its window itself; controls belong to their dialog's window).
class CWnd {
  public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetSafeHwnd() const { return m_hWnd; }
    BOOL IsWindow() const { return m_hWnd != nullptr; }

    // Outer rectangle in screen coordinates.
    void GetWindowRect(RECT* rect) const;
    // Client rectangle: left and top are 0.
    void GetClientRect(RECT* rect) const;
    // Converts screen coordinates into this window's client coordinates.
    void ScreenToClient(RECT* rect) const;
    // Top-level windows take screen coordinates and their outer size; child windows take their
    // parent's client coordinates.
    virtual void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    virtual BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    void SetFocus();
    void Invalidate();

    // Runs the window's command routing for a command or control notification.
    virtual void SendCommand(UINT id, UINT notifyCode = 0);
    // Delivers a private message to WindowProc, synchronously, through the dispatcher.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Binds this object to control `id` of the parent dialog, whose window owns the widget.
    virtual void Attach(QWidget* widget, CWnd* parent, int id);
    CWnd* GetParent() const { return m_parent; }

  protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The part of the window that client coordinates refer to: the whole widget, unless the
    // window has a frame of its own such as a menu bar.
    virtual QWidget* ClientWidget() const { return m_hWnd; }

    QWidget* m_hWnd = nullptr;
    CWnd* m_parent = nullptr;
    int m_controlId = 0;
};
