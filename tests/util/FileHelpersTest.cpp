#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/CFileException.h"
#include "tests/support/ScriptedPromptService.h"
#include "util/FileHelpers.h"
#include "util/Globals.h"

namespace {

class FileHelpersTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const {
        return m_dir.path().toStdString() + "/" + name;
    }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream file(Path(name), std::ios::binary);
        file << bytes;
    }

    std::string Read(const std::string& name) const {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    QTemporaryDir m_dir;
};

TEST_F(FileHelpersTest, FileExistsMatchesFilesFoldersAndWildcards) {
    Write("color.ini", "");
    Write("odd[1].txt", "");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("language"));

    struct Case {
        std::string path;
        bool expected;
    } cases[] = {
        {Path("color.ini"), true},   {Path("language"), true},  {Path("*.ini"), true},
        {Path("colo?.ini"), true},   {Path("*.sql"), false},    {Path("missing.ini"), false},
        {Path("odd[1].txt"), true},  {Path("odd1.txt"), false}, {"", false},
        {Path("language/*"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.expected) << c.path;
    }
}

TEST_F(FileHelpersTest, ReadTextFileEndsEveryLineWithCrLf) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"last line without end", "a\nb", "a\r\nb\r\n"},
        {"crlf and lf alike", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"two empty lines", "\n\n", "\r\n\r\n"},
        {"empty file", "", ""},
        {"lone cr stays in its line", "a\rb\n", "a\rb\r\n"},
        {"only the cr before a lf goes", "a\r\r\nb\r\n", "a\r\r\nb\r\n"},
        {"cr at the end of the file stays", "a\r", "a\r\r\n"},
        {"cr before ctrl-z stays",
         "a\r\x1A"
         "\n",
         "a\r\r\n"},
        {"lines beyond the first read of the file",
         std::string(100000, 'x') + "\n" + std::string(100000, 'y') + "\r\nz",
         std::string(100000, 'x') + "\r\n" + std::string(100000, 'y') + "\r\nz\r\n"},
        {"ctrl-z ends the file",
         "a\nb\x1A"
         "c\n",
         "a\r\nb\r\n"},
        {"ctrl-z first",
         "\x1A"
         "abc",
         ""},
        {"nul bytes are kept", std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
        {"non-utf8 bytes are kept", "caf\xE9\n", "caf\xE9\r\n"},
    };
    for (const Case& c : cases) {
        Write("in.sql", c.bytes);
        EXPECT_EQ(ReadTextFile(Path("in.sql")), c.expected) << c.name;
    }
}

TEST_F(FileHelpersTest, ReadTextFileFailuresCarryTheSystemText) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    Write("locked.sql", "x");
    ::chmod(Path("locked.sql").c_str(), 0);
    bool rootCanReadAnything = ::geteuid() == 0;

    struct Case {
        std::string path;
        std::string systemText;
    } cases[] = {
        {Path("missing.sql"), "No such file or directory"},
        {Path("folder"), "Is a directory"},
    };
    for (const Case& c : cases) {
        try {
            ReadTextFile(c.path);
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const CFileException& error) {
            EXPECT_EQ(error.GetErrorMessage(), c.path + ": " + c.systemText);
        }
    }
    if (!rootCanReadAnything) {
        EXPECT_THROW(ReadTextFile(Path("locked.sql")), CFileException);
    }
}

TEST_F(FileHelpersTest, WrittenTextReadsBackWithOnlyAFinalLineEndAdded) {
    WriteTextFile(Path("out.sql"), "select *\r\nfrom t");
    EXPECT_EQ(Read("out.sql"), "select *\r\nfrom t");
    EXPECT_EQ(ReadTextFile(Path("out.sql")), "select *\r\nfrom t\r\n");

    WriteTextFile(Path("out.sql"), "");
    EXPECT_EQ(Read("out.sql"), "");
    QFileInfo info(QString::fromStdString(Path("out.sql")));
    EXPECT_EQ(info.size(), 0);
}

TEST_F(FileHelpersTest, WriteKeepsPermissionsAndWritesThroughLinks) {
    Write("target.sql", "old");
    ASSERT_EQ(::chmod(Path("target.sql").c_str(), 0640), 0);
    ASSERT_EQ(::symlink(Path("target.sql").c_str(), Path("link.sql").c_str()), 0);

    WriteTextFile(Path("link.sql"), "new");

    EXPECT_EQ(Read("target.sql"), "new");
    struct stat link;
    ASSERT_EQ(::lstat(Path("link.sql").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
    struct stat target;
    ASSERT_EQ(::stat(Path("target.sql").c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "a temporary file was left behind";
}

TEST_F(FileHelpersTest, FailedWriteReportsAndLeavesTheOldFile) {
    Write("keep.sql", "precious text");
    std::string missingFolder = Path("no/such/folder.sql");
    EXPECT_THROW(WriteTextFile(missingFolder, "x"), CFileException);
    EXPECT_THROW(WriteTextFile(m_dir.path().toStdString(), "x"), CFileException);

    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(Path("keep.sql").c_str(), 0444), 0);
        EXPECT_THROW(WriteTextFile(Path("keep.sql"), "overwritten"), CFileException);
        ASSERT_EQ(::chmod(m_dir.path().toUtf8().constData(), 0555), 0);
        ASSERT_EQ(::chmod(Path("keep.sql").c_str(), 0644), 0);
        EXPECT_THROW(WriteTextFile(Path("keep.sql"), "overwritten"), CFileException);
        ::chmod(m_dir.path().toUtf8().constData(), 0755);
    }
    EXPECT_EQ(Read("keep.sql"), "precious text");
}

TEST_F(FileHelpersTest, CaptureWorkingDirectoryTakesLongPaths) {
    std::string deep = m_dir.path().toStdString();
    while (deep.size() < 300) {
        deep += "/verzeichnis mit ümlaut";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
    }
    std::string previous = QDir::currentPath().toStdString();
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    CaptureWorkingDirectory();
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    EXPECT_EQ(g_appDirectory, QDir(QString::fromStdString(deep)).canonicalPath().toStdString());
}

TEST(ChooseFileTest, TurnsTheFilterIntoDialogEntriesAndCancelIntoItsText) {
    ScopedPrompts prompts;
    prompts->QueueFileChoice(std::string("/tmp/a.sql"));
    prompts->QueueFileChoice(std::nullopt);

    EXPECT_EQ(ChooseFile("SQL File (*.sql)|*.sql|All Files (*.*)|*.*||", "Read SQL file"),
              "/tmp/a.sql");
    EXPECT_EQ(ChooseFile("SQL File (*.sql)|*.sql||", "Write SQL file"), "Cancel");

    ASSERT_EQ(prompts->fileChoices.size(), 2u);
    const auto& first = prompts->fileChoices[0];
    EXPECT_EQ(first.title, "Read SQL file");
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0].description, "SQL File (*.sql)");
    EXPECT_EQ(first.filters[0].pattern, "*.sql");
    EXPECT_EQ(first.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(first.filters[1].pattern, "*.*");
    EXPECT_EQ(prompts->fileChoices[1].title, "Write SQL file");
}

}  // namespace
