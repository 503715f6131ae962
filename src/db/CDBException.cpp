#include "db/CDBException.h"

#include <utility>

CDBException::CDBException(SQLRETURN retCode, CString errorText, CString stateNativeOrigin)
    : m_nRetCode(retCode),
      m_strError(std::move(errorText)),
      m_strStateNativeOrigin(std::move(stateNativeOrigin)) {}

CDBException::~CDBException() = default;

CString CDBException::GetErrorMessage() const {
    return m_strError;
}
