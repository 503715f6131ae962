#pragma once

#include "db/Odbc.h"

#include "platform/CException.h"
#include "platform/WinTypes.h"

// A database operation failed. Carries the ODBC return code (or one of the codes below for
// failures found by this layer) and the text shown to the user: the driver's diagnostic records,
// each with its SQLSTATE, one to a line, then the lines the driver wrote to standard error during
// the operation.
class CDBException : public CException {
  public:
    // Failures that this layer finds itself.
    static constexpr SQLRETURN kNotOpen = 1000;
    static constexpr SQLRETURN kNoResultSet = 1001;
    static constexpr SQLRETURN kForwardOnly = 1002;
    static constexpr SQLRETURN kNoData = 1003;
    static constexpr SQLRETURN kReadOnly = 1004;
    static constexpr SQLRETURN kFieldMismatch = 1007;
    static constexpr SQLRETURN kBadFetchType = 1008;
    // A write found no record holding the values read, or more than one.
    static constexpr SQLRETURN kRecordChanged = 1010;
    static constexpr SQLRETURN kRecordAmbiguous = 1011;
    // A call the driver did not end after Esc was given up, and its session with it.
    static constexpr SQLRETURN kNoAnswer = 1012;

    CDBException(SQLRETURN retCode, CString errorText, CString stateNativeOrigin = CString());
    ~CDBException() override;

    CString GetErrorMessage() const override;

    SQLRETURN m_nRetCode;
    CString m_strError;
    // "State:<SQLSTATE>,Native:<code>" of the first diagnostic record; empty for this layer's own
    // failures.
    CString m_strStateNativeOrigin;
    // For kNoResultSet: the rows the statement changed, or -1 when the driver does not say.
    SQLLEN m_nRowsChanged = -1;
};
