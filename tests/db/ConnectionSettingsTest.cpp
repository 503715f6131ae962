#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "db/AccessFileCheck.h"
#include "db/ConnectionSettings.h"

namespace {

std::string WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path.toStdString();
}

TEST(ConnectionSettingsTest, DefaultsAndValuesFromTheOptionalSection) {
    QTemporaryDir dir;
    struct Case {
        QByteArray ini;
        std::string connectString;
    } cases[] = {
        {"[KEYWORK]\nC=select\n", "DSN=dbTest;UID=admin;PWD="},
        {"[CONNECTION]\nUser=reader\n", "DSN=dbTest;UID=reader;PWD="},
        {"[connection]\nuser = reader\npassword = s3cret\n", "DSN=dbTest;UID=reader;PWD=s3cret"},
        {"[CONNECTION]\nPassword=a;DSN=other\n", "DSN=dbTest;UID=admin;PWD={a;DSN=other}"},
        {"[CONNECTION]\nPassword=x}y\n", "DSN=dbTest;UID=admin;PWD={x}}y}"},
        {"[CONNECTION]\nUser=\n", "DSN=dbTest;UID=;PWD="},
    };
    for (const Case& c : cases) {
        std::string path = WriteFile(dir, "color.ini", c.ini);
        EXPECT_EQ(ConnectionSettings::Load(path).ConnectString(), c.connectString) << c.ini.data();
    }
    EXPECT_EQ(ConnectionSettings::Load(dir.filePath("missing.ini").toStdString()).ConnectString(),
              "DSN=dbTest;UID=admin;PWD=");
}

TEST(AccessFileCheckTest, RefusesEmptyAndZeroFilledFilesAndAccessFilesThatEndInsideAPage) {
    QTemporaryDir dir;
    QFile nwind(QUILLMAR_TESTDATA_DIR "/nwind.mdb");
    ASSERT_TRUE(nwind.open(QIODevice::ReadOnly));
    QByteArray whole = nwind.readAll();
    QFile jet4(QUILLMAR_TESTDATA_DIR "/empty.mdb");
    ASSERT_TRUE(jet4.open(QIODevice::ReadOnly));
    QByteArray jet4Bytes = jet4.readAll();
    const QByteArray zeroPage(4096, '\0');

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* problem;  // a part of the message; empty when the file goes to the driver
    } cases[] = {
        {"whole.mdb", whole, ""},
        {"cut.mdb", whole.left(1500000), "is damaged: it ends in the middle of a page"},
        {"cut-at-page.mdb", whole.left(2048 * 700), ""},
        {"jet4.mdb", jet4Bytes, ""},
        {"jet4-cut-at-jet3-page.mdb", jet4Bytes.left(4096 * 10 + 2048), "is damaged"},
        {"text.mdb", "hello, not a database\n", ""},
        {"empty.mdb", "", "is not an Access database: it is empty."},
        {"zeros.mdb", zeroPage + zeroPage, "is not an Access database: its first page"},
        {"short-zeros.mdb", QByteArray(100, '\0'), "is not an Access database"},
        {"zeros-then-data.mdb", zeroPage + whole.left(4096), "is not an Access database"},
        {"nearly-zeros.mdb", QByteArray(4095, '\0') + "x", ""},
    };
    for (const Case& c : cases) {
        std::string path = WriteFile(dir, c.name, c.bytes);
        const std::string problem = AccessFileCheck::Problem(path);
        if (c.problem[0] == '\0') {
            EXPECT_EQ(problem, "") << c.name;
            continue;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        EXPECT_NE(problem.find(path), std::string::npos) << "the message names the file";
    }
    EXPECT_TRUE(AccessFileCheck::Problem(dir.filePath("missing.mdb").toStdString()).empty());
    EXPECT_TRUE(AccessFileCheck::Problem(dir.path().toStdString()).empty()) << "a folder";
}

}  // namespace
