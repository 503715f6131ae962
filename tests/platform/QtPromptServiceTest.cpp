#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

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

}  // namespace
