#pragma once

// The program-wide objects, each declared beside the layer that owns it: the paths (util), the
// database session and its result (results), the main window's accelerators (ui).
#include "results/Globals.h"
#include "ui/Globals.h"
#include "util/Globals.h"
