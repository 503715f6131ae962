#pragma once

#include <cstddef>
#include <optional>
#include <string>

// An initialisation file read the way the Windows profile reader reads one: section and key names
// compared without regard to case, spaces around names and values trimmed, the first matching
// section and, within it, the first matching key win, a value wrapped in matching quotes loses
// them, and lines that begin with ";" are comments. A line without "=" is not a key, a line that
// begins with "[" but has no "]" is not a section header, a NUL byte ends a value, and a file
// that begins with the UTF-16 little-endian byte order mark is read as UTF-16 (its values come
// back as UTF-8). The UTF-8 byte order mark is passed over, where the Windows reader would take
// it as part of the first line.
class ProfileFile {
  public:
    // No settings file needs more; a larger one is not read.
    static constexpr std::size_t kLargestFile = 4 << 20;

    // Why the file at `path` is not read as a settings file, naming it: it is something other
    // than a regular file or a folder (a FIFO would block the reader, a device such as /dev/zero
    // never ends), or it is larger than kLargestFile. The empty text when it can be read, and
    // also when it is missing or a folder, which simply hold no sections.
    static std::string Problem(const std::string& path);

    // Answers the value, or nothing when the section or the key is not there or the file cannot be
    // read (missing, a folder, or refused for the reason Problem gives).
    static std::optional<std::string> Lookup(const std::string& path, const std::string& section,
                                             const std::string& key);
    // The same on a file's text.
    static std::optional<std::string> LookupInText(const std::string& text,
                                                   const std::string& section,
                                                   const std::string& key);
};
