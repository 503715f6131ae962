#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/HangGuard.h"
#include "util/FileHelpers.h"
#include "util/ProfileFile.h"

namespace {

using namespace std::string_literals;

class ReadSettingTest : public ::testing::Test {
  protected:
    std::string WriteIni(const std::string& bytes) {
        std::string path = m_dir.path().toStdString() + "/color.ini";
        std::ofstream file(path, std::ios::binary);
        file << bytes;
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(ReadSettingTest, ReadsTheWayTheProfileReaderDoes) {
    static const char kIni[] =
        "; a comment\r\n"
        "[KEYWORK]\r\n"
        "C=select,from\r\n"
        "  Spaced  =   value with spaces   \r\n"
        "Quoted=\"  kept inside  \"\r\n"
        "Single='x'\r\n"
        "Mismatched=\"x'\r\n"
        "Empty=\r\n"
        "C=second value of the same key\r\n"
        ";C=commented\r\n"
        "NoEquals\r\n"
        "[Broken\r\n"
        "AfterBroken=still in KEYWORK\r\n"
        "[Broken=not a header\r\n"
        "Nul=before\0after\r\n"
        "QuotedNul=\"x\"\0y\r\n"
        "[ directives ]\n"
        "c=create\n"
        "[KEYWORK]\n"
        "Later=only in the second section of that name\n"
        "[Cyrillic]\n"
        "C=выбрать,из\n";
    // The text holds NUL bytes: its length is counted, not taken up to the first NUL.
    std::string path = WriteIni(std::string(kIni, sizeof kIni - 1));

    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"KEYWORK", "C", "select,from"},
        {"keywork", "c", "select,from"},
        {"KEYWORK", "Spaced", "value with spaces"},
        {"KEYWORK", "Quoted", "  kept inside  "},
        {"KEYWORK", "Single", "x"},
        {"KEYWORK", "Mismatched", "\"x'"},
        {"KEYWORK", "Empty", ""},
        {"DIRECTIVES", "C", "create"},
        {"KEYWORK", "Later", "SNF"},
        {"KEYWORK", "Missing", "SNF"},
        {"PRAGMAS", "C", "SNF"},
        {"Cyrillic", "C", "выбрать,из"},
        // A line without "=" is not a key; "[" without "]" opens no section.
        {"KEYWORK", "NoEquals", "SNF"},
        {"KEYWORK", "AfterBroken", "still in KEYWORK"},
        {"Broken", "AfterBroken", "SNF"},
        {"KEYWORK", "[Broken", "not a header"},
        // A NUL byte ends the value.
        {"KEYWORK", "Nul", "before"},
        {"KEYWORK", "QuotedNul", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSetting(c.section, c.key, path), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(ReadSettingTest, MissingFileIsFnfWhateverTheSection) {
    std::string missing = m_dir.path().toStdString() + "/none.ini";
    EXPECT_EQ(ReadSetting("KEYWORK", "C", missing), "FNF");
    EXPECT_EQ(ReadSetting("NoSuchSection", "C", missing), "FNF");
}

TEST_F(ReadSettingTest, CutsLongValuesAtCharactersAndSurvivesOddFiles) {
    std::string longValue;
    while (longValue.size() < 3000) {
        longValue += "выбор,";
    }
    std::string path = WriteIni("[S]\nC=" + longValue + "\n");
    std::string value = ReadSetting("S", "C", path);
    EXPECT_EQ(QString::fromStdString(value).size(), 1023);
    EXPECT_EQ(longValue.compare(0, value.size(), value), 0);

    EXPECT_EQ(ReadSetting("S", "C", WriteIni("")), "SNF");
    EXPECT_EQ(ReadSetting("S", "C", WriteIni(std::string("\0\x01\xFF[S\0]\n\0", 9))), "SNF");
    EXPECT_EQ(ReadSetting("S", "C", WriteIni("\xEF\xBB\xBF[S]\rC=after a byte order mark\r")),
              "after a byte order mark");
    EXPECT_EQ(ReadSetting("S", "C", m_dir.path().toStdString()), "SNF") << "a folder";
}

TEST_F(ReadSettingTest, OnlyRegularFilesOfASaneSizeAreRead) {
    const std::string fifo = m_dir.path().toStdString() + "/fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = m_dir.path().toStdString() + "/zero.ini";
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string large =
        WriteIni("[S]\nC=large\n" + std::string(ProfileFile::kLargestFile, ';'));
    const std::string largest = m_dir.path().toStdString() + "/largest.ini";
    {
        std::ofstream file(largest, std::ios::binary);
        const std::string head = "[S]\nC=largest\n";
        file << head << std::string(ProfileFile::kLargestFile - head.size(), ';');
    }
    HangGuard guard("reading settings from a FIFO and /dev/zero", std::chrono::seconds(30));
    EXPECT_EQ(ReadSetting("S", "C", fifo), "SNF");
    EXPECT_EQ(ReadSetting("S", "C", zero), "SNF");
    EXPECT_EQ(ReadSetting("S", "C", large), "SNF");
    EXPECT_EQ(ReadSetting("S", "C", largest), "largest");

    EXPECT_NE(ProfileFile::Problem(fifo).find(fifo + " is not read: it is a FIFO"),
              std::string::npos);
    EXPECT_NE(ProfileFile::Problem(zero).find(zero + " is not read: it is a device"),
              std::string::npos);
    EXPECT_NE(
        ProfileFile::Problem(large).find(" bytes, more than the 4 MB a settings file may hold."),
        std::string::npos);
    EXPECT_EQ(ProfileFile::Problem(largest), "");
    EXPECT_EQ(ProfileFile::Problem(m_dir.path().toStdString()), "") << "a folder holds no sections";
    EXPECT_EQ(ProfileFile::Problem(m_dir.path().toStdString() + "/missing.ini"), "");
}

TEST_F(ReadSettingTest, AFileWithTheUtf16ByteOrderMarkIsReadAsUtf16) {
    // A clef outside the basic plane (a surrogate pair) and a NUL that ends a value; the string
    // literal's length is counted, so that the NUL and what follows it reach the file.
    const std::u16string text = u"[S]\r\nC=выбор \U0001D11E,x\r\nD=a\0b\r\nF=next\r\n"s;
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const std::string path = WriteIni(bytes);
    EXPECT_EQ(ReadSetting("S", "C", path), "выбор \xF0\x9D\x84\x9E,x");
    EXPECT_EQ(ReadSetting("s", "D", path), "a");
    EXPECT_EQ(ReadSetting("S", "F", path), "next") << "the line after the NUL is read";
    EXPECT_EQ(ReadSetting("S", "E", path), "SNF");
    // Without the mark the same bytes are no settings at all.
    EXPECT_EQ(ReadSetting("S", "C", WriteIni(bytes.substr(2))), "SNF");
}

}  // namespace
