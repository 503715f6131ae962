#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

struct MenuTemplate;

// The kinds of control a dialog template can hold.
// GridWnd is the grid kit's control (window class "GXWND"): it needs the kit's set-up.
enum class ControlKind { RichEdit, ListBox, Text, Icon, PushButton, GridWnd };

// One control of a dialog template; position and size are in dialog units.
struct ControlTemplate {
    ControlKind kind;
    int id;
    std::string text;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
};

// A dialog layout: client size in dialog units, caption, font, menu bar (or none) and controls.
struct DialogTemplate {
    int id;
    int cx;
    int cy;
    std::string caption;
    std::string fontFace;
    int fontPoints;
    DWORD style;
    DWORD exStyle;
    const MenuTemplate* menu;
    std::vector<ControlTemplate> controls;
};
