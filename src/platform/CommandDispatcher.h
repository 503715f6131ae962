#pragma once

#include <functional>

// Runs every command and message handler of the program. An exception that leaves a handler is
// caught here and its error text shown in a message box; the program goes on. No exception ever
// reaches the Qt event loop.
class CommandDispatcher {
  public:
    // Answers true when the handler returned normally.
    static bool Run(const std::function<void()>& handler);
};
