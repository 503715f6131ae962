#pragma once

#include "platform/AcceleratorTable.h"
#include "platform/WinTypes.h"

extern HACCEL g_accelTable;  // the main window's accelerators, loaded when it initialises
