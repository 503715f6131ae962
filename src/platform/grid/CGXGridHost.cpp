#include "platform/grid/CGXGridHost.h"

CGXGridHost::~CGXGridHost() = default;
