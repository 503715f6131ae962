#include "tests/support/ReplacedStandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

ReplacedStandardError::ReplacedStandardError(int target, int stream)
    : m_stream(stream), m_saved(fcntl(stream, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
    if (m_saved < 0) {
        throw std::runtime_error("the stream cannot be kept aside");
    }
    if (target >= 0) {
        dup2(target, m_stream);
    } else {
        close(m_stream);
    }
}

ReplacedStandardError::~ReplacedStandardError() {
    dup2(m_saved, m_stream);
    close(m_saved);
}

void WriteToStandardError(const std::string& text, int stream) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(stream, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::runtime_error("standard error refused a write");
        }
        done += static_cast<std::size_t>(written);
    }
}
