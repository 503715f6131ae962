#pragma once

#include <vector>

#include "platform/WinTypes.h"

// A growable array of bytes: the value buffer of a binary field.
using CByteArray = std::vector<BYTE>;
