#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <memory>

#include "platform/QtPromptService.h"

// Every test program runs with a Qt application on the offscreen platform, with the locale set as
// the program sets it at start (only dates and times follow the user) and Qt's prompt service
// installed, as the program installs it at start.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    PromptService::Install(std::make_unique<QtPromptService>());
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_TIME, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
