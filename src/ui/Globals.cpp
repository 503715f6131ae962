#include "ui/Globals.h"

HACCEL g_accelTable = nullptr;
