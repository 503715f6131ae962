#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Fails the test program when the guarded scope has not ended within its time: a call that
// hangs is reported by name, and the process ends with status 3 rather than waiting for ever.
class HangGuard {
  public:
    HangGuard(std::string what, std::chrono::seconds limit);
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

  private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};
