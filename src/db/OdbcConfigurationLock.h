#pragma once

#include <string>

// An exclusive lock on the user's ODBC configuration, held for the object's life, so that two
// Connects at the same moment (two windows) cannot rewrite the one data source between each
// other's write and open. The lock is on the folder that holds the configuration file, which the
// file's replacement on each write leaves in place; every Quillmar takes it before it writes
// and keeps it until its session is open. When the folder cannot be opened nothing is locked
// (the write then fails and says why).
class OdbcConfigurationLock {
  public:
    OdbcConfigurationLock();
    ~OdbcConfigurationLock();
    OdbcConfigurationLock(const OdbcConfigurationLock&) = delete;
    OdbcConfigurationLock& operator=(const OdbcConfigurationLock&) = delete;

    // Where unixODBC keeps the user's data sources: the file ODBCINI names, else .odbc.ini in the
    // home folder of the user's passwd entry.
    static std::string UserConfigurationPath();

  private:
    int m_folder;
};
