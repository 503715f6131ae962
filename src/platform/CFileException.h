#pragma once

#include <string>

#include "platform/CException.h"

// A file could not be opened, read or written. Carries the system's error number and the file.
class CFileException : public CException {
  public:
    CFileException(int osError, std::string fileName);
    std::string GetErrorMessage() const override;
    int OsError() const { return m_osError; }

  private:
    int m_osError;
    std::string m_fileName;
};
