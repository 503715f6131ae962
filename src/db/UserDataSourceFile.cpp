#include "db/UserDataSourceFile.h"

#include "db/Odbc.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>

#include "platform/CFileException.h"
#include "util/FileHelpers.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The section a header line opens, or nothing for another line.
bool IsHeader(std::string_view line, std::string_view* section) {
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') {
        return false;
    }
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return false;
    }
    *section = Trimmed(trimmed.substr(1, close - 1));
    return true;
}

// A line that holds a key (not blank, not a comment).
bool IsKeyLine(std::string_view line) {
    const std::string_view trimmed = Trimmed(line);
    return !trimmed.empty() && trimmed.front() != '#' && trimmed.front() != ';';
}

// The file's bytes; the empty text when it does not exist yet.
std::string ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::string();
        }
        throw CFileException(errno, path);
    }
    struct stat info;
    int error = ::fstat(fd, &info) != 0  ? errno
                : S_ISDIR(info.st_mode)  ? EISDIR
                : !S_ISREG(info.st_mode) ? EINVAL
                                         : 0;
    std::string text;
    char piece[1 << 14];
    while (error == 0) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got > 0) {
            text.append(piece, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    ::close(fd);
    if (error != 0) {
        throw CFileException(error, path);
    }
    return text;
}

// unixODBC keeps what it read of a configuration for twenty seconds, keyed by section and key
// only: a data source rewritten in that time would be read as it was. Any write through its own
// writer empties that memory; one to a file of no use, which is removed again, changes nothing.
void ForgetWhatUnixOdbcRead() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/quillmar-odbc-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return;
    }
    ::close(fd);
    SQLWritePrivateProfileString("forget", "cached", "values", pattern.c_str());
    ::unlink(pattern.c_str());
}

}  // namespace

std::string UserDataSourceFile::WithEntry(const std::string& text, const std::string& name,
                                          const Attributes& attributes) {
    std::string entry = "[" + name + "]\n";
    for (const auto& [key, value] : attributes) {
        entry += key + "=" + value + "\n";
    }

    // The entry runs from its header to the end of its last key line.
    std::size_t entryStart = std::string::npos;
    std::size_t entryEnd = std::string::npos;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        std::string_view section;
        if (IsHeader(line, &section)) {
            if (entryStart != std::string::npos) {
                break;
            }
            if (EqualNoCase(section, name)) {
                entryStart = at;
                entryEnd = end;
            }
        } else if (entryStart != std::string::npos && IsKeyLine(line)) {
            entryEnd = end;
        }
        at = end;
    }

    if (entryStart == std::string::npos) {
        std::string result = text;
        if (!result.empty() && result.back() != '\n') {
            result += '\n';
        }
        if (!result.empty()) {
            result += '\n';
        }
        return result + entry;
    }
    // A last key line without its line end keeps none.
    if (entryEnd == text.size() && text.back() != '\n') {
        entry.pop_back();
    }
    return text.substr(0, entryStart) + entry + text.substr(entryEnd);
}

void UserDataSourceFile::Write(const std::string& path, const std::string& name,
                               const Attributes& attributes) {
    WriteTextFile(path, WithEntry(ReadWhole(path), name, attributes));
    ForgetWhatUnixOdbcRead();
}

std::string UserDataSourceFile::Read(const std::string& path, const std::string& name,
                                     const std::string& key) {
    // Larger than any value unixODBC gives back, so that a value is never cut here.
    char value[4096] = {};
    const int length = SQLGetPrivateProfileString(name.c_str(), key.c_str(), "", value,
                                                  sizeof value, path.c_str());
    return length > 0 ? std::string(value, static_cast<std::size_t>(length)) : std::string();
}
