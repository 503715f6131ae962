#include "platform/CException.h"

CException::~CException() = default;

const char* CException::what() const noexcept {
    try {
        m_whatText = GetErrorMessage();
    } catch (...) {
        return "error";
    }
    return m_whatText.c_str();
}
