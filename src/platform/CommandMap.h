#pragma once

#include <initializer_list>
#include <vector>

#include "platform/WinTypes.h"

// A window's table of commands and control notifications: each (command, notification code) pair
// goes to one member function of the window.
template <class Window>
class CommandMap {
  public:
    struct Entry {
        UINT id;
        UINT notifyCode;
        void (Window::*handler)();
    };

    CommandMap(std::initializer_list<Entry> entries) : m_entries(entries) {}

    // Runs the matching handler and answers whether there was one.
    bool Dispatch(Window& window, UINT id, UINT notifyCode) const {
        for (const Entry& entry : m_entries) {
            if (entry.id == id && entry.notifyCode == notifyCode) {
                (window.*entry.handler)();
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<Entry> m_entries;
};
