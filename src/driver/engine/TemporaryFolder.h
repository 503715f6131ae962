#pragma once

#include <string>

namespace quillmar::driver {

// A private folder (mode 0700) under $TMPDIR or /tmp, removed with all it holds when destroyed.
class TemporaryFolder {
  public:
    // Throws DriverError HY000 when no folder can be made.
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

}  // namespace quillmar::driver
