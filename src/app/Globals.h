#pragma once

#include "db/CDatabase.h"
#include "platform/AcceleratorTable.h"
#include "platform/WinTypes.h"
#include "results/CGXDynamicRecordset.h"

// The program-wide objects, built before start-up in the order they are defined and destroyed in
// the reverse order when the process ends.
extern CString g_appDirectory;                 // the working directory as last captured
extern CString g_languageFile;                 // <working directory>/language/russian.ini
extern CString g_colorFile;                    // <working directory>/color/color.ini
extern CDatabase g_database;                   // the one database session
extern CGXDynamicRecordset g_resultRecordset;  // the result of the SQL text; no session at first
extern HACCEL g_accelTable;  // the main window's accelerators, loaded when it initialises
