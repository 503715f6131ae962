#include "util/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string_view>

namespace {

std::string KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

std::string_view Trim(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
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

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 little-endian bytes as UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is
// dropped.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t at) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t first = unit(at);
        if (first >= 0xD800 && first < 0xDC00 && at + 3 < bytes.size()) {
            const char16_t second = unit(at + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                                    (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendUtf8(out, first >= 0xD800 && first < 0xE000 ? 0xFFFD : first);
    }
    return out;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::string ProfileFile::Problem(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::string();
    }
    if (!S_ISREG(info.st_mode)) {
        return "The settings file " + path + " is not read: it is " + KindOfFile(info.st_mode) +
               ", not a regular file.";
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile) {
        return "The settings file " + path + " is not read: it holds " +
               std::to_string(info.st_size) + " bytes, more than the " +
               std::to_string(kLargestFile >> 20) + " MB a settings file may hold.";
    }
    return std::string();
}

std::optional<std::string> ProfileFile::Lookup(const std::string& path, const std::string& section,
                                               const std::string& key) {
    // Like the profile reader, a file that cannot be read has no sections. Opened without waiting,
    // so that a FIFO cannot block the open before it is seen to be no regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kLargestFile) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char chunk[1 << 14];
    ssize_t count = 0;
    // A file that grows while it is read is still read no further than the limit.
    while (text.size() <= kLargestFile &&
           ((count = ::read(fd, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR))) {
        if (count > 0) {
            text.append(chunk, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    if (count < 0 || text.size() > kLargestFile) {
        return std::nullopt;
    }
    return LookupInText(text, section, key);
}

std::optional<std::string> ProfileFile::LookupInText(const std::string& text,
                                                     const std::string& section,
                                                     const std::string& key) {
    // A file that begins with the UTF-16 little-endian byte order mark is UTF-16 text.
    if (text.compare(0, 2, "\xFF\xFE") == 0) {
        return LookupInText(Utf16LeToUtf8(std::string_view(text).substr(2)), section, key);
    }
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
    }
    std::string_view wantedSection = Trim(section);
    std::string_view wantedKey = Trim(key);
    bool inSection = false;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of("\r\n");
        std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        if (line.empty() || line.front() == ';') {
            continue;
        }
        // A line that opens a bracket but never closes it is an ordinary line.
        const std::size_t close = line.front() == '[' ? line.find(']') : std::string_view::npos;
        if (close != std::string_view::npos) {
            // Only the first section of that name is searched.
            if (inSection) {
                return std::nullopt;
            }
            inSection = EqualNoCase(Trim(line.substr(1, close - 1)), wantedSection);
            continue;
        }
        // A line without "=" is not a key.
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos ||
            !EqualNoCase(Trim(line.substr(0, equals)), wantedKey)) {
            continue;
        }
        // A NUL byte ends the value.
        std::string_view value = line.substr(equals + 1);
        value = value.substr(0, value.find('\0'));
        return std::string(Unquote(Trim(value)));
    }
    return std::nullopt;
}
