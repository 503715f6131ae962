#include "db/AccessFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 0x15;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kJet3PageSize = 2048;
constexpr std::size_t kJet4PageSize = 4096;

bool HasAccessSignature(const unsigned char* header) {
    static const char kJet[] = "Standard Jet DB";
    static const char kAce[] = "Standard ACE DB";
    return std::memcmp(header + 4, kJet, sizeof kJet - 1) == 0 ||
           std::memcmp(header + 4, kAce, sizeof kAce - 1) == 0;
}

}  // namespace

std::string AccessFileCheck::Problem(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info;
    unsigned char header[kHeaderSize] = {};
    bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    ::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    if (!readable || !HasAccessSignature(header)) {
        return {};
    }
    std::size_t pageSize = header[kVersionOffset] == 0 ? kJet3PageSize : kJet4PageSize;
    if (static_cast<std::size_t>(info.st_size) % pageSize != 0) {
        return "The database file " + path +
               " is damaged: it ends in the middle of a page (it may have been cut short).";
    }
    return {};
}
