#include "db/RegisterDataSource.h"

#include "db/Odbc.h"

#include <odbcinst.h>

#include <string>

#include "platform/PromptService.h"
#include "util/FileHelpers.h"

namespace {

// Writes the data source's entries into the user's ODBC configuration: what the installer does
// for a driver that has a set-up library, which the Linux drivers lack.
bool WriteUserDataSource(const CString& name, const CString& path) {
    if (!SQLWriteDSNToIni(name.c_str(), kAccessDriverName)) {
        return false;
    }
    // The MDB Tools driver reads the file from "Database"; "DBQ" is the Access driver's own name.
    return SQLWritePrivateProfileString(name.c_str(), "DBQ", path.c_str(), "odbc.ini") &&
           SQLWritePrivateProfileString(name.c_str(), "Database", path.c_str(), "odbc.ini");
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
    if (!SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kAccessDriverName, attributes.c_str())) {
        WriteUserDataSource(name, path);
    }
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return true;
}
