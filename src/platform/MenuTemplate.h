#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

// A menu bar: popups of items. An item with command 0 and empty text is a separator. A tab in the
// text separates the item's label from its shortcut column.
struct MenuItemTemplate {
    std::string text;
    UINT command;
};

struct MenuPopupTemplate {
    std::string title;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    int id;
    std::vector<MenuPopupTemplate> popups;
};
