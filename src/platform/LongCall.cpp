#include "platform/LongCall.h"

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
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long either side spins before it sleeps: fetches follow each other closer than this.
constexpr std::chrono::microseconds kSpin{200};
constexpr int kWaitSliceMilliseconds = 10;

// The one worker thread. A job is handed over through `m_job`; the worker answers by clearing it.
class Worker {
  public:
    static Worker& Instance() {
        static Worker worker;
        return worker;
    }

    // Starts the job; false when the worker thread cannot be made.
    bool Start(const std::function<int()>* call) {
        if (!m_started && !Launch()) {
            return false;
        }
        m_result = 0;
        m_error = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job.store(call, std::memory_order_release);
        }
        m_wake.notify_one();
        return true;
    }
    bool Done() const { return m_job.load(std::memory_order_acquire) == nullptr; }
    // The job's result, once done.
    int Result() {
        if (m_error) {
            std::rethrow_exception(std::exchange(m_error, nullptr));
        }
        return m_result;
    }

  private:
    Worker() = default;
    ~Worker() {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_one();
            m_thread.join();
        }
    }

    bool Launch() {
        try {
            m_thread = std::thread(&Worker::Loop, this);
        } catch (const std::system_error&) {
            return false;
        }
        m_started = true;
        return true;
    }

    void Loop() {
        for (;;) {
            const std::function<int()>* call = nullptr;
            const Clock::time_point spinUntil = Clock::now() + kSpin;
            while ((call = m_job.load(std::memory_order_acquire)) == nullptr &&
                   Clock::now() < spinUntil) {
            }
            if (call == nullptr) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_job.load() != nullptr; });
                if (m_stop) {
                    return;
                }
                call = m_job.load();
            }
            try {
                m_result = (*call)();
            } catch (...) {
                m_error = std::current_exception();
            }
            m_job.store(nullptr, std::memory_order_release);
        }
    }

    std::thread m_thread;
    bool m_started = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<const std::function<int()>*> m_job{nullptr};
    int m_result = 0;
    std::exception_ptr m_error;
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

bool LongCall::InProgress() {
    return s_inProgress;
}

int LongCall::Run(const std::function<int()>& call, const std::function<void()>& cancel) {
    Worker& worker = Worker::Instance();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || s_inProgress) {
        // The worker may still be on the earlier call: never two calls at once.
        while (s_inProgress && !worker.Done()) {
            std::this_thread::yield();
        }
        return call();
    }
    if (!worker.Start(&call)) {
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
    bool cancelled = false;
    while (!worker.Done()) {
        if (!cursorShown && Clock::now() - start >= kMoment) {
            filter = std::make_unique<WaitFilter>();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            cursorShown = true;
        }
        if (filter) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitSliceMilliseconds);
            if (filter->CancelRequested() && !cancelled) {
                cancelled = true;
                cancel();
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
    return worker.Result();
}
