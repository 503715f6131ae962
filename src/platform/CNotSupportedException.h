#pragma once

#include "platform/CException.h"

// An operation that the object does not allow in its current state.
class CNotSupportedException : public CException {
  public:
    std::string GetErrorMessage() const override;
};
