#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "driver/DriverError.h"

namespace quillmar::driver {

// Watches the statements that run on one SQLite connection: SQLCancel stops the call running for
// a statement handle (from any thread), and a statement stops by itself when one step runs longer
// than a time limit or SQLite's memory passes a limit, so that a runaway query cannot hang or
// exhaust the caller. Every stop goes through SQLite's progress handler, which ends only the step
// it is called in: sqlite3_interrupt would instead leave a flag on the connection that fails the
// next step of any statement still open on it, long after the call it was meant for.
class QueryGuard {
  public:
    static constexpr std::chrono::minutes kStepTimeLimit{10};
    static constexpr std::int64_t kMemoryLimit = std::int64_t{2} << 30;

    // One driver call that runs SQL for a statement handle, from its start to its end: a cancel
    // for that handle stops it meanwhile, and does nothing before or after it.
    class Call {
      public:
        Call(QueryGuard& guard, const void* owner);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        // Ends the call; true when a cancel came during it that no step was stopped for (it came
        // as the call's work was ending), so that the call is still to be reported as cancelled.
        bool FinishCancelled();

      private:
        QueryGuard* m_guard;
    };

    explicit QueryGuard(sqlite3* database);
    ~QueryGuard();
    QueryGuard(const QueryGuard&) = delete;
    QueryGuard& operator=(const QueryGuard&) = delete;

    // Before each step: its time limit starts.
    void Start();
    // Stops the call running for `owner`, if one is; safe from any thread.
    void Cancel(const void* owner);
    // The error for a step that SQLite ended with SQLITE_INTERRUPT.
    DriverError StoppedError() const;
    // The error for a call that SQLCancel stopped.
    static DriverError CancelledError();

  private:
    enum class Stop : int { None, Cancelled, TimeLimit, MemoryLimit };
    static int OnProgress(void* self);
    void Begin(const void* owner);
    bool End();
    void StopWith(Stop stop);

    sqlite3* m_database;
    std::mutex m_mutex;             // between the running call's start and end and Cancel
    const void* m_owner = nullptr;  // the handle whose call runs, under m_mutex
    std::atomic<Stop> m_stop{Stop::None};
    bool m_stoppedStep = false;  // the progress handler ended a step in this call
    std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace quillmar::driver
