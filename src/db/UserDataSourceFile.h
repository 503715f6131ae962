#pragma once

#include <string>
#include <utility>
#include <vector>

// The user's ODBC configuration as a text file of sections, edited one data source at a time:
// only the lines of that data source's entry change, where unixODBC's own writer rewrites the
// whole file (it drops comments, respaces every line and moves the entry to the end).
class UserDataSourceFile {
  public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // unixODBC's reader gives back at most this many bytes of a value, and splits a line longer
    // than 1000 bytes into two: a longer value cannot be stored.
    static constexpr std::size_t kLongestValue = 990;

    // The text with the first entry of the data source (its header "[name]", in any case, and the
    // lines up to its last key before the next header) replaced by one holding the attributes,
    // or such an entry added at the end. Every other line stays as it was, byte for byte.
    static std::string WithEntry(const std::string& text, const std::string& name,
                                 const Attributes& attributes);

    // Writes the entry into the file at `path` (made when missing), replacing it as a whole, and
    // has unixODBC forget what it read of its configuration before. Throws CFileException with
    // the system's reason when the file cannot be read or written.
    static void Write(const std::string& path, const std::string& name,
                      const Attributes& attributes);

    // The attribute of the data source as unixODBC's reader, and so the driver manager and the
    // driver, will read it; the empty text when it is missing.
    static std::string Read(const std::string& path, const std::string& name,
                            const std::string& key);
};
