#include "results/Globals.h"

CDatabase g_database;
CGXDynamicRecordset g_resultRecordset;
