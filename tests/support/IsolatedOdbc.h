#pragma once

#include <string>

// An ODBC configuration of the process's own, in a temporary folder: ODBCSYSINI names the folder,
// whose odbcinst.ini registers the Access driver name (the project's own Access driver, as built),
// "MDBTools" (the MDB Tools driver, the reference reader) and "SQLite3" (the SQLite ODBC driver);
// ODBCINI names an empty user odbc.ini in the same folder. The user's own ODBC configuration is
// never read or written. unixODBC reads where its configuration lies once per process, so a process
// has one instance, Shared(), that lives until the process ends; it then puts the earlier
// environment back and removes the folder. Free of test-framework code, so that the benchmarks use
// it too.
class IsolatedOdbc {
  public:
    static constexpr const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";
    static constexpr const char* kMdbToolsDriver = "MDBTools";
    static constexpr const char* kSqliteDriver = "SQLite3";

    static IsolatedOdbc& Shared();
    ~IsolatedOdbc();
    IsolatedOdbc(const IsolatedOdbc&) = delete;
    IsolatedOdbc& operator=(const IsolatedOdbc&) = delete;

    const std::string& Folder() const { return m_folder; }
    // A path for a file in the folder.
    std::string PathOf(const std::string& name) const;
    // A path in the folder that no earlier call answered, ending in the extension.
    std::string NewPath(const std::string& extension);
    // The user data source file (ODBCINI).
    std::string UserIniPath() const { return PathOf("odbc.ini"); }
    // Copies a file of the shared Access test data into the folder; answers the copy's path.
    std::string CopyAccessFile(const std::string& name) const;
    // Copies a file of the shared Access test data into a new folder of its own under the folder,
    // so that every call makes a copy that no earlier one touches; answers the copy's path.
    std::string CopyAccessFileApart(const std::string& name);

    static std::string AccessConnect(const std::string& path);
    // The same file through the MDB Tools driver.
    static std::string MdbToolsConnect(const std::string& path);
    static std::string SqliteConnect(const std::string& path);
    // Where the MDB Tools and SQLite ODBC drivers are installed; throws when one is missing.
    static std::string DriverPath(const std::string& library);

  private:
    IsolatedOdbc();
    struct Saved {
        std::string name;
        bool wasSet;
        std::string value;
    };
    void Set(const char* name, const std::string& value);

    std::string m_folder;
    Saved m_saved[3];
    int m_savedCount = 0;
    int m_files = 0;
};
