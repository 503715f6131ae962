#include "db/RegisterDataSource.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "db/OdbcConfigurationLock.h"
#include "db/UserDataSourceFile.h"
#include "platform/CFileException.h"
#include "platform/PromptService.h"
#include "util/FileHelpers.h"

namespace {

constexpr const char* kCaption = "Open MDB file";

// Why the path cannot be stored in the ODBC configuration exactly as it is, or the empty text.
// unixODBC's reader trims white space around a value, ends it at a line break and gives back at
// most UserDataSourceFile::kLongestValue bytes of it: such a path would be read back as another
// one, naming another file.
std::string StoredPathProblem(const std::string& path) {
    const char* kBlanks = " \t\v\f";
    if (path.find_first_of("\r\n") != std::string::npos) {
        return "The database file name holds a line break, which ODBC cannot store.";
    }
    if (std::strchr(kBlanks, path.front()) != nullptr ||
        std::strchr(kBlanks, path.back()) != nullptr) {
        return "The database file name begins or ends with a space or a tab, which the ODBC "
               "configuration does not keep: it would name another file. Rename the file.";
    }
    if (path.size() > UserDataSourceFile::kLongestValue) {
        return "The database file's path is " + std::to_string(path.size()) +
               " bytes long; the ODBC configuration keeps at most " +
               std::to_string(UserDataSourceFile::kLongestValue) +
               ". Move the file to a shorter path.";
    }
    return std::string();
}

// Writes the entry and reads it back; why it failed, or the empty text.
std::string WriteAndReadBack(const std::string& name, const std::string& path,
                             const std::function<void()>& afterWrite) {
    // The entry is written by hand, as the installer would write it for a driver with a set-up
    // library (the Linux drivers have none), so that no other line of the file changes. The MDB
    // Tools driver reads the file from "Database"; "DBQ" is the Access driver's own name.
    const std::string configuration = OdbcConfigurationLock::UserConfigurationPath();
    const UserDataSourceFile::Attributes attributes = {
        {"Driver", kAccessDriverName}, {"DBQ", path}, {"Database", path}};
    try {
        UserDataSourceFile::Write(configuration, name, attributes);
    } catch (const CFileException& error) {
        return "The data source " + name + " cannot be registered in the ODBC configuration " +
               configuration + ": " + std::strerror(error.OsError()) + ".";
    }
    if (afterWrite) {
        afterWrite();
    }
    // The driver gets the path from what it reads back: nothing is opened unless that is the
    // chosen path, byte for byte.
    for (const auto& [key, value] : attributes) {
        const std::string stored = UserDataSourceFile::Read(configuration, name, key);
        if (stored != value) {
            return "The data source " + name + " in the ODBC configuration " + configuration +
                   " does not read back as written: " + key + " is \"" + stored + "\", not \"" +
                   value + "\". Nothing was opened.";
        }
    }
    return std::string();
}

}  // namespace

std::unique_ptr<OdbcConfigurationLock> RegisterDataSource(const CString& name, const CString& path,
                                                          const std::function<void()>& afterWrite) {
    CaptureWorkingDirectory();
    if (!FileExists(path)) {
        AfxMessageBox(nullptr,
                      "Не найден файл базы.\nЗапустите программу установки\nи переустановите "
                      "программу.",
                      "Выполнение программы не возможно.", MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    const std::string problem = StoredPathProblem(path);
    if (!problem.empty()) {
        AfxMessageBox(nullptr, problem, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }

    // Taken only now, and let go before any message: a window's checks and messages never wait
    // behind another window's Connect.
    auto lock = std::make_unique<OdbcConfigurationLock>();
    const std::string failure = WriteAndReadBack(name, path, afterWrite);
    if (!failure.empty()) {
        lock.reset();
        AfxMessageBox(nullptr, failure, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return lock;
}
