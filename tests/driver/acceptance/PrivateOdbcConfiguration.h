#pragma once

#include <string>

// An ODBC configuration of the process's own, in a temporary folder, made before the first ODBC
// call of the process (unixODBC reads where its configuration lies once): odbcinst.ini registers
// the project's Access driver module, the SQLite ODBC driver and the MDB Tools driver under their
// names, and ODBCINI names an empty user odbc.ini beside it. One instance, Shared(), lives until
// the process ends, then puts the earlier environment back and removes the folder. Free of
// test-framework code, so that the benchmarks use it too.
class PrivateOdbcConfiguration {
  public:
    static constexpr const char* kAccessDriver = "Quillmar Access Driver";
    static constexpr const char* kSqliteDriver = "SQLite3";
    static constexpr const char* kMdbToolsDriver = "MDBTools";

    static PrivateOdbcConfiguration& Shared();
    ~PrivateOdbcConfiguration();
    PrivateOdbcConfiguration(const PrivateOdbcConfiguration&) = delete;
    PrivateOdbcConfiguration& operator=(const PrivateOdbcConfiguration&) = delete;

    const std::string& Folder() const { return m_folder; }
    // A path in the folder that no earlier call answered, ending in the extension.
    std::string NewPath(const std::string& extension);
    // Copies a file of the Access test data into a folder of its own under the configuration's
    // folder, writable like any user's file; answers the copy's path.
    std::string CopyAccessFile(const std::string& name);

    // A connection string for the driver, registered above by name, on the file.
    static std::string Connect(const char* driver, const std::string& path);

  private:
    PrivateOdbcConfiguration();
    struct Saved {
        std::string name;
        bool wasSet = false;
        std::string value;
    };
    void Set(const char* name, const std::string& value);

    std::string m_folder;
    Saved m_saved[3];
    int m_savedCount = 0;
    int m_files = 0;
};
