#pragma once

#include <string>

// Names another file as the user's ODBC configuration (ODBCINI) for its lifetime; unixODBC's
// installer looks the name up on each call.
class ScopedUserConfiguration {
  public:
    explicit ScopedUserConfiguration(const std::string& path);
    ~ScopedUserConfiguration();
    ScopedUserConfiguration(const ScopedUserConfiguration&) = delete;
    ScopedUserConfiguration& operator=(const ScopedUserConfiguration&) = delete;

  private:
    bool m_wasSet;
    std::string m_before;
};
