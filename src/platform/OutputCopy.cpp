#include "platform/OutputCopy.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMilliseconds = 10;

// A descriptor of its own for a pipe or a terminal, opened anew so that it can be made
// non-blocking without changing the one the process shares with others; -1 when that fails.
int OpenWithoutWaiting(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0 || own > STDERR_FILENO) {
        return own;
    }
    const int moved = ::fcntl(own, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(own);
    return moved;
}

}  // namespace

OutputCopy::OutputCopy(int destination, std::string droppedNote)
    : m_destination(-1), m_droppedNote(std::move(droppedNote)) {
    struct stat info;
    if (destination < 0 || ::fstat(destination, &info) != 0) {
        return;
    }
    m_isSocket = S_ISSOCK(info.st_mode);
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        m_destination = OpenWithoutWaiting(destination);
    }
    if (m_destination < 0) {
        // Above the standard descriptors, which the caller may be about to replace.
        m_destination = ::fcntl(destination, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        m_destinationWaits = !m_isSocket && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) &&
                             (::fcntl(destination, F_GETFL) & O_NONBLOCK) == 0;
    }
}

OutputCopy::~OutputCopy() {
    Stop(std::chrono::milliseconds(0));
    if (m_destination >= 0) {
        ::close(m_destination);
    }
}

bool OutputCopy::Start() {
    if (m_destination < 0) {
        return true;
    }
    try {
        m_thread = std::thread(&OutputCopy::CopyLoop, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void OutputCopy::Queue(const char* data, std::size_t size) {
    if (m_destination < 0 || size == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failed) {
        return;
    }
    const std::size_t room = kQueueLimit - std::min(m_queue.size(), kQueueLimit);
    const std::size_t taken = std::min({size, m_budgetLeft, room});
    if (taken > 0) {
        m_queue.append(data, taken);
        m_budgetLeft -= taken;
        m_endsLine = data[taken - 1] == '\n';
    }
    if (taken < size && !m_dropNoted) {
        if (!m_endsLine) {
            m_queue += '\n';
        }
        m_queue += m_droppedNote;
        m_queue += '\n';
        m_endsLine = true;
        m_dropNoted = true;
    }
    m_pending.store(m_queue.size() + m_inFlight);
    m_ready.notify_one();
}

void OutputCopy::RenewBudget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_budgetLeft = kBudget;
    m_dropNoted = false;
}

void OutputCopy::Stop(std::chrono::milliseconds most) {
    if (!m_thread.joinable()) {
        return;
    }
    m_stopDeadline.store((Clock::now() + most).time_since_epoch().count());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_one();
    m_thread.join();
}

void OutputCopy::CopyLoop() {
    for (;;) {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                return;
            }
            text.swap(m_queue);
            m_inFlight = text.size();
        }
        const bool written = WriteWithin(text);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inFlight = 0;
        if (!written) {
            // The descriptor takes nothing more (a closed pipe, a full disk): stop copying rather
            // than queue what can never be written.
            m_failed = true;
            m_queue.clear();
        }
        m_pending.store(m_queue.size());
        if (!written) {
            return;
        }
    }
}

ssize_t OutputCopy::WriteSome(const char* data, std::size_t size) {
    if (m_isSocket) {
        return ::send(m_destination, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    if (m_destinationWaits) {
        // A pipe that reports room takes PIPE_BUF bytes without blocking.
        pollfd ready{m_destination, POLLOUT, 0};
        if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLOUT) == 0) {
            errno = (ready.revents & (POLLERR | POLLHUP)) != 0 ? EPIPE : EAGAIN;
            return -1;
        }
        size = std::min<std::size_t>(size, PIPE_BUF);
    }
    return ::write(m_destination, data, size);
}

bool OutputCopy::WriteWithin(const std::string& text) {
    std::size_t done = 0;
    Clock::time_point lastProgress = Clock::now();
    while (done < text.size()) {
        const ssize_t written = WriteSome(text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            lastProgress = Clock::now();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            return false;
        }
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopping = m_stopping;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point deadline =
            stopping ? Clock::time_point(Clock::duration(m_stopDeadline.load()))
                     : lastProgress + kPatience;
        if (now >= deadline) {
            // Dropped: the descriptor did not take it in time.
            return true;
        }
        pollfd ready{m_destination, POLLOUT, 0};
        ::poll(&ready, 1, kPollMilliseconds);
    }
    return true;
}
