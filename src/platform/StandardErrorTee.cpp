#include "platform/StandardErrorTee.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

constexpr std::size_t kReadPiece = 64 * 1024;
// Taking in everything written so far never reads more than this: only another thread writing
// without pause could fill the pipe that fast, and then the taking in must still end.
constexpr int kMostPiecesAtOnce = 64;

// How long a process that is about to end waits for its last output to be copied.
constexpr int kLastWordsMilliseconds = 500;

std::atomic<StandardErrorTee*> s_installed{nullptr};
struct sigaction s_previousAbort;

// Moves a descriptor above the three standard ones: with standard input, output or error closed,
// a new pipe could otherwise take one of their numbers.
int AboveStandardDescriptors(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

bool MakePipe(int& readFd, int& writeFd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readFd = AboveStandardDescriptors(fds[0]);
    writeFd = AboveStandardDescriptors(fds[1]);
    const int flags = readFd >= 0 ? fcntl(readFd, F_GETFL) : -1;
    return writeFd >= 0 && flags != -1 && fcntl(readFd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Writes all of the text; false once the descriptor refuses it. A descriptor that someone made
// non-blocking is waited for.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, 100);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

StandardErrorTee::StandardErrorTee() {
    StandardErrorTee* none = nullptr;
    if (!s_installed.compare_exchange_strong(none, this)) {
        return;
    }
    Start();
    if (!m_active) {
        s_installed.store(nullptr);
    }
}

StandardErrorTee::~StandardErrorTee() {
    if (m_active) {
        Stop();
        s_installed.store(nullptr);
    }
}

StandardErrorTee* StandardErrorTee::Installed() {
    return s_installed.load();
}

void StandardErrorTee::Start() {
    m_originalWasOpen = fcntl(STDERR_FILENO, F_GETFD) != -1;
    if (m_originalWasOpen) {
        m_originalFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
    bool ready = (!m_originalWasOpen || m_originalFd >= 0) && MakePipe(m_readFd, m_writeFd) &&
                 MakePipe(m_wakeReadFd, m_wakeWriteFd);
    if (ready) {
        // The threads take no signals: those meant for the process go to the program's own
        // thread, and a copy to a closed pipe fails with EPIPE instead of ending the process.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            m_copier = std::thread(&StandardErrorTee::CopyLoop, this);
            m_reader = std::thread(&StandardErrorTee::ReadLoop, this);
        } catch (const std::system_error&) {
            ready = false;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (ready && dup2(m_writeFd, STDERR_FILENO) == STDERR_FILENO) {
        m_active = true;
        struct sigaction onAbort {};
        onAbort.sa_handler = &StandardErrorTee::DrainOnAbort;
        sigemptyset(&onAbort.sa_mask);
        sigaction(SIGABRT, &onAbort, &s_previousAbort);
        static const bool stopsAtExit = std::atexit(&StandardErrorTee::StopAtExit) == 0;
        (void)stopsAtExit;
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(&StandardErrorTee::DrainBeforeDeath);
#endif
        return;
    }
    Stop();
}

void StandardErrorTee::StopAtExit() {
    // exit() does not unwind the stack that holds the tee.
    if (StandardErrorTee* tee = s_installed.load()) {
        tee->Stop();
        s_installed.store(nullptr);
    }
}

void StandardErrorTee::DrainOnAbort(int signal) {
    DrainBeforeDeath();
    // The earlier handler (or the default, which ends the process) takes the signal once this
    // handler returns.
    sigaction(signal, &s_previousAbort, nullptr);
    raise(signal);
}

void StandardErrorTee::DrainBeforeDeath() {
    if (StandardErrorTee* tee = s_installed.load()) {
        tee->DrainNow();
    }
}

void StandardErrorTee::DrainNow() {
    if (!m_active || m_originalFd < 0) {
        return;
    }
    // Whatever follows goes straight to the original.
    dup2(m_originalFd, STDERR_FILENO);
    for (int waited = 0; waited < kLastWordsMilliseconds; ++waited) {
        // The reader marks bytes as being taken before it reads them, and queues them before it
        // clears the mark: nothing can be between the pipe and the queue unseen.
        int unread = 0;
        const bool pipeEmpty = ioctl(m_readFd, FIONREAD, &unread) != 0 || unread == 0;
        if (pipeEmpty && !m_taking.load() && m_copyPending.load() == 0) {
            return;
        }
        const timespec pause{0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void StandardErrorTee::Stop() {
    if (m_active) {
        sigaction(SIGABRT, &s_previousAbort, nullptr);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(nullptr);
#endif
        // From here on standard error goes where it went before; then what is still in the pipe
        // is taken in and copied.
        if (m_originalWasOpen) {
            dup2(m_originalFd, STDERR_FILENO);
        } else {
            close(STDERR_FILENO);
        }
    }
    if (m_reader.joinable()) {
        const char wake = 1;
        while (write(m_wakeWriteFd, &wake, 1) < 0 && errno == EINTR) {
        }
        m_reader.join();
    }
    if (m_readFd >= 0) {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        TakeInLocked(true);
    }
    if (m_copier.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_copyMutex);
            m_stopCopying = true;
        }
        m_copyReady.notify_one();
        m_copier.join();
    }
    CloseIfOpen(m_readFd);
    CloseIfOpen(m_writeFd);
    CloseIfOpen(m_wakeReadFd);
    CloseIfOpen(m_wakeWriteFd);
    CloseIfOpen(m_originalFd);
    m_active = false;
}

void StandardErrorTee::ReadLoop() {
    pollfd watched[2] = {{m_readFd, POLLIN, 0}, {m_wakeReadFd, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        if (watched[0].revents != 0) {
            std::lock_guard<std::mutex> lock(m_streamMutex);
            if (!TakeInLocked(false)) {
                return;
            }
        }
    }
}

bool StandardErrorTee::TakeInLocked(bool untilEmpty) {
    char piece[kReadPiece];
    struct TakingMark {
        std::atomic<bool>& taking;
        explicit TakingMark(std::atomic<bool>& flag) : taking(flag) { taking.store(true); }
        ~TakingMark() { taking.store(false); }
    } mark(m_taking);
    for (int pieces = 0; pieces < kMostPiecesAtOnce;) {
        const ssize_t got = read(m_readFd, piece, sizeof piece);
        if (got > 0) {
            Consume(piece, static_cast<std::size_t>(got));
            if (!untilEmpty) {
                return true;
            }
            ++pieces;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // Empty (EAGAIN), or every writer is gone.
            return got < 0 && errno == EAGAIN;
        }
    }
    return true;
}

void StandardErrorTee::Consume(const char* data, std::size_t size) {
    m_lines.Append(data, size);
    if (m_originalFd < 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_copyMutex);
    if (m_copyFailed) {
        return;
    }
    const std::size_t queueRoom = kCopyQueueLimit - std::min(m_copyQueue.size(), kCopyQueueLimit);
    const std::size_t taken = std::min({size, m_budgetLeft, queueRoom});
    if (taken > 0) {
        m_copyQueue.append(data, taken);
        m_budgetLeft -= taken;
        m_copyEndsLine = data[taken - 1] == '\n';
    }
    if (taken < size && !m_dropNoted) {
        if (!m_copyEndsLine) {
            m_copyQueue += '\n';
        }
        m_copyQueue += kDroppedNote;
        m_copyQueue += '\n';
        m_copyEndsLine = true;
        m_dropNoted = true;
    }
    m_copyPending.store(m_copyQueue.size() + m_copyInFlight);
    m_copyReady.notify_one();
}

void StandardErrorTee::CopyLoop() {
    for (;;) {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(m_copyMutex);
            m_copyReady.wait(lock, [this] { return m_stopCopying || !m_copyQueue.empty(); });
            if (m_copyQueue.empty()) {
                return;
            }
            text.swap(m_copyQueue);
            m_copyInFlight = text.size();
        }
        const bool written = WriteAll(m_originalFd, text);
        std::lock_guard<std::mutex> lock(m_copyMutex);
        m_copyInFlight = 0;
        if (!written) {
            // The original standard error takes nothing more (a closed pipe, a full disk): stop
            // copying rather than queue what can never be written.
            m_copyFailed = true;
            m_copyQueue.clear();
        }
        m_copyPending.store(m_copyQueue.size());
        if (!written) {
            return;
        }
    }
}

std::uint64_t StandardErrorTee::Mark() {
    if (!m_active) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_streamMutex);
    TakeInLocked(true);
    m_lines.EndLine();
    m_budgetLeft = kCopyBudget;
    m_dropNoted = false;
    return m_lines.NextNumber();
}

std::vector<std::string> StandardErrorTee::LinesSince(std::uint64_t mark) {
    if (!m_active) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_streamMutex);
    TakeInLocked(true);
    return m_lines.From(mark);
}

std::size_t StandardErrorTee::HeldBytes() {
    std::size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        bytes += m_lines.HeldBytes();
    }
    std::lock_guard<std::mutex> lock(m_copyMutex);
    return bytes + m_copyQueue.size() + m_copyInFlight;
}
