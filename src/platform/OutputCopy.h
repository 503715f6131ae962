#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// Copies a stream on to the descriptor it went to before (a terminal, a pipe, a file) on a thread
// of its own, so that nobody who queues output ever waits for that descriptor. The copy itself
// never blocks either: it writes without waiting, and what the descriptor has not taken within
// kPatience is dropped, so that an unread pipe or a stopped terminal costs nothing but the lost
// text. Memory stays bounded (at most kQueueLimit bytes queued) and so does the copy: at most
// kBudget bytes from one renewal of the budget to the next. Dropped output is marked by one line
// of `droppedNote` in the copy.
class OutputCopy {
  public:
    static constexpr std::size_t kBudget = 1 << 20;
    static constexpr std::size_t kQueueLimit = 1 << 20;
    static constexpr std::chrono::milliseconds kPatience{1000};

    // Copies to where the descriptor goes, through a descriptor of its own (-1: the stream was
    // closed, and nothing is copied); the caller keeps its own.
    OutputCopy(int destination, std::string droppedNote);
    ~OutputCopy();
    OutputCopy(const OutputCopy&) = delete;
    OutputCopy& operator=(const OutputCopy&) = delete;

    // Starts the copying thread; false when it cannot be made. Call with every signal blocked.
    bool Start();
    void Queue(const char* data, std::size_t size);
    void RenewBudget();
    // Bytes queued or being written; safe to read in a signal handler.
    std::size_t Pending() const { return m_pending.load(); }
    // Copies what is queued, waiting at most `most` for the descriptor, then ends the thread.
    void Stop(std::chrono::milliseconds most);

  private:
    void CopyLoop();
    // Writes the text or as much of it as the descriptor takes before the patience (or the stop's
    // deadline) runs out; false once the descriptor refuses output for good.
    bool WriteWithin(const std::string& text);
    ssize_t WriteSome(const char* data, std::size_t size);

    int m_destination;
    bool m_destinationWaits = false;  // writes may block: only pieces that fit are written
    bool m_isSocket = false;
    std::string m_droppedNote;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::string m_queue;
    std::size_t m_inFlight = 0;
    std::size_t m_budgetLeft = kBudget;
    bool m_dropNoted = false;
    bool m_endsLine = true;
    bool m_stopping = false;
    bool m_failed = false;
    std::atomic<std::size_t> m_pending{0};
    std::atomic<std::chrono::steady_clock::rep> m_stopDeadline{0};
    std::thread m_thread;
};
