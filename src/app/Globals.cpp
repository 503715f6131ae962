#include "app/Globals.h"

CString g_appDirectory;
CString g_languageFile;
CString g_colorFile;
CDatabase g_database;
CGXDynamicRecordset g_resultRecordset;
HACCEL g_accelTable = nullptr;
