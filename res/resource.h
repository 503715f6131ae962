#pragma once

// Numbers of the program's resources, commands and controls.

// Dialog templates
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDD_NAME_LIST = 132;
inline constexpr int IDD_RESULTS_DIALOG = 133;

// Strings
inline constexpr int IDS_ABOUTBOX = 101;

// Icons, menus, accelerators
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_ACCELERATOR = 130;
inline constexpr int IDR_MAIN_MENU = 131;

// Controls
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_EDITOR = 1000;
inline constexpr int IDC_NAME_LIST = 1008;
inline constexpr int IDC_RESULTS_GRID = 1010;

// Commands
inline constexpr unsigned ID_FILE_OPEN = 32771;
inline constexpr unsigned ID_FILE_CLOSE = 57602;
inline constexpr unsigned ID_FILE_SAVE = 57603;
inline constexpr unsigned ID_FILE_EXIT = 32773;
inline constexpr unsigned ID_DATABASE_CONNECT = 32774;
inline constexpr unsigned ID_DATABASE_DISCONNECT = 32775;
inline constexpr unsigned ID_SQL_RUN = 32776;
inline constexpr unsigned ID_SQL_TEST = 32777;
inline constexpr unsigned ID_EDIT_INSERT_TABLE = 32779;
inline constexpr unsigned ID_EDIT_INSERT_FIELD = 32780;
inline constexpr unsigned ID_HELP_ABOUT = 32781;
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
