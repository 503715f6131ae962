#include "db/RegisterDataSource.h"

#include "db/Odbc.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/PromptService.h"
#include "util/FileHelpers.h"

namespace {

// Writes the data source's entries into the user's ODBC configuration: what the installer does
// for a driver that has a set-up library, which the Linux drivers lack.
bool WriteUserDataSource(const CString& name, const CString& path) {
    // A failed SQLConfigDataSource has put the configuration mode back to "user and system":
    // then a user file that cannot be written lets the entries land in the system's file.
    SQLSetConfigMode(ODBC_USER_DSN);
    if (!SQLWriteDSNToIni(name.c_str(), kAccessDriverName)) {
        return false;
    }
    // The MDB Tools driver reads the file from "Database"; "DBQ" is the Access driver's own name.
    return SQLWritePrivateProfileString(name.c_str(), "DBQ", path.c_str(), "odbc.ini") &&
           SQLWritePrivateProfileString(name.c_str(), "Database", path.c_str(), "odbc.ini");
}

// Where unixODBC keeps the user's data sources: the file ODBCINI names, else .odbc.ini in the
// home folder of the user's passwd entry.
std::string UserConfigurationPath() {
    const char* named = std::getenv("ODBCINI");
    if (named != nullptr && *named != '\0') {
        return named;
    }
    const passwd* user = getpwuid(getuid());
    return std::string(user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "") +
           "/.odbc.ini";
}

std::string InstallerMessages() {
    std::string text;
    for (WORD record = 1; record <= 8; ++record) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const RETCODE rc = SQLInstallerError(record, &code, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        if (!text.empty()) {
            text += "; ";
        }
        text += message;
    }
    return text;
}

// The system's reason why the file cannot be written, or the empty text when it can (an empty
// file is then left where there was none, as the installer would have made it).
std::string WriteProblem(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    return std::string();
}

std::string RegistrationFailure(const CString& name) {
    const std::string installer = InstallerMessages();
    const std::string path = UserConfigurationPath();
    std::string reason = WriteProblem(path);
    if (reason.empty()) {
        reason = installer;
    } else if (!installer.empty()) {
        reason += " (ODBC installer: " + installer + ")";
    }
    return "The data source " + name + " cannot be registered in the ODBC configuration " + path +
           ": " + (reason.empty() ? std::string("the ODBC installer refused it") : reason) + ".";
}

}  // namespace

bool RegisterDataSource(const CString& name, const CString& path) {
    CaptureWorkingDirectory();
    if (!FileExists(path)) {
        AfxMessageBox(nullptr,
                      "Не найден файл базы.\nЗапустите программу установки\nи переустановите "
                      "программу.",
                      "Выполнение программы не возможно.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A line break would end the entry in the configuration file and start another one.
    if (path.find_first_of("\r\n") != CString::npos) {
        AfxMessageBox(nullptr,
                      "The database file name holds a line break, which ODBC cannot store.",
                      "Open MDB file", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    // The installer takes its attributes as NUL-separated pairs, so that the path cannot add
    // attributes of its own whatever characters it holds.
    std::string attributes = "DSN=" + name;
    attributes.push_back('\0');
    attributes += "DBQ=" + path;
    attributes.push_back('\0');
    attributes += "Database=" + path;
    attributes.push_back('\0');
    attributes.push_back('\0');

    SQLSetConfigMode(ODBC_USER_DSN);
    const bool registered =
        SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kAccessDriverName, attributes.c_str()) ||
        WriteUserDataSource(name, path);
    // Read before anything else can clear the installer's error records.
    const std::string failure = registered ? std::string() : RegistrationFailure(name);
    SQLSetConfigMode(ODBC_BOTH_DSN);
    if (!registered) {
        AfxMessageBox(nullptr, failure, "Open MDB file", MB_OK | MB_ICONEXCLAMATION);
    }
    return registered;
}
