#pragma once

#include "platform/WinTypes.h"

// The user name and password that Connect logs on with: "admin" and no password, unless the
// settings file's optional section CONNECTION gives keys User and Password.
class ConnectionSettings {
  public:
    static constexpr const char* kSection = "CONNECTION";
    static constexpr const char* kDataSourceName = "dbTest";

    static ConnectionSettings Load(const CString& settingsFile);

    // "DSN=dbTest;UID=<user>;PWD=<password>". A value holding a character that would end or
    // start an attribute is enclosed in braces, so that it cannot add attributes of its own.
    CString ConnectString() const;

    CString user = "admin";
    CString password;
};
