#include "tests/support/ScopedUserConfiguration.h"

#include <cstdlib>

ScopedUserConfiguration::ScopedUserConfiguration(const std::string& path)
    : m_wasSet(std::getenv("ODBCINI") != nullptr),
      m_before(m_wasSet ? std::getenv("ODBCINI") : "") {
    setenv("ODBCINI", path.c_str(), 1);
}

ScopedUserConfiguration::~ScopedUserConfiguration() {
    if (m_wasSet) {
        setenv("ODBCINI", m_before.c_str(), 1);
    } else {
        unsetenv("ODBCINI");
    }
}
