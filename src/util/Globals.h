#pragma once

#include "platform/WinTypes.h"

// The program-wide paths, built before start-up in the order they are defined and destroyed in the
// reverse order when the process ends.
extern CString g_appDirectory;  // the working directory as last captured
extern CString g_languageFile;  // <working directory>/language/russian.ini
extern CString g_colorFile;     // <working directory>/color/color.ini
