#pragma once

#include "platform/CException.h"

// An archive could not be read: it ends too early, holds a class that is not registered, holds a
// stored form of a newer version than the reader knows (bad schema), or refers to a part that it
// does not hold (bad index).
class CGXArchiveException : public CException {
  public:
    enum Cause { endOfFile = 1, badClass = 2, badSchema = 3, badIndex = 4 };

    explicit CGXArchiveException(Cause cause);
    Cause GetCause() const { return m_cause; }
    std::string GetErrorMessage() const override;

  private:
    Cause m_cause;
};
