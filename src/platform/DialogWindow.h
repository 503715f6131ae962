#pragma once

#include <QDialog>

class CDialog;
class QMenuBar;

// The Qt window of a CDialog: a client area for the template's controls under an optional menu
// bar. It turns Qt's window events into the dialog's handlers, each run through the dispatcher.
class DialogWindow : public QDialog {
  public:
    DialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags);
    ~DialogWindow() override;

    QWidget* Client() const { return m_client; }
    QMenuBar* CreateMenuBar();
    // Offers the widget's key presses to the dialog's pre-translation first.
    void WatchKeys(QWidget* widget);
    void LayOut();

    void accept() override;
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void NotifySize();

    CDialog& m_owner;
    QWidget* m_client;
    QMenuBar* m_menuBar = nullptr;
};
