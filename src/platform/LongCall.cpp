#include "platform/LongCall.h"

#include <malloc.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long either side spins before it sleeps: fetches follow each other closer than this.
constexpr std::chrono::microseconds kSpin{200};
constexpr int kWaitSliceMilliseconds = 10;

std::atomic<int> s_abandonedRunning{0};
thread_local bool t_onWorker = false;

// What one worker thread shares with the program's thread. A job is handed over in `job` with
// `busy` set; the worker answers by clearing `busy`, or, once `remains` is set (the call was
// abandoned), by handing the call's end to it and ending itself.
struct Shift {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::atomic<bool> busy{false};
    std::function<int()> job;
    int result = 0;
    std::exception_ptr error;
    std::shared_ptr<LongCall::Remains> remains;
};

void WorkerLoop(const std::shared_ptr<Shift>& shift) {
    t_onWorker = true;
    for (;;) {
        const Clock::time_point spinUntil = Clock::now() + kSpin;
        while (!shift->busy.load(std::memory_order_acquire) && Clock::now() < spinUntil) {
        }
        if (!shift->busy.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(shift->mutex);
            shift->wake.wait(lock, [&] { return shift->stop || shift->busy.load(); });
            if (shift->stop) {
                return;
            }
        }
        try {
            shift->result = shift->job();
        } catch (...) {
            shift->error = std::current_exception();
        }
        std::shared_ptr<LongCall::Remains> remains;
        {
            std::lock_guard<std::mutex> lock(shift->mutex);
            remains = shift->remains;
            if (!remains) {
                shift->busy.store(false, std::memory_order_release);
                continue;
            }
        }
        shift->job = nullptr;
        shift->error = nullptr;
        remains->CallEnded();
        --s_abandonedRunning;
        return;
    }
}

// The worker thread of the calls; a new one is started after a call is abandoned.
class Worker {
  public:
    static Worker& Instance() {
        static Worker worker;
        return worker;
    }

    // Starts the job; false when the worker thread cannot be made.
    bool Start(std::function<int()> call) {
        if (!m_thread.joinable() && !Launch()) {
            return false;
        }
        m_shift->result = 0;
        m_shift->error = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_shift->mutex);
            m_shift->job = std::move(call);
            m_shift->busy.store(true, std::memory_order_release);
        }
        m_shift->wake.notify_one();
        return true;
    }
    bool Done() const { return !m_shift || !m_shift->busy.load(std::memory_order_acquire); }
    // The job's result, once done.
    int Result() {
        m_shift->job = nullptr;
        if (m_shift->error) {
            std::rethrow_exception(std::exchange(m_shift->error, nullptr));
        }
        return m_shift->result;
    }
    // Leaves the running job to its thread; null when it has ended meanwhile.
    std::shared_ptr<LongCall::Remains> Abandon() {
        auto remains = std::make_shared<LongCall::Remains>();
        {
            std::lock_guard<std::mutex> lock(m_shift->mutex);
            if (!m_shift->busy.load()) {
                return nullptr;
            }
            m_shift->remains = remains;
            ++s_abandonedRunning;
        }
        m_thread.detach();
        m_shift.reset();
        return remains;
    }

  private:
    Worker() = default;
    ~Worker() {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_shift->mutex);
                m_shift->stop = true;
            }
            m_shift->wake.notify_one();
            m_thread.join();
        }
    }

    bool Launch() {
        // The worker allocates from the program's main heap rather than from an arena of its own: a
        // driver building a large result (the SQLite driver's table of a whole result) grows the
        // main heap in large steps, where a thread's arena grows a page at a time, one mprotect a
        // page, and is unmapped again when the result is freed.
        mallopt(M_ARENA_MAX, 1);
        auto shift = std::make_shared<Shift>();
        try {
            m_thread = std::thread(WorkerLoop, shift);
        } catch (const std::system_error&) {
            return false;
        }
        m_shift = std::move(shift);
        return true;
    }

    std::thread m_thread;
    std::shared_ptr<Shift> m_shift;
};

bool s_inProgress = false;

// While a call is waited for: takes the input of the windows that were there before it began,
// turning Esc into a cancel request, and holds back their repainting until it ends.
class WaitFilter : public QObject {
  public:
    WaitFilter() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            m_windows.emplace_back(window);
        }
        qApp->installEventFilter(this);
    }
    ~WaitFilter() override {
        qApp->removeEventFilter(this);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (IsEarlier(window) && window->isVisible()) {
                window->update();
                for (QWidget* child : window->findChildren<QWidget*>()) {
                    child->update();
                }
            }
        }
    }
    bool CancelRequested() const { return m_cancelRequested; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsOfAnEarlierWindow(watched)) {
            return false;
        }
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                    m_cancelRequested = true;
                }
                return true;
            case QEvent::Close:
                event->ignore();
                return true;
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Paint:
            case QEvent::UpdateRequest:
            case QEvent::UpdateLater:
            case QEvent::Expose:
                return true;
            default:
                return false;
        }
    }

  private:
    bool IsOfAnEarlierWindow(QObject* watched) const {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            return IsEarlier(widget->window());
        }
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            for (const QPointer<QWidget>& earlier : m_windows) {
                if (earlier && earlier->windowHandle() == window) {
                    return true;
                }
            }
        }
        return false;
    }
    bool IsEarlier(const QWidget* window) const {
        for (const QPointer<QWidget>& earlier : m_windows) {
            if (earlier == window) {
                return true;
            }
        }
        return false;
    }

    std::vector<QPointer<QWidget>> m_windows;
    bool m_cancelRequested = false;
};

}  // namespace

void LongCall::Remains::Free(std::function<void()> free) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ended) {
            m_free = std::move(free);
            return;
        }
    }
    free();
}

void LongCall::Remains::CallEnded() {
    std::function<void()> free;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        free = std::move(m_free);
    }
    if (free) {
        free();
    }
}

bool LongCall::InProgress() {
    return s_inProgress;
}

int LongCall::AbandonedRunning() {
    return s_abandonedRunning.load();
}

int LongCall::Run(std::function<int()> call, const std::function<void()>& cancel, bool mayAbandon) {
    if (t_onWorker) {
        return call();
    }
    Worker& worker = Worker::Instance();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || s_inProgress) {
        // The worker may still be on the earlier call: never two calls at once.
        while (s_inProgress && !worker.Done()) {
            std::this_thread::yield();
        }
        return call();
    }
    if (!worker.Start(call)) {
        return call();
    }
    const Clock::time_point start = Clock::now();
    while (!worker.Done() && Clock::now() - start < kSpin) {
    }
    if (worker.Done()) {
        return worker.Result();
    }

    s_inProgress = true;
    struct EndOfWait {
        ~EndOfWait() { s_inProgress = false; }
    } endOfWait;
    std::unique_ptr<WaitFilter> filter;
    bool cursorShown = false;
    std::optional<Clock::time_point> cancelledAt;
    std::shared_ptr<Remains> remains;
    while (!worker.Done()) {
        if (!cursorShown && Clock::now() - start >= kMoment) {
            filter = std::make_unique<WaitFilter>();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            cursorShown = true;
        }
        if (filter) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitSliceMilliseconds);
            if (filter->CancelRequested() && !cancelledAt) {
                cancelledAt = Clock::now();
                cancel();
            }
        }
        if (mayAbandon && cancelledAt && Clock::now() - *cancelledAt >= kGiveUp) {
            remains = worker.Abandon();
            if (remains) {
                break;
            }
        }
        if (!worker.Done()) {
            std::this_thread::sleep_for(filter ? std::chrono::microseconds(1000)
                                               : std::chrono::microseconds(50));
        }
    }
    if (cursorShown) {
        QApplication::restoreOverrideCursor();
    }
    filter.reset();
    if (remains) {
        throw Abandoned(std::move(remains));
    }
    return worker.Result();
}
