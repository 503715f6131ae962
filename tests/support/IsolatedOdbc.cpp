#include "tests/support/IsolatedOdbc.h"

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

IsolatedOdbc& IsolatedOdbc::Shared() {
    static IsolatedOdbc instance;
    return instance;
}

IsolatedOdbc::IsolatedOdbc() {
    std::string pattern = (fs::temp_directory_path() / "quillmar-odbc-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder for the ODBC configuration");
    }
    m_folder = buffer.data();
    {
        std::ofstream drivers(PathOf("odbcinst.ini"));
        drivers << "[" << kAccessDriver << "]\n"
                << "Description=Quillmar Access driver\n"
                << "Driver=" << QUILLMAR_ACCESS_DRIVER_MODULE << "\n"
                << "Threading=2\n\n"
                << "[" << kMdbToolsDriver << "]\n"
                << "Description=MDB Tools ODBC driver\n"
                << "Driver=" << DriverPath("libmdbodbc.so") << "\n\n"
                << "[" << kSqliteDriver << "]\n"
                << "Description=SQLite3 ODBC driver\n"
                << "Driver=" << DriverPath("libsqlite3odbc.so") << "\n";
        std::ofstream userSources(PathOf("odbc.ini"));
    }
    Set("ODBCSYSINI", m_folder);
    Set("ODBCINSTINI", "odbcinst.ini");
    Set("ODBCINI", UserIniPath());
}

IsolatedOdbc::~IsolatedOdbc() {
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

void IsolatedOdbc::Set(const char* name, const std::string& value) {
    const char* before = std::getenv(name);
    m_saved[m_savedCount++] = Saved{name, before != nullptr, before != nullptr ? before : ""};
    setenv(name, value.c_str(), 1);
}

std::string IsolatedOdbc::PathOf(const std::string& name) const {
    return (fs::path(m_folder) / name).string();
}

std::string IsolatedOdbc::NewPath(const std::string& extension) {
    return PathOf("file" + std::to_string(++m_files) + extension);
}

std::string IsolatedOdbc::CopyAccessFile(const std::string& name) const {
    // The shared files are read-only and a copy keeps their permissions: an earlier copy is
    // removed rather than overwritten, and the new one is made writable like any user's file.
    const fs::path target = fs::path(m_folder) / name;
    fs::remove(target);
    fs::copy_file(fs::path(QUILLMAR_TESTDATA_DIR) / name, target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target.string();
}

std::string IsolatedOdbc::CopyAccessFileApart(const std::string& name) {
    const fs::path folder = fs::path(m_folder) / ("copy" + std::to_string(++m_files));
    fs::create_directory(folder);
    const fs::path target = folder / name;
    fs::copy_file(fs::path(QUILLMAR_TESTDATA_DIR) / name, target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target.string();
}

std::string IsolatedOdbc::AccessConnect(const std::string& path) {
    return std::string("DRIVER={") + kAccessDriver + "};DBQ=" + path;
}

std::string IsolatedOdbc::MdbToolsConnect(const std::string& path) {
    return std::string("DRIVER={") + kMdbToolsDriver + "};DBQ=" + path;
}

std::string IsolatedOdbc::SqliteConnect(const std::string& path) {
    return std::string("DRIVER={") + kSqliteDriver + "};Database=" + path;
}

std::string IsolatedOdbc::DriverPath(const std::string& library) {
    static const char* const kFolders[] = {"/usr/lib/x86_64-linux-gnu/odbc",
                                           "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc",
                                           "/usr/local/lib/odbc", "/usr/lib64"};
    for (const char* folder : kFolders) {
        const fs::path candidate = fs::path(folder) / library;
        if (fs::exists(candidate)) {
            return candidate.string();
        }
    }
    throw std::runtime_error("the ODBC driver " + library + " is not installed");
}
