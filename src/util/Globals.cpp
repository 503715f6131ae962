#include "util/Globals.h"

CString g_appDirectory;
CString g_languageFile;
CString g_colorFile;
