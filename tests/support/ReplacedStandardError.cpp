#include "tests/support/ReplacedStandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

ReplacedStandardError::ReplacedStandardError(int target)
    : m_saved(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
    if (m_saved < 0) {
        throw std::runtime_error("standard error cannot be kept aside");
    }
    if (target >= 0) {
        dup2(target, STDERR_FILENO);
    } else {
        close(STDERR_FILENO);
    }
}

ReplacedStandardError::~ReplacedStandardError() {
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
}

void WriteToStandardError(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::runtime_error("standard error refused a write");
        }
        done += static_cast<std::size_t>(written);
    }
}
