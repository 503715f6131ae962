#pragma once

#include <chrono>
#include <functional>

// Runs the database calls that can take long (running a statement, connecting, listing tables;
// a fetch is left on the calling thread, where a handover per row would cost more than the row)
// so that none of them freezes the window: the call runs on a worker thread of its own
// while the program's thread keeps the window alive. Once the call has taken kMoment, the wait
// cursor shows until it ends, and Esc pressed in one of the program's windows asks for the call
// to be cancelled (the caller's `cancel`, SQLCancel, run once on the program's thread). Meanwhile
// the windows take no other input and are not repainted (a repaint could ask the database for
// rows); windows opened during the wait, such as a message box, work as usual. A call made while
// another is waited for, or without a QApplication, runs on the calling thread.
//
// One worker serves every call, one at a time; it hands over without sleeping while calls follow
// each other closely, and a call that ends within a fraction of a millisecond costs little more.
class LongCall {
  public:
    static constexpr std::chrono::milliseconds kMoment{250};

    // Runs `call` and answers what it answered; an exception it throws is thrown here.
    static int Run(const std::function<int()>& call, const std::function<void()>& cancel);
    // Whether a call is being waited for.
    static bool InProgress();
};
