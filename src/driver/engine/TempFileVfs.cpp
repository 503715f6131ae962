#include "driver/engine/TempFileVfs.h"

#include <cstdio>
#include <cstring>

#include "driver/DriverError.h"

namespace quillmar::driver {

TempFileVfs::TempFileVfs(std::string folder) : m_folder(std::move(folder)) {
    m_base = sqlite3_vfs_find(nullptr);
    if (!m_base) {
        throw DriverError("HY000", "SQLite has no file system layer");
    }
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
    m_name = std::string("quillmar-temp-") + address;
    sqlite3_vfs& vfs = m_registered.vfs;
    vfs = *m_base;
    vfs.pNext = nullptr;
    vfs.zName = m_name.c_str();
    m_registered.owner = this;
    // The file's name has to live as long as the file: it is kept in the file's own memory.
    m_nameOffset = (m_base->szOsFile + 7) / 8 * 8;
    vfs.szOsFile = m_nameOffset + m_base->mxPathname + 1;
    vfs.xOpen = &TempFileVfs::Open;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
        throw DriverError("HY000", "SQLite refused the file system layer " + m_name);
    }
}

TempFileVfs::~TempFileVfs() {
    sqlite3_vfs_unregister(&m_registered.vfs);
}

int TempFileVfs::Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                      int* outFlags) {
    TempFileVfs* self = reinterpret_cast<Registered*>(vfs)->owner;
    if (name) {
        return self->m_base->xOpen(self->m_base, name, file, flags, outFlags);
    }
    char* kept = reinterpret_cast<char*>(file) + self->m_nameOffset;
    const int length = std::snprintf(kept, static_cast<std::size_t>(self->m_base->mxPathname) + 1,
                                     "%s/sqlite-temp-%llu", self->m_folder.c_str(),
                                     static_cast<unsigned long long>(++self->m_files));
    if (length < 0 || length > self->m_base->mxPathname) {
        return SQLITE_CANTOPEN;
    }
    return self->m_base->xOpen(self->m_base, kept, file, flags, outFlags);
}

}  // namespace quillmar::driver
