#include "driver/odbc/QueryGuard.h"

#include <string>

namespace quillmar::driver {

namespace {
// Virtual machine instructions between two checks: often enough to stop within milliseconds,
// rarely enough to cost nothing measurable.
constexpr int kInstructionsPerCheck = 10000;
}  // namespace

QueryGuard::QueryGuard(sqlite3* database) : m_database(database) {
    sqlite3_progress_handler(m_database, kInstructionsPerCheck, &QueryGuard::OnProgress, this);
    Start();
}

QueryGuard::~QueryGuard() {
    sqlite3_progress_handler(m_database, 0, nullptr, nullptr);
}

void QueryGuard::Start() {
    m_deadline = std::chrono::steady_clock::now() + kStepTimeLimit;
    m_stop.store(Stop::None);
}

void QueryGuard::Cancel() {
    m_stop.store(Stop::Cancelled);
    sqlite3_interrupt(m_database);
}

int QueryGuard::OnProgress(void* self) {
    auto& guard = *static_cast<QueryGuard*>(self);
    if (guard.m_stop.load() != Stop::None) {
        return 1;
    }
    if (std::chrono::steady_clock::now() > guard.m_deadline) {
        guard.m_stop.store(Stop::TimeLimit);
        return 1;
    }
    if (sqlite3_memory_used() > kMemoryLimit) {
        guard.m_stop.store(Stop::MemoryLimit);
        return 1;
    }
    return 0;
}

DriverError QueryGuard::StoppedError() const {
    switch (m_stop.load()) {
        case Stop::TimeLimit:
            return DriverError("HYT00", "The query was stopped: one step of it ran longer than " +
                                            std::to_string(kStepTimeLimit.count()) + " minutes");
        case Stop::MemoryLimit:
            return DriverError("HY001", "The query was stopped: it needed more than " +
                                            std::to_string(kMemoryLimit >> 20) + " MB of memory");
        case Stop::Cancelled:
        case Stop::None:
            break;
    }
    return DriverError("HY008", "Operation canceled");
}

}  // namespace quillmar::driver
