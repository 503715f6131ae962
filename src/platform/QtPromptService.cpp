#include "platform/QtPromptService.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>

#include "platform/CWinApp.h"
#include "platform/CWnd.h"

namespace {

QWidget* OwnerWidget(CWnd* owner) {
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr) {
        return owner->GetSafeHwnd();
    }
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

QMessageBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtPromptService::ShowMessage(CWnd* owner, const std::string& text, const std::string& caption,
                                 UINT style) {
    QMessageBox box(IconOf(style), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, OwnerWidget(owner));
    // Ctrl+C copies the message, as a Windows message box does, so that an error can be passed on.
    QShortcut copy(QKeySequence::Copy, &box);
    QObject::connect(&copy, &QShortcut::activated, &box,
                     [&box] { QApplication::clipboard()->setText(box.text()); });
    box.setTextFormat(Qt::PlainText);
    // The buttons in their order; Esc answers the last one (Cancel, or No without a Cancel).
    QList<QPushButton*> buttons;
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {box.addButton(QMessageBox::Ok), box.addButton(QMessageBox::Cancel)};
            break;
        case MB_YESNOCANCEL:
            buttons = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No),
                       box.addButton(QMessageBox::Cancel)};
            break;
        case MB_YESNO:
            buttons = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No)};
            break;
        default:
            buttons = {box.addButton(QMessageBox::Ok)};
            break;
    }
    const bool second = (style & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1;
    box.setDefaultButton(buttons[second ? 1 : 0]);
    if (buttons.size() > 1) {
        box.setEscapeButton(buttons.back());
    }
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDOK;
    }
}

std::optional<std::string> QtPromptService::ChooseFile(CWnd* owner,
                                                       const std::vector<FileFilter>& filters,
                                                       const std::string& title) {
    return Choose(owner, filters, title, false);
}

std::optional<std::string> QtPromptService::ChooseSaveFile(CWnd* owner,
                                                           const std::vector<FileFilter>& filters,
                                                           const std::string& title) {
    return Choose(owner, filters, title, true);
}

std::optional<std::string> QtPromptService::Choose(CWnd* owner,
                                                   const std::vector<FileFilter>& filters,
                                                   const std::string& title, bool save) {
    QStringList nameFilters;
    for (const FileFilter& filter : filters) {
        // Qt reads the patterns from the last parentheses of a filter; a description that already
        // ends with them is used as it stands.
        QString description = QString::fromStdString(filter.description);
        QString patterns = QString::fromStdString(filter.pattern).replace(';', ' ');
        QString suffix = "(" + patterns + ")";
        nameFilters << (description.endsWith(suffix) ? description : description + " " + suffix);
    }
    QFileDialog dialog(OwnerWidget(owner), QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::AnyFile);
    // A save dialog's button says Save, and it asks before an existing file is replaced.
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}
