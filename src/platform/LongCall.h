#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// Runs the database calls that can take long (running a statement, connecting, listing tables,
// a long run of fetches, writing a record) so that none of them freezes the window: the call runs
// on a worker thread while the program's thread keeps the window alive. Once the call has taken
// kMoment, the wait cursor shows until it ends, and Esc pressed in one of the program's windows
// asks for the call to be cancelled (the caller's `cancel`, SQLCancel, run once on the program's
// thread). Meanwhile the windows take no other input and are not repainted (a repaint could ask
// the database for rows); windows opened during the wait, such as a message box, work as usual.
// A call made while another is waited for, on the worker, or without a QApplication, runs on the
// calling thread.
//
// A driver may not heed the cancel (the SQLite driver waiting for a lock does not): a call that
// may be abandoned is let go once it has gone on kGiveUp after Esc. Run then throws Abandoned; the
// call goes on, on a worker of its own, and what the caller hands to Abandoned::remains is freed
// by that worker once the call ends. Such a call must own what it uses (capture by value): its
// caller has returned by then.
//
// One worker serves every call, one at a time; it hands over without sleeping while calls follow
// each other closely, and a call that ends within a fraction of a millisecond costs little more.
class LongCall {
  public:
    static constexpr std::chrono::milliseconds kMoment{250};
    static constexpr std::chrono::milliseconds kGiveUp{1000};

    // What an abandoned call leaves behind: `Free` runs once the call has ended, on its worker, or
    // at once when it has ended already. Thread-safe.
    class Remains {
      public:
        void Free(std::function<void()> free);
        // Called by the worker when the call has ended.
        void CallEnded();

      private:
        std::mutex m_mutex;
        bool m_ended = false;
        std::function<void()> m_free;
    };

    class Abandoned : public std::exception {
      public:
        explicit Abandoned(std::shared_ptr<Remains> left) : remains(std::move(left)) {}
        const char* what() const noexcept override { return "the call was abandoned"; }
        std::shared_ptr<Remains> remains;
    };

    // Runs `call` and answers what it answered; an exception it throws is thrown here.
    static int Run(std::function<int()> call, const std::function<void()>& cancel,
                   bool mayAbandon = false);
    // Whether a call is being waited for.
    static bool InProgress();
    // Abandoned calls that have not ended yet.
    static int AbandonedRunning();
};
