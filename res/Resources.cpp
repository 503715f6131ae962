#include "res/Resources.h"

#include <map>
#include <stdexcept>

#include "platform/WindowStyles.h"
#include "res/resource.h"

namespace {

constexpr DWORD kChild = WS_VISIBLE;

const std::map<int, MenuTemplate>& Menus() {
    static const std::map<int, MenuTemplate> menus = {
        {IDR_MAIN_MENU,
         {IDR_MAIN_MENU,
          {
              {"File",
               {
                   {"Open  \t Ctrl+ O", ID_FILE_OPEN},
                   {"Save \t Ctrl+S", ID_FILE_SAVE},
                   {"", 0},
                   {"Close", ID_FILE_CLOSE},
                   {"Exit  \t Alt+F4", ID_FILE_EXIT},
               }},
              {"DataBase",
               {
                   {"Connect \t Alt+C", ID_DATABASE_CONNECT},
                   {"Disconnect \t Alt+D", ID_DATABASE_DISCONNECT},
               }},
              {"SQL Query",
               {
                   {"Run \t Ctrl + F5", ID_SQL_RUN},
                   {"Test", ID_SQL_TEST},
               }},
              {"Edit",
               {
                   {"Insert Table \t Ctrl+Space", ID_EDIT_INSERT_TABLE},
                   {"Insert Field \t ' . '", ID_EDIT_INSERT_FIELD},
               }},
              {"Help",
               {
                   {"About \t Ctrl+F1", ID_HELP_ABOUT},
               }},
          }}},
    };
    return menus;
}

const std::map<int, DialogTemplate>& Dialogs() {
    static const std::map<int, DialogTemplate> dialogs = {
        {IDD_ABOUTBOX,
         {IDD_ABOUTBOX,
          235,
          55,
          "About Quillmar",
          "MS Sans Serif",
          8,
          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
          0,
          nullptr,
          {
              {ControlKind::Icon, IDC_STATIC, "128", 11, 17, 20, 20, kChild | SS_ICON},
              {ControlKind::Text, IDC_STATIC, "Quillmar, version 1.0", 40, 10, 119, 8,
               kChild | SS_NOPREFIX},
              {ControlKind::Text, IDC_STATIC, "SQL editor for Access databases", 40, 25, 119, 8,
               kChild},
              {ControlKind::PushButton, IDOK, "OK", 178, 7, 50, 14,
               kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
          }}},
        {IDD_NAME_LIST,
         {IDD_NAME_LIST,
          205,
          143,
          "",
          "MS Sans Serif",
          8,
          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME,
          0,
          nullptr,
          {
              {ControlKind::ListBox, IDC_NAME_LIST, "", 5, 5, 195, 133,
               kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
                   LBS_NOINTEGRALHEIGHT},
          }}},
        {IDD_RESULTS_DIALOG,
         {IDD_RESULTS_DIALOG,
          511,
          178,
          "Show SQL",
          "MS Sans Serif",
          8,
          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME |
              DS_SETFONT,
          0,
          nullptr,
          {
              {ControlKind::GridWnd, IDC_RESULTS_GRID, "Custom1", 10, 11, 491, 146,
               kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP},
          }}},
        {IDD_MAIN_DIALOG,
         {IDD_MAIN_DIALOG,
          560,
          333,
          "Quillmar",
          "MS Sans Serif",
          8,
          WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
              DS_MODALFRAME,
          WS_EX_APPWINDOW,
          &Menus().at(IDR_MAIN_MENU),
          {
              {ControlKind::RichEdit, IDC_EDITOR, "", 2, 7, 556, 324,
               kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE |
                   ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN},
          }}},
    };
    return dialogs;
}

const std::map<int, AcceleratorTable>& AcceleratorTables() {
    constexpr BYTE kVirt = FVIRTKEY | FNOINVERT;
    static const std::map<int, AcceleratorTable> tables = {
        {IDR_ACCELERATOR,
         {IDR_ACCELERATOR,
          {
              {FNOINVERT, '.', ID_EDIT_INSERT_FIELD},
              {kVirt | FALT, 'C', ID_DATABASE_CONNECT},
              {kVirt | FALT, 'D', ID_DATABASE_DISCONNECT},
              {kVirt | FCONTROL, 'O', ID_FILE_OPEN},
              {kVirt | FCONTROL, 'S', ID_FILE_SAVE},
              {kVirt, VK_ESCAPE, ID_FILE_EXIT},
              {kVirt | FCONTROL, VK_F1, ID_HELP_ABOUT},
              {kVirt | FCONTROL, VK_F5, ID_SQL_RUN},
              {kVirt | FCONTROL, VK_SPACE, ID_EDIT_INSERT_TABLE},
          }}},
    };
    return tables;
}

const std::map<int, CString>& Strings() {
    static const std::map<int, CString> strings = {
        {IDS_ABOUTBOX, "&About Quillmar..."},
    };
    return strings;
}

}  // namespace

const DialogTemplate& Resources::Dialog(int id) {
    return Dialogs().at(id);
}

const MenuTemplate& Resources::Menu(int id) {
    return Menus().at(id);
}

HACCEL Resources::Accelerators(int id) {
    auto found = AcceleratorTables().find(id);
    return found != AcceleratorTables().end() ? &found->second : nullptr;
}

CString Resources::String(int id) {
    auto found = Strings().find(id);
    return found != Strings().end() ? found->second : CString();
}
