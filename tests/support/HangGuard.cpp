#include "tests/support/HangGuard.h"

#include <unistd.h>

HangGuard::HangGuard(std::string what, std::chrono::seconds limit) {
    m_watch = std::thread([this, what = std::move(what), limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ended.wait_for(lock, limit, [this] { return m_done; })) {
            const std::string message =
                "\nHANG: " + what + " did not end within " + std::to_string(limit.count()) + " s\n";
            // Straight to the descriptor: standard error may itself be what hangs.
            [[maybe_unused]] const ssize_t written =
                ::write(STDOUT_FILENO, message.data(), message.size());
            ::_exit(3);
        }
    });
}

HangGuard::~HangGuard() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_one();
    m_watch.join();
}
