#include "driver/odbc/QueryGuard.h"

#include <string>
#include <utility>

namespace quillmar::driver {

namespace {
// Virtual machine instructions between two checks: often enough to stop within milliseconds,
// rarely enough to cost nothing measurable.
constexpr int kInstructionsPerCheck = 10000;
}  // namespace

QueryGuard::Call::Call(QueryGuard& guard, const void* owner) : m_guard(&guard) {
    m_guard->Begin(owner);
}

QueryGuard::Call::~Call() {
    if (m_guard != nullptr) {
        m_guard->End();
    }
}

bool QueryGuard::Call::FinishCancelled() {
    QueryGuard* guard = std::exchange(m_guard, nullptr);
    return guard != nullptr && guard->End();
}

QueryGuard::QueryGuard(sqlite3* database) : m_database(database) {
    sqlite3_progress_handler(m_database, kInstructionsPerCheck, &QueryGuard::OnProgress, this);
    Start();
}

QueryGuard::~QueryGuard() {
    sqlite3_progress_handler(m_database, 0, nullptr, nullptr);
}

void QueryGuard::Begin(const void* owner) {
    const std::lock_guard lock(m_mutex);
    m_owner = owner;
    m_stop.store(Stop::None);
    m_stoppedStep = false;
    Start();
}

bool QueryGuard::End() {
    const std::lock_guard lock(m_mutex);
    const bool cancelledLate = m_stop.load() == Stop::Cancelled && !m_stoppedStep;
    m_owner = nullptr;
    m_stop.store(Stop::None);
    m_stoppedStep = false;
    return cancelledLate;
}

void QueryGuard::Start() {
    m_deadline = std::chrono::steady_clock::now() + kStepTimeLimit;
}

void QueryGuard::Cancel(const void* owner) {
    const std::lock_guard lock(m_mutex);
    if (owner != nullptr && owner == m_owner) {
        StopWith(Stop::Cancelled);
    }
}

void QueryGuard::StopWith(Stop stop) {
    // The first cause stands.
    Stop none = Stop::None;
    m_stop.compare_exchange_strong(none, stop);
}

int QueryGuard::OnProgress(void* self) {
    auto& guard = *static_cast<QueryGuard*>(self);
    if (guard.m_stop.load() == Stop::None) {
        if (std::chrono::steady_clock::now() > guard.m_deadline) {
            guard.StopWith(Stop::TimeLimit);
        } else if (sqlite3_memory_used() > kMemoryLimit) {
            guard.StopWith(Stop::MemoryLimit);
        } else {
            return 0;
        }
    }
    guard.m_stoppedStep = true;
    return 1;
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
    return CancelledError();
}

DriverError QueryGuard::CancelledError() {
    return DriverError("HY008", "Operation canceled");
}

}  // namespace quillmar::driver
