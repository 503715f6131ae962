#include "app/Globals.h"

CString g_appDirectory;
CString g_languageFile;
CString g_colorFile;
HACCEL g_accelTable = nullptr;
