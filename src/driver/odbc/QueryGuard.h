#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "driver/DriverError.h"

namespace quillmar::driver {

// Watches the statements that run on one SQLite connection: SQLCancel stops the one running (from
// any thread), and a statement stops by itself when one step runs longer than a time limit or
// SQLite's memory passes a limit, so that a runaway query cannot hang or exhaust the caller.
class QueryGuard {
  public:
    static constexpr std::chrono::minutes kStepTimeLimit{10};
    static constexpr std::int64_t kMemoryLimit = std::int64_t{2} << 30;

    explicit QueryGuard(sqlite3* database);
    ~QueryGuard();
    QueryGuard(const QueryGuard&) = delete;
    QueryGuard& operator=(const QueryGuard&) = delete;

    // Before each call that runs SQL: the time limit starts again, an earlier stop is forgotten.
    void Start();
    // Stops the SQL running now; safe from any thread.
    void Cancel();
    // The error for a step that SQLite ended with SQLITE_INTERRUPT.
    DriverError StoppedError() const;

  private:
    enum class Stop : int { None, Cancelled, TimeLimit, MemoryLimit };
    static int OnProgress(void* self);

    sqlite3* m_database;
    std::atomic<Stop> m_stop{Stop::None};
    std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace quillmar::driver
