#include "platform/grid/CGXObject.h"

CGXObject::~CGXObject() = default;
