#include "tests/driver/acceptance/PrivateOdbcConfiguration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#ifndef QUILLMAR_ACCESS_DRIVER_MODULE
#error "QUILLMAR_ACCESS_DRIVER_MODULE must name the built Access driver module"
#endif
#ifndef QUILLMAR_TESTDATA_DIR
#error "QUILLMAR_TESTDATA_DIR must name the folder of the Access test files"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemDrivers = "/usr/lib/x86_64-linux-gnu/odbc";

std::string InstalledDriver(const char* library) {
    const fs::path path = fs::path(kSystemDrivers) / library;
    if (!fs::exists(path)) {
        throw std::runtime_error("the ODBC driver " + path.string() + " is not installed");
    }
    return path.string();
}

}  // namespace

PrivateOdbcConfiguration& PrivateOdbcConfiguration::Shared() {
    static PrivateOdbcConfiguration instance;
    return instance;
}

PrivateOdbcConfiguration::PrivateOdbcConfiguration() {
    std::string pattern = (fs::temp_directory_path() / "quillmar-driver-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder for the ODBC configuration");
    }
    m_folder = buffer.data();
    {
        std::ofstream drivers(fs::path(m_folder) / "odbcinst.ini");
        drivers << "[" << kAccessDriver << "]\n"
                << "Driver=" << QUILLMAR_ACCESS_DRIVER_MODULE << "\n\n"
                << "[" << kSqliteDriver << "]\n"
                << "Driver=" << InstalledDriver("libsqlite3odbc.so") << "\n\n"
                << "[" << kMdbToolsDriver << "]\n"
                << "Driver=" << InstalledDriver("libmdbodbc.so") << "\n";
        std::ofstream userSources(fs::path(m_folder) / "odbc.ini");
    }
    Set("ODBCSYSINI", m_folder);
    Set("ODBCINSTINI", "odbcinst.ini");
    Set("ODBCINI", (fs::path(m_folder) / "odbc.ini").string());
}

PrivateOdbcConfiguration::~PrivateOdbcConfiguration() {
    for (int i = m_savedCount - 1; i >= 0; --i) {
        const Saved& saved = m_saved[i];
        if (saved.wasSet) {
            setenv(saved.name.c_str(), saved.value.c_str(), 1);
        } else {
            unsetenv(saved.name.c_str());
        }
    }
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

void PrivateOdbcConfiguration::Set(const char* name, const std::string& value) {
    const char* before = std::getenv(name);
    m_saved[m_savedCount++] = Saved{name, before != nullptr, before != nullptr ? before : ""};
    setenv(name, value.c_str(), 1);
}

std::string PrivateOdbcConfiguration::NewPath(const std::string& extension) {
    return (fs::path(m_folder) / ("file" + std::to_string(++m_files) + extension)).string();
}

std::string PrivateOdbcConfiguration::CopyAccessFile(const std::string& name) {
    // The shared files are read-only and a copy keeps their permissions: the copy is made
    // writable like any user's file, so that a driver that writes could.
    const fs::path folder = fs::path(m_folder) / ("copy" + std::to_string(++m_files));
    fs::create_directory(folder);
    const fs::path target = folder / name;
    fs::copy_file(fs::path(QUILLMAR_TESTDATA_DIR) / name, target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target.string();
}

std::string PrivateOdbcConfiguration::Connect(const char* driver, const std::string& path) {
    // The SQLite driver names its file by Database, the Access drivers by DBQ.
    const bool sqlite = std::string(driver) == kSqliteDriver;
    return std::string("DRIVER={") + driver + "};" + (sqlite ? "Database=" : "DBQ=") + path;
}
