#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "util/FileHelpers.h"

namespace {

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
    std::string path = WriteIni(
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
        "[ directives ]\n"
        "c=create\n"
        "[KEYWORK]\n"
        "Later=only in the second section of that name\n"
        "[Cyrillic]\n"
        "C=выбрать,из\n");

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

}  // namespace
