#include "util/ProfileFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>

namespace {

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

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::optional<std::string> ProfileFile::Lookup(const std::string& path, const std::string& section,
                                               const std::string& key) {
    // Like the profile reader, a file that cannot be read has no sections.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char chunk[1 << 14];
    ssize_t count = 0;
    while ((count = ::read(fd, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) {
            text.append(chunk, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    if (count < 0) {
        return std::nullopt;
    }
    return LookupInText(text, section, key);
}

std::optional<std::string> ProfileFile::LookupInText(const std::string& text,
                                                     const std::string& section,
                                                     const std::string& key) {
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
        if (line.front() == '[') {
            // Only the first section of that name is searched.
            if (inSection) {
                return std::nullopt;
            }
            std::size_t close = line.find(']');
            std::string_view name =
                Trim(close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1));
            inSection = EqualNoCase(name, wantedSection);
            continue;
        }
        if (!inSection) {
            continue;
        }
        std::size_t equals = line.find('=');
        std::string_view name = Trim(line.substr(0, equals));
        if (!EqualNoCase(name, wantedKey)) {
            continue;
        }
        if (equals == std::string_view::npos) {
            return std::string();
        }
        return std::string(Unquote(Trim(line.substr(equals + 1))));
    }
    return std::nullopt;
}
