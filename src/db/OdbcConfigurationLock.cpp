#include "db/OdbcConfigurationLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

OdbcConfigurationLock::OdbcConfigurationLock() {
    const std::string path = UserConfigurationPath();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder >= 0) {
        while (::flock(m_folder, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

OdbcConfigurationLock::~OdbcConfigurationLock() {
    if (m_folder >= 0) {
        ::close(m_folder);
    }
}

std::string OdbcConfigurationLock::UserConfigurationPath() {
    const char* named = std::getenv("ODBCINI");
    if (named != nullptr && *named != '\0') {
        return named;
    }
    const passwd* user = getpwuid(getuid());
    return std::string(user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "") +
           "/.odbc.ini";
}
