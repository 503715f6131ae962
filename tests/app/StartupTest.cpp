#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "app/CEditorApp.h"
#include "app/Globals.h"
#include "platform/grid/GridKit.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ScriptedPromptService.h"
#include "util/ProfileFile.h"

namespace {

// Runs start-up in a working directory of its own, prepared by the test.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previous = QDir::currentPath().toStdString();
        ASSERT_EQ(::chdir(m_dir.path().toUtf8().constData()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(m_previous.c_str()), 0); }

    void Make(const QString& relativePath, bool asFolder = false) {
        QDir root(m_dir.path());
        QString folder = QFileInfo(relativePath).path();
        ASSERT_TRUE(root.mkpath(asFolder ? relativePath : folder));
        if (!asFolder) {
            QFile file(root.filePath(relativePath));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Runs start-up; when the main window opens, closes it as the system close does.
    int RunStartup() {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowTitle().startsWith("Quillmar")) {
                    window->close();
                }
            }
        });
        closer.start(10);
        CEditorApp application;
        char name[] = "quillmar";
        char* argv[] = {name, nullptr};
        return application.Run(1, argv);
    }

    QTemporaryDir m_dir;
    std::string m_previous;
    ScopedPrompts m_prompts;
};

TEST_F(StartupTest, MissingSettingsFileStopsWithTheFailureBox) {
    struct Case {
        const char* name;
        bool language;
        bool color;
    } cases[] = {{"both missing", false, false},
                 {"language missing", false, true},
                 {"color missing", true, false}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_EQ(::chdir(dir.path().toUtf8().constData()), 0);
        if (c.language) {
            QDir().mkpath("language");
            QFile("language/russian.ini").open(QIODevice::WriteOnly);
        }
        if (c.color) {
            QDir().mkpath("color");
            QFile("color/color.ini").open(QIODevice::WriteOnly);
        }
        m_prompts->messages.clear();
        EXPECT_EQ(RunStartup(), 1) << c.name;
        ASSERT_EQ(m_prompts->messages.size(), 1u) << c.name;
        EXPECT_EQ(m_prompts->messages[0].text,
                  "Language or report file not found. Please reinstal the program.");
        EXPECT_EQ(m_prompts->messages[0].caption, "Program stoped");
        EXPECT_EQ(m_prompts->messages[0].style, MB_OK | MB_ICONERROR);
    }
}

TEST_F(StartupTest, SetsUpTheGridKitAndItsGridLinesBeforeTheSettingsFilesAreChecked) {
    GridKit::ResetForTesting();
    ASSERT_FALSE(GridKit::IsWindowClassRegistered("GXWND"));
    EXPECT_EQ(RunStartup(), 1) << "no settings files in the working directory";
    EXPECT_TRUE(GridKit::IsInitialized());
    EXPECT_TRUE(GridKit::IsWindowClassRegistered("GXWND"));
    GridKit::GridLineSettings lines = GridKit::CurrentGridLineSettings();
    EXPECT_EQ(lines.mode, 1);
    EXPECT_EQ(lines.penStyle, PS_DOT);
    EXPECT_EQ(lines.borderlessHeaders, TRUE);
}

TEST_F(StartupTest, FindsTheSettingsInALongDirectoryWithSpacesAndNonAsciiLetters) {
    QString deep = m_dir.path();
    while (deep.size() < 300) {
        deep += "/Папка с настройками";
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_EQ(::chdir(deep.toUtf8().constData()), 0);
    Make(QDir(m_dir.path()).relativeFilePath(deep) + "/language/russian.ini");
    Make(QDir(m_dir.path()).relativeFilePath(deep) + "/color/color.ini");

    EXPECT_EQ(RunStartup(), 0);
    EXPECT_TRUE(m_prompts->messages.empty());
    std::string directory = QDir::current().canonicalPath().toStdString();
    EXPECT_EQ(g_appDirectory, directory);
    EXPECT_EQ(g_languageFile, directory + "/language/russian.ini");
    EXPECT_EQ(g_colorFile, directory + "/color/color.ini");
}

TEST_F(StartupTest, FoldersNamedLikeTheSettingsFilesAndEmptyFilesAreAccepted) {
    Make("language/russian.ini", true);
    Make("color/color.ini");
    EXPECT_EQ(RunStartup(), 0);
    EXPECT_TRUE(m_prompts->messages.empty());
}

TEST_F(StartupTest, AColorFileThatIsNoRegularFileOrTooLargeIsRefusedByNameAndWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* why;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "it is a FIFO (named pipe), not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         "it is a device, not a regular file"},
        {"a file larger than a settings file needs",
         [](const std::string& path) {
             std::ofstream file(path, std::ios::binary);
             file << "[KEYWORK]\nC=select\n" << std::string(ProfileFile::kLargestFile, ';');
         },
         "bytes, more than the 4 MB a settings file may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_EQ(::chdir(dir.path().toUtf8().constData()), 0);
        QDir(dir.path()).mkpath("language");
        QFile(dir.path() + "/language/russian.ini").open(QIODevice::WriteOnly);
        QDir(dir.path()).mkpath("color");
        const std::string color =
            QDir(dir.path()).canonicalPath().toStdString() + "/color/color.ini";
        c.make(color);
        m_prompts->messages.clear();
        int status = 0;
        {
            HangGuard guard(std::string("start-up with color.ini as ") + c.name,
                            std::chrono::seconds(30));
            status = RunStartup();
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(m_prompts->messages.size(), 1u);
        EXPECT_EQ(
            m_prompts->messages[0].text.rfind("The settings file " + color + " is not read: ", 0),
            0u)
            << m_prompts->messages[0].text;
        EXPECT_NE(m_prompts->messages[0].text.find(c.why), std::string::npos)
            << m_prompts->messages[0].text;
        EXPECT_EQ(m_prompts->messages[0].style, MB_OK | MB_ICONERROR);
    }
}

TEST_F(StartupTest, OnlyDatesAndTimesFollowTheUsersLocale) {
    const char* previousAll = std::getenv("LC_ALL");
    std::string saved = previousAll != nullptr ? previousAll : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    RunStartup();
    std::string time = std::setlocale(LC_TIME, nullptr);
    std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::string collate = std::setlocale(LC_COLLATE, nullptr);
    if (previousAll != nullptr) {
        ::setenv("LC_ALL", saved.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_TIME, "");
    EXPECT_EQ(time, "de_DE.UTF-8");
    EXPECT_EQ(numeric, "C");
    EXPECT_EQ(collate, "C");
}

}  // namespace
