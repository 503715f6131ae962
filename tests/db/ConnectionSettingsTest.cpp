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

TEST(AccessFileCheckTest, RefusesOnlyAnAccessFileThatEndsInsideAPage) {
    QTemporaryDir dir;
    QFile nwind(QUILLMAR_TESTDATA_DIR "/nwind.mdb");
    ASSERT_TRUE(nwind.open(QIODevice::ReadOnly));
    QByteArray whole = nwind.readAll();
    QFile jet4(QUILLMAR_TESTDATA_DIR "/empty.mdb");
    ASSERT_TRUE(jet4.open(QIODevice::ReadOnly));
    QByteArray jet4Bytes = jet4.readAll();

    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"whole.mdb", whole, false},
        {"cut.mdb", whole.left(1500000), true},
        {"cut-at-page.mdb", whole.left(2048 * 700), false},
        {"jet4.mdb", jet4Bytes, false},
        {"jet4-cut-at-jet3-page.mdb", jet4Bytes.left(4096 * 10 + 2048), true},
        {"text.mdb", "hello, not a database\n", false},
        {"empty.mdb", "", false},
    };
    for (const Case& c : cases) {
        std::string path = WriteFile(dir, c.name, c.bytes);
        EXPECT_EQ(!AccessFileCheck::Problem(path).empty(), c.refused) << c.name;
    }
    EXPECT_TRUE(AccessFileCheck::Problem(dir.filePath("missing.mdb").toStdString()).empty());
    EXPECT_TRUE(AccessFileCheck::Problem(dir.path().toStdString()).empty()) << "a folder";
}

}  // namespace
