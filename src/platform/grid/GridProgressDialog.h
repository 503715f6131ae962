#pragma once

#include <QPointer>

#include "platform/grid/CGXProgressDisplay.h"

class QProgressDialog;
class QWidget;

// The grid window's progress display: a progress dialog with a Cancel button over the window,
// shown once the operation has lasted the kit's progress delay. While it is up it takes the input
// of every window, so that nothing else can change the grid; before, the user's input waits.
// Asking whether the user aborted lets the dialog see the Cancel button.
class GridProgressDialog : public CGXProgressDisplay {
  public:
    explicit GridProgressDialog(QWidget& owner);
    ~GridProgressDialog() override;
    GridProgressDialog(const GridProgressDialog&) = delete;
    GridProgressDialog& operator=(const GridProgressDialog&) = delete;

    void BeginProgress(const CString& caption) override;
    void ReportProgress(int percent) override;
    BOOL AbortRequested() override;
    void EndProgress() override;

  private:
    QWidget& m_owner;
    QPointer<QProgressDialog> m_dialog;
};
