#pragma once

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/OutputCopy.h"
#include "platform/RecentLines.h"

// Puts a pipe in the place of the process's standard error (descriptor 2) for its lifetime, so
// that StandardErrorCapture can tell what a database driver wrote there during a call: drivers
// such as MDB Tools give their reasons only that way. Standard output (descriptor 1) gets a pipe
// of its own, because a driver also writes there (MDB Tools writes page dumps of a damaged file):
// whatever reads the process's output, or fails to, a driver's write never waits and never ends
// the process. Everything written is still copied on to where each stream went before (a
// terminal, a file, or nothing when it was closed), through an OutputCopy each, which drops what
// that place does not take (an unread pipe, a stopped terminal) rather than wait for it.
//
// A thread of its own empties both pipes as soon as something arrives, keeping the last lines of
// standard error and queueing the copies. Whatever a writer does, memory stays bounded (the last
// lines and the copies' queues) and so does each copy: at most OutputCopy::kBudget bytes from one
// capture's start to the next, so that a driver that writes without end cannot fill the disk the
// streams go to. Dropped output is marked by one line in the copy.
//
// A process that ends without unwinding must not lose its last words, which are then still in
// the pipe or the queue: on abort (SIGABRT), on exit() and after a sanitizer's report the tee
// first waits a little (kLastWordsMilliseconds at most) for them to reach the original streams.
//
// One tee at a time: a second one made while the first is installed does nothing. When the pipes
// or the threads cannot be made, the streams stay as they were and nothing is captured.
class StandardErrorTee {
  public:
    static constexpr std::size_t kLineCount = 5;
    static constexpr std::size_t kLineLength = 300;
    static constexpr std::size_t kCopyBudget = OutputCopy::kBudget;
    static constexpr std::size_t kCopyQueueLimit = OutputCopy::kQueueLimit;
    static constexpr int kLastWordsMilliseconds = 500;
    static constexpr const char* kDroppedNote =
        "quillmar: standard error output dropped here: too much of it at once";
    static constexpr const char* kDroppedOutputNote =
        "quillmar: standard output dropped here: too much of it at once";

    StandardErrorTee();
    ~StandardErrorTee();
    StandardErrorTee(const StandardErrorTee&) = delete;
    StandardErrorTee& operator=(const StandardErrorTee&) = delete;

    // The tee in place, or null.
    static StandardErrorTee* Installed();
    bool IsActive() const { return m_active; }

    // Marks a point of the stream: takes in everything written before it (so that it is not
    // counted as written after), ends an unfinished line and renews the copies' budgets. Answers
    // the number of the first line that will follow.
    std::uint64_t Mark();
    // The last lines written to standard error since the mark (everything written so far taken
    // in), at most kLineCount, each cut to kLineLength bytes.
    std::vector<std::string> LinesSince(std::uint64_t mark);
    // The bytes held in memory: kept lines and copies not yet written.
    std::size_t HeldBytes();

  private:
    // One of the two streams: the descriptor it replaces, its pipe and its copy.
    struct Stream {
        explicit Stream(int replaced) : fd(replaced) {}
        int fd;
        bool originalWasOpen = false;
        int originalFd = -1;  // where the stream went before, or -1 when it was closed
        int readFd = -1;
        int writeFd = -1;
        std::unique_ptr<OutputCopy> copy;
    };

    static void StopAtExit();
    static void DrainOnAbort(int signal);
    static void DrainBeforeDeath();

    void Start();
    void Stop();
    // Puts the original streams back and waits, at most a moment, until what was written before
    // has been copied there. Only async-signal-safe calls.
    void DrainNow();
    void ReadLoop();
    // Reads what the pipes hold, without waiting: one piece, or until they are empty. False once
    // every writer of standard error is gone. The caller holds m_streamMutex.
    bool TakeInLocked(bool untilEmpty);
    bool TakeInLocked(Stream& stream, bool untilEmpty);

    bool m_active = false;
    Stream m_error{STDERR_FILENO};
    Stream m_output{STDOUT_FILENO};
    int m_wakeReadFd = -1;
    int m_wakeWriteFd = -1;

    // The pipes' read ends and the lines.
    std::mutex m_streamMutex;
    RecentLines m_lines{kLineCount, kLineLength};
    // The reader has taken bytes out of a pipe that are not in a queue yet.
    std::atomic<bool> m_taking{false};

    std::thread m_reader;
};
