#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace quillmar::driver {

// A SQLite VFS, registered under a name of its own, that is the default VFS in all but one
// thing: the temporary files SQLite makes for a connection's sorts and temporary tables go into
// the given folder. Each open database names its own, so several connections at once keep their
// temporary files apart (sqlite3_temp_directory is one for the whole process).
class TempFileVfs {
  public:
    // Throws DriverError HY000 when SQLite has no default VFS or refuses the registration.
    explicit TempFileVfs(std::string folder);
    ~TempFileVfs();
    TempFileVfs(const TempFileVfs&) = delete;
    TempFileVfs& operator=(const TempFileVfs&) = delete;

    const char* Name() const { return m_name.c_str(); }

  private:
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                    int* outFlags);

    // What SQLite holds: the VFS first, so that its sqlite3_vfs* leads back to the owner.
    struct Registered {
        sqlite3_vfs vfs;
        TempFileVfs* owner;
    };
    Registered m_registered{};
    sqlite3_vfs* m_base = nullptr;
    std::string m_folder;
    std::string m_name;
    std::uint64_t m_files = 0;
    int m_nameOffset = 0;  // where a temporary file's name is kept after the default VFS's file
};

}  // namespace quillmar::driver
