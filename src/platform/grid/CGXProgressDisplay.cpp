#include "platform/grid/CGXProgressDisplay.h"

CGXProgressDisplay::~CGXProgressDisplay() = default;
