#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "platform/QtPromptService.h"

namespace {

TEST(QtPromptServiceTest, TheFileDialogOffersEveryPatternOfAFilter) {
    QStringList offered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            offered = dialog->nameFilters();
            dialog->reject();
        }
    });
    poll.start(10);
    QtPromptService service;
    const std::optional<std::string> chosen =
        service.ChooseFile(nullptr,
                           {{"DataBase File (*.mdb *.accdb)", "*.mdb;*.accdb"},
                            {"Scripts", "*.sql;*.txt"},
                            {"All Files (*.*)", "*.*"}},
                           "Open MDB file");
    EXPECT_FALSE(chosen.has_value());
    // Qt reads the patterns from the last parentheses, separated by blanks.
    EXPECT_EQ(offered, QStringList({"DataBase File (*.mdb *.accdb)", "Scripts (*.sql *.txt)",
                                    "All Files (*.*)"}));
}

// The message box's buttons, its default (Enter) and its Esc answer, with real keys.
TEST(QtPromptServiceTest, QuestionsHaveTheirButtonsDefaultAndEscapeAnswer) {
    struct Case {
        UINT style;
        Qt::Key key;
        int answer;
        QStringList buttons;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Qt::Key_Return, IDNO, {"Yes", "No"}},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Qt::Key_Escape, IDNO, {"Yes", "No"}},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, IDYES, {"Yes", "No"}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, Qt::Key_Return, IDYES, {"Yes", "No", "Cancel"}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, Qt::Key_Escape, IDCANCEL, {"Yes", "No", "Cancel"}},
        {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL, {"OK", "Cancel"}},
    };
    for (const Case& c : cases) {
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons()) {
                shown << button->text().remove('&');
            }
            std::sort(shown.begin(), shown.end(), [&](const QString& a, const QString& b) {
                return c.buttons.indexOf(a) < c.buttons.indexOf(b);
            });
            QTest::keyClick(box, c.key);
        });
        QtPromptService service;
        EXPECT_EQ(service.ShowMessage(nullptr, "Sure?", "Quillmar", c.style), c.answer);
        EXPECT_EQ(shown, c.buttons);
    }
}

// The save dialog says Save and asks before it replaces a file; the open dialog does neither.
TEST(QtPromptServiceTest, TheSaveDialogSaysSaveAndConfirmsReplacingAFile) {
    const QString folder = QDir::temp().filePath(
        "quillmar-save-dialog-" + QString::number(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    const QString existing = folder + "/old.sql";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        bool asked = false;
        int clicks = 0;
        QString accept;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // Should the dialog not take the name, it is tried again every 200 ms and given up
                // after five seconds: the test then fails on the missing choice instead of waiting
                // for ever.
                if (++clicks > 500) {
                    dialog->reject();
                    return;
                }
                if (clicks % 20 != 1) {
                    return;
                }
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                // Typed as a user would: selectFile waits for the folder's listing, which the
                // dialog reads in a thread of its own.
                dialog->setDirectory(folder);
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText(QFileInfo(existing).fileName());
                for (QAbstractButton* button : buttons->buttons()) {
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                        accept = button->text().remove('&');
                        // Queued: the question it asks runs a loop of its own, in which this
                        // timer would not fire again.
                        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                        return;
                    }
                }
                dialog->reject();
            }
        });
        poll.start(10);
        QtPromptService service;
        const std::vector<FileFilter> filters = {{"All Files (*.*)", "*.*"}};
        const std::optional<std::string> chosen =
            save ? service.ChooseSaveFile(nullptr, filters, "Write SQL file")
                 : service.ChooseFile(nullptr, filters, "Read SQL file");
        poll.stop();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, existing.toStdString());
        EXPECT_EQ(asked, save);
        EXPECT_EQ(accept, save ? "Save" : "Open");
    }
    QDir(folder).removeRecursively();
}

}  // namespace
