#include "driver/engine/AccessFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/DriverError.h"
#include "driver/engine/TableRowReader.h"
#include "driver/engine/ValueSink.h"

namespace quillmar::driver {

namespace {

constexpr std::size_t kFirstPageSize = 4096;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kJet3PageSize = 2048;
constexpr std::size_t kJet4PageSize = 4096;

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw DriverError("08001", "Cannot open the Access file " + path + ": " + reason + ".");
}

bool HasAccessSignature(const unsigned char* start, std::size_t size) {
    static constexpr char kJet[] = "Standard Jet DB";
    static constexpr char kAce[] = "Standard ACE DB";
    constexpr std::size_t kLength = sizeof kJet - 1;
    return size > kVersionOffset && (std::memcmp(start + 4, kJet, kLength) == 0 ||
                                     std::memcmp(start + 4, kAce, kLength) == 0);
}

// Reads up to `size` bytes from the start of the file; answers how many, or -1 on failure.
ssize_t ReadStart(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = ::pread(fd, buffer + got, size - got, static_cast<off_t>(got));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(got);
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// The page size the header names, after the checks that need no libmdb.
std::size_t CheckedPageSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        Refuse(path, errno == ENOENT ? "the file does not exist"
                                     : std::string("the file cannot be reached (") +
                                           std::strerror(errno) + ")");
    }
    if (S_ISDIR(status.st_mode)) {
        Refuse(path, "it is a folder, not a file");
    }
    if (!S_ISREG(status.st_mode)) {
        Refuse(path, "it is not a regular file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Refuse(path, std::string("the file cannot be read (") + std::strerror(errno) + ")");
    }
    const FdCloser closer{fd};
    std::array<unsigned char, kFirstPageSize> start{};
    const ssize_t got = ReadStart(fd, start.data(), start.size());
    if (got < 0) {
        Refuse(path, std::string("the file cannot be read (") + std::strerror(errno) + ")");
    }
    if (got == 0) {
        Refuse(path, "the file is empty");
    }
    if (std::all_of(start.begin(), start.begin() + got, [](unsigned char b) { return b == 0; })) {
        Refuse(path, "its first page holds only zero bytes (it has no Access header)");
    }
    if (!HasAccessSignature(start.data(), static_cast<std::size_t>(got))) {
        Refuse(path, "it is not an Access database");
    }
    const std::size_t pageSize = start[kVersionOffset] == 0 ? kJet3PageSize : kJet4PageSize;
    if (static_cast<std::size_t>(status.st_size) % pageSize != 0) {
        Refuse(path,
               "the file is damaged: it ends in the middle of a page (it may have been cut short)");
    }
    return pageSize;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

AccessFile::AccessFile(const std::string& path) : m_path(path) {
    m_pageSize = CheckedPageSize(path);
    m_handle.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!m_handle) {
        Refuse(path, "it is not an Access database (its header cannot be read)");
    }
    if (static_cast<std::size_t>(m_handle->fmt->pg_size) != m_pageSize) {
        Refuse(path, "the file is damaged: its header names an unknown format");
    }
    if (::fstat(fileno(m_handle->f->stream), &m_status) != 0) {
        Refuse(path, std::string("the file cannot be read (") + std::strerror(errno) + ")");
    }
    m_size = static_cast<std::uint64_t>(m_status.st_size);
    if (m_size % m_pageSize != 0 || m_size / m_pageSize < 2) {
        Refuse(path,
               "the file is damaged: it ends in the middle of a page (it may have been cut short)");
    }
    try {
        ReadCatalog();
    } catch (const DriverError& error) {
        Refuse(path, std::string("the file is damaged: its catalog of tables cannot be read (") +
                         error.what() + ")");
    }
}

namespace {

// Keeps the values of one row's catalog columns.
class CatalogRowSink : public ValueSink {
  public:
    std::int64_t number = 0;
    std::string text;
    void Null() override {
        number = 0;
        text.clear();
    }
    void Integer(std::int64_t value) override { number = value; }
    void Real(double value) override { number = static_cast<std::int64_t>(value); }
    void Text(const char* value, std::size_t size) override { text.assign(value, size); }
    void Blob(const void*, std::size_t) override {}
};

}  // namespace

// The catalog from MSysObjects, read with the bounded reader rather than libmdb's
// mdb_read_catalog, which on a damaged file can loop for ever over the objects' property
// blobs. The properties are left unread: nothing here needs them.
void AccessFile::ReadCatalog() {
    MdbHandle* mdb = m_handle.get();
    if (mdb->catalog) {
        mdb_free_catalog(mdb);
    }
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    m_objectIds.clear();
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::snprintf(objects.object_name, sizeof objects.object_name, "MSysObjects");
    TableRowReader reader(*this, objects);
    int id = -1, name = -1, type = -1, flags = -1;
    for (int c = 0; c < reader.ColumnCount(); ++c) {
        const auto* column =
            static_cast<const MdbColumn*>(g_ptr_array_index(reader.Table()->columns, c));
        const std::string columnName = column->name;
        id = columnName == "Id" ? c : id;
        name = columnName == "Name" ? c : name;
        type = columnName == "Type" ? c : type;
        flags = columnName == "Flags" ? c : flags;
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0) {
        ThrowDamaged("MSysObjects lacks the columns of a catalog");
    }
    CatalogRowSink value;
    while (reader.Next()) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
        entry->mdb = mdb;
        reader.Value(name, value);
        std::snprintf(entry->object_name, sizeof entry->object_name, "%s", value.text.c_str());
        reader.Value(type, value);
        entry->object_type = static_cast<int>(value.number & 0x7f);
        reader.Value(id, value);
        entry->table_pg = static_cast<unsigned long>(value.number & 0x00ffffff);
        m_objectIds.push_back(static_cast<std::int32_t>(value.number));
        reader.Value(flags, value);
        entry->flags = static_cast<int>(value.number);
        g_ptr_array_add(mdb->catalog, entry);
        ++mdb->num_catalog;
    }
}

MdbHandlePtr AccessFile::Clone() const {
    return MdbHandlePtr(mdb_clone_handle(m_handle.get()));
}

// One stat of the path tells it all: while the path names the open file's own inode, that
// inode's size and modification time are the open file's.
void AccessFile::CheckUnchanged() const {
    struct stat named {};
    const bool same = ::stat(m_path.c_str(), &named) == 0 && named.st_ino == m_status.st_ino &&
                      named.st_dev == m_status.st_dev && named.st_size == m_status.st_size &&
                      SameTime(named.st_mtim, m_status.st_mtim);
    if (!same) {
        throw DriverError("HY000", "the file " + m_path + " changed since it was opened");
    }
    m_checkedInStep = m_stepDepth > 0;
}

void AccessFile::CheckUnchangedOncePerStep() const {
    if (m_stepDepth > 0 && m_checkedInStep) {
        return;
    }
    CheckUnchanged();
}

void AccessFile::BeginStep() {
    if (m_stepDepth++ == 0) {
        m_checkedInStep = false;
    }
}

void AccessFile::EndStep() {
    if (m_stepDepth > 0 && --m_stepDepth == 0) {
        m_checkedInStep = false;
    }
}

void AccessFile::ThrowDamaged(const std::string& what) const {
    throw DriverError("HY000", "damaged file: " + m_path + ": " + what);
}

}  // namespace quillmar::driver
