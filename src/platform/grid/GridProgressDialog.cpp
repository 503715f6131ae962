#include "platform/grid/GridProgressDialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QWidget>

#include "platform/grid/GridKit.h"

GridProgressDialog::GridProgressDialog(QWidget& owner) : m_owner(owner) {}

GridProgressDialog::~GridProgressDialog() {
    EndProgress();
}

void GridProgressDialog::BeginProgress(const CString& caption) {
    EndProgress();
    QString text = QString::fromStdString(caption);
    m_dialog = new QProgressDialog(text, QStringLiteral("Cancel"), 0, 100, m_owner.window());
    m_dialog->setWindowTitle(text);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(GridKit::CurrentTimingSettings().progressDelay);
    m_dialog->setValue(0);
}

void GridProgressDialog::ReportProgress(int percent) {
    if (m_dialog != nullptr) {
        m_dialog->setValue(percent);
    }
}

BOOL GridProgressDialog::AbortRequested() {
    if (m_dialog == nullptr) {
        return FALSE;
    }
    // Until the dialog is shown (after the progress delay) its modality keeps nothing out: the
    // user's input would reach the grid, or start another command, in the middle of the
    // operation. It waits in the queue until then.
    QCoreApplication::processEvents(m_dialog->isVisible() ? QEventLoop::AllEvents
                                                          : QEventLoop::ExcludeUserInputEvents);
    return m_dialog != nullptr && m_dialog->wasCanceled();
}

void GridProgressDialog::EndProgress() {
    delete m_dialog.data();
}
