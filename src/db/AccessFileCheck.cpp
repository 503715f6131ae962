#include "db/AccessFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 0x15;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kJet3PageSize = 2048;
constexpr std::size_t kJet4PageSize = 4096;
// An Access file's first page holds its header; a file whose first page is all zero bytes has
// none, and the driver "opens" it as a database without tables.
constexpr std::size_t kFirstPageSize = 4096;

bool HasAccessSignature(const unsigned char* header) {
    static const char kJet[] = "Standard Jet DB";
    static const char kAce[] = "Standard ACE DB";
    return std::memcmp(header + 4, kJet, sizeof kJet - 1) == 0 ||
           std::memcmp(header + 4, kAce, sizeof kAce - 1) == 0;
}

// Reads up to `size` bytes from the start of the file; answers how many, or -1 on failure.
ssize_t ReadStart(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = ::read(fd, buffer + got, size - got);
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

}  // namespace

std::string AccessFileCheck::Problem(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info;
    unsigned char start[kFirstPageSize] = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t got = regular ? ReadStart(fd, start, sizeof start) : -1;
    ::close(fd);
    if (got < 0) {
        return {};
    }
    if (std::all_of(start, start + got, [](unsigned char b) { return b == 0; })) {
        return "The file " + path + " is not an Access database: " +
               (got == 0 ? "it is empty." : "its first page holds only zero bytes.");
    }
    if (static_cast<std::size_t>(got) < kHeaderSize || !HasAccessSignature(start)) {
        return {};
    }
    std::size_t pageSize = start[kVersionOffset] == 0 ? kJet3PageSize : kJet4PageSize;
    if (static_cast<std::size_t>(info.st_size) % pageSize != 0) {
        return "The database file " + path +
               " is damaged: it ends in the middle of a page (it may have been cut short).";
    }
    return {};
}
