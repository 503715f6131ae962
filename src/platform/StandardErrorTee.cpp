#include "platform/StandardErrorTee.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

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
    bool ready = true;
    for (Stream* stream : {&m_error, &m_output}) {
        stream->originalWasOpen = fcntl(stream->fd, F_GETFD) != -1;
        if (stream->originalWasOpen) {
            stream->originalFd = fcntl(stream->fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        }
        ready = ready && (!stream->originalWasOpen || stream->originalFd >= 0);
        stream->copy = std::make_unique<OutputCopy>(
            stream->originalFd, stream == &m_error ? kDroppedNote : kDroppedOutputNote);
        ready = ready && MakePipe(stream->readFd, stream->writeFd);
    }
    ready = ready && MakePipe(m_wakeReadFd, m_wakeWriteFd);
    if (ready) {
        // The threads take no signals: those meant for the process go to the program's own
        // thread, and a copy to a closed pipe fails with EPIPE instead of ending the process.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        ready = m_error.copy->Start() && m_output.copy->Start();
        if (ready) {
            try {
                m_reader = std::thread(&StandardErrorTee::ReadLoop, this);
            } catch (const std::system_error&) {
                ready = false;
            }
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (ready && dup2(m_error.writeFd, STDERR_FILENO) == STDERR_FILENO) {
        // Standard output follows only once standard error is in place; when it cannot, it is
        // left as it was and its pipe stays unused.
        dup2(m_output.writeFd, STDOUT_FILENO);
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
    if (!m_active) {
        return;
    }
    // Whatever follows goes straight to the originals.
    for (Stream* stream : {&m_error, &m_output}) {
        if (stream->originalFd >= 0) {
            dup2(stream->originalFd, stream->fd);
        }
    }
    for (int waited = 0; waited < kLastWordsMilliseconds; ++waited) {
        // The reader marks bytes as being taken before it reads them, and queues them before it
        // clears the mark: nothing can be between a pipe and its queue unseen.
        bool empty = !m_taking.load();
        for (Stream* stream : {&m_error, &m_output}) {
            int unread = 0;
            empty = empty &&
                    (ioctl(stream->readFd, FIONREAD, &unread) != 0 || unread == 0 ||
                     stream->originalFd < 0) &&
                    stream->copy->Pending() == 0;
        }
        if (empty) {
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
        // From here on the streams go where they went before; then what is still in the pipes
        // is taken in and copied.
        for (Stream* stream : {&m_error, &m_output}) {
            if (stream->originalWasOpen) {
                dup2(stream->originalFd, stream->fd);
            } else {
                close(stream->fd);
            }
        }
    }
    if (m_reader.joinable()) {
        const char wake = 1;
        while (write(m_wakeWriteFd, &wake, 1) < 0 && errno == EINTR) {
        }
        m_reader.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        TakeInLocked(true);
    }
    // What the originals do not take at once may keep the end of the process waiting a moment,
    // never longer.
    for (Stream* stream : {&m_error, &m_output}) {
        if (stream->copy) {
            stream->copy->Stop(std::chrono::milliseconds(kLastWordsMilliseconds));
        }
    }
    for (Stream* stream : {&m_error, &m_output}) {
        CloseIfOpen(stream->readFd);
        CloseIfOpen(stream->writeFd);
        CloseIfOpen(stream->originalFd);
    }
    CloseIfOpen(m_wakeReadFd);
    CloseIfOpen(m_wakeWriteFd);
    m_active = false;
}

void StandardErrorTee::ReadLoop() {
    pollfd watched[3] = {
        {m_error.readFd, POLLIN, 0}, {m_output.readFd, POLLIN, 0}, {m_wakeReadFd, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[2].revents != 0) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (watched[0].revents != 0 && !TakeInLocked(m_error, false)) {
            return;
        }
        if (watched[1].revents != 0 && !TakeInLocked(m_output, false)) {
            // Every writer of standard output is gone: it is watched no more.
            watched[1].fd = -1;
        }
    }
}

bool StandardErrorTee::TakeInLocked(bool untilEmpty) {
    TakeInLocked(m_output, untilEmpty);
    return TakeInLocked(m_error, untilEmpty);
}

bool StandardErrorTee::TakeInLocked(Stream& stream, bool untilEmpty) {
    if (stream.readFd < 0) {
        return false;
    }
    char piece[kReadPiece];
    struct TakingMark {
        std::atomic<bool>& taking;
        explicit TakingMark(std::atomic<bool>& flag) : taking(flag) { taking.store(true); }
        ~TakingMark() { taking.store(false); }
    } mark(m_taking);
    for (int pieces = 0; pieces < kMostPiecesAtOnce;) {
        const ssize_t got = read(stream.readFd, piece, sizeof piece);
        if (got > 0) {
            if (&stream == &m_error) {
                m_lines.Append(piece, static_cast<std::size_t>(got));
            }
            stream.copy->Queue(piece, static_cast<std::size_t>(got));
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

std::uint64_t StandardErrorTee::Mark() {
    if (!m_active) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_streamMutex);
    TakeInLocked(true);
    m_lines.EndLine();
    m_error.copy->RenewBudget();
    m_output.copy->RenewBudget();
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
    for (Stream* stream : {&m_error, &m_output}) {
        bytes += stream->copy ? stream->copy->Pending() : 0;
    }
    return bytes;
}
