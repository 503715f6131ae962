#include "util/FileHelpers.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CFileException.h"
#include "platform/PromptService.h"
#include "util/Globals.h"
#include "util/ProfileFile.h"

namespace {

constexpr std::size_t kSettingLimit = 1023;
constexpr char kEndOfFile = 0x1A;

// Owns a file descriptor and closes it.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now and answers whether the close succeeded.
    bool Close() {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

  private:
    int m_fd;
};

// Escapes the characters that glob(3) treats as special but the file finder does not, so that
// only "*" and "?" stay wildcards.
std::string FinderPattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        if (c == '[' || c == ']' || c == '\\') {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    return pattern;
}

// The file a path names after following symbolic links, also when the last link is dangling.
std::string FollowLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            return path;
        }
        std::string next(target.data(), static_cast<std::size_t>(length));
        if (!next.empty() && next.front() != '/') {
            std::size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = next;
    }
    return path;
}

void WriteAll(int fd, const std::string& text, const std::string& path) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CFileException(errno, path);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::vector<FileFilter> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            bar = filter.size();
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) {
            break;
        }
        filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

// Cuts UTF-8 text after `limit` characters.
std::string CutToCharacters(const std::string& text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == limit) {
                return text.substr(0, i);
            }
            ++characters;
        }
    }
    return text;
}

}  // namespace

bool FileExists(CString path) {
    if (path.empty()) {
        return false;
    }
    glob_t matches{};
    int result = ::glob(FinderPattern(path).c_str(), GLOB_NOSORT, nullptr, &matches);
    bool found = result == 0 && matches.gl_pathc > 0;
    ::globfree(&matches);
    return found;
}

void CaptureWorkingDirectory() {
    std::unique_ptr<char, decltype(&std::free)> directory(::getcwd(nullptr, 0), &std::free);
    g_appDirectory = directory ? CString(directory.get()) : CString();
}

CString ReadTextFile(CString path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw CFileException(errno, path);
    }
    struct stat info;
    if (::fstat(file.Get(), &info) != 0) {
        throw CFileException(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
        throw CFileException(EISDIR, path);
    }
    // The file is read straight into the buffer, which grows only when the file does.
    std::string bytes;
    std::size_t filled = 0;
    bytes.resize(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 1 << 16);
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        ssize_t count = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CFileException(errno, path);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);

    std::size_t end = bytes.find(kEndOfFile);
    if (end == std::string::npos) {
        end = bytes.size();
    }
    // Line by line: each line's bytes go over in one piece, without the CR of a CR LF, and
    // the line ends with CR LF; a CR that ends no line stays.
    CString text;
    text.reserve(end + end / 16 + 2);
    const char* data = bytes.data();
    std::size_t lineStart = 0;
    while (lineStart < end) {
        const void* found = std::memchr(data + lineStart, '\n', end - lineStart);
        if (found == nullptr) {
            text.append(data + lineStart, end - lineStart);
            text += "\r\n";
            break;
        }
        const auto lineFeed = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        std::size_t lineEnd = lineFeed;
        if (lineEnd > lineStart && data[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        text.append(data + lineStart, lineEnd - lineStart);
        text += "\r\n";
        lineStart = lineFeed + 1;
    }
    return text;
}

void WriteTextFile(CString path, CString text) {
    std::string target = FollowLinks(path);
    struct stat old;
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        throw CFileException(EISDIR, path);
    }
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        throw CFileException(errno, path);
    }

    std::size_t slash = target.rfind('/');
    std::string folder =
        slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    FileDescriptor file(::mkstemp(pattern.data()));
    if (file.Get() < 0) {
        throw CFileException(errno, path);
    }
    temporary = pattern.data();
    try {
        WriteAll(file.Get(), text, path);
        mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (::fchmod(file.Get(), mode) != 0) {
            throw CFileException(errno, path);
        }
        if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
            // Keeping the owner is only possible with the right to do so; the file stays ours.
            [[maybe_unused]] int ignored = ::fchown(file.Get(), old.st_uid, old.st_gid);
        }
        if (::fsync(file.Get()) != 0) {
            throw CFileException(errno, path);
        }
        if (!file.Close()) {
            throw CFileException(errno, path);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throw CFileException(errno, path);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

CString ChooseFile(CString filter, CString title) {
    std::optional<std::string> chosen =
        PromptService::Current().ChooseFile(nullptr, ParseFilter(filter), title);
    return chosen ? *chosen : CString("Cancel");
}

CString ChooseSaveFile(CString filter, CString title) {
    std::optional<std::string> chosen =
        PromptService::Current().ChooseSaveFile(nullptr, ParseFilter(filter), title);
    return chosen ? *chosen : CString("Cancel");
}

CString ReadSetting(CString section, CString key, CString file) {
    if (!FileExists(file)) {
        return "FNF";
    }
    std::optional<std::string> value = ProfileFile::Lookup(file, section, key);
    return value ? CutToCharacters(*value, kSettingLimit) : CString("SNF");
}
