#include "platform/CFileException.h"

#include <cstring>
#include <utility>

CFileException::CFileException(int osError, std::string fileName)
    : m_osError(osError), m_fileName(std::move(fileName)) {}

std::string CFileException::GetErrorMessage() const {
    return m_fileName + ": " + std::strerror(m_osError);
}
