#pragma once

#include "platform/CException.h"

// Memory for a value or buffer could not be allocated.
class CMemoryException : public CException {
  public:
    std::string GetErrorMessage() const override;
};
