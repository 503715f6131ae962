#pragma once

#include "platform/CException.h"

// An archive could not be read: it ends too early, holds a class that is not registered, or holds
// a stored form of a newer version than the reader knows (bad schema).
class CGXArchiveException : public CException {
  public:
    enum Cause { endOfFile = 1, badClass = 2, badSchema = 3 };

    explicit CGXArchiveException(Cause cause);
    Cause GetCause() const { return m_cause; }
    std::string GetErrorMessage() const override;

  private:
    Cause m_cause;
};
