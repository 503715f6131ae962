#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RecentLines.h"

// Puts a pipe in the place of the process's standard error (descriptor 2) for its lifetime, so
// that StandardErrorCapture can tell what a database driver wrote there during a call: drivers
// such as MDB Tools give their reasons only that way. Everything written is still copied on to
// where standard error went before (a terminal, a file, or nothing when it was closed).
//
// Two threads of its own do the work, so that no writer ever waits on anything but memory: one
// empties the pipe as soon as something arrives, keeping the last lines and queueing the copy;
// the other writes the queued copy, and may block on a terminal that does not take output
// without holding up the first. Whatever a writer does, memory stays bounded (the last lines and
// at most kCopyQueueLimit bytes of queued copy) and so does the copy: at most kCopyBudget bytes
// from one capture's start to the next, so that a driver that writes without end cannot fill
// the disk that standard error goes to. Dropped output is marked by one line in the copy.
//
// A process that ends without unwinding must not lose its last words, which are then still in
// the pipe or the queue: on abort (SIGABRT), on exit() and after a sanitizer's report the tee
// first waits a little for them to reach the original standard error.
//
// One tee at a time: a second one made while the first is installed does nothing. When the pipe
// or the threads cannot be made, standard error stays as it was and nothing is captured.
class StandardErrorTee {
  public:
    static constexpr std::size_t kLineCount = 5;
    static constexpr std::size_t kLineLength = 300;
    static constexpr std::size_t kCopyBudget = 1 << 20;
    static constexpr std::size_t kCopyQueueLimit = 1 << 20;
    static constexpr const char* kDroppedNote =
        "quillmar: standard error output dropped here: too much of it at once";

    StandardErrorTee();
    ~StandardErrorTee();
    StandardErrorTee(const StandardErrorTee&) = delete;
    StandardErrorTee& operator=(const StandardErrorTee&) = delete;

    // The tee in place, or null.
    static StandardErrorTee* Installed();
    bool IsActive() const { return m_active; }

    // Marks a point of the stream: takes in everything written before it (so that it is not
    // counted as written after), ends an unfinished line and renews the copy's budget. Answers
    // the number of the first line that will follow.
    std::uint64_t Mark();
    // The last lines written since the mark (everything written so far taken in), at most
    // kLineCount, each cut to kLineLength bytes.
    std::vector<std::string> LinesSince(std::uint64_t mark);
    // The bytes held in memory: kept lines and copy not yet written.
    std::size_t HeldBytes();

  private:
    static void StopAtExit();
    static void DrainOnAbort(int signal);
    static void DrainBeforeDeath();

    void Start();
    void Stop();
    // Puts the original standard error back and waits, at most a moment, until what was written
    // before has been copied there. Only async-signal-safe calls.
    void DrainNow();
    void ReadLoop();
    void CopyLoop();
    // Reads what the pipe holds, without waiting: one piece, or until it is empty. False once
    // every writer is gone. The caller holds m_streamMutex.
    bool TakeInLocked(bool untilEmpty);
    void Consume(const char* data, std::size_t size);

    bool m_active = false;
    int m_originalFd = -1;  // where standard error went before, or -1 when it was closed
    bool m_originalWasOpen = false;
    int m_readFd = -1;
    int m_writeFd = -1;
    int m_wakeReadFd = -1;
    int m_wakeWriteFd = -1;

    // The stream: the pipe's read end, the lines and the copy's budget.
    std::mutex m_streamMutex;
    RecentLines m_lines{kLineCount, kLineLength};
    std::size_t m_budgetLeft = kCopyBudget;
    bool m_dropNoted = false;
    bool m_copyEndsLine = true;

    // The copy on its way to the original standard error.
    std::mutex m_copyMutex;
    std::condition_variable m_copyReady;
    std::string m_copyQueue;
    std::size_t m_copyInFlight = 0;
    // The queue's size and the piece in flight, for DrainNow, which cannot take a lock.
    std::atomic<std::size_t> m_copyPending{0};
    // The reader has taken bytes out of the pipe that are not in the queue yet.
    std::atomic<bool> m_taking{false};
    bool m_stopCopying = false;
    bool m_copyFailed = false;

    std::thread m_reader;
    std::thread m_copier;
};
