#pragma once

#include "db/Odbc.h"

#include <string>
#include <vector>

#include "db/CDBException.h"

// True for the return codes that report a failure: everything except success, success with
// information, no data, need data and still executing.
bool OdbcFailed(SQLRETURN rc);

// The one way a failed ODBC call becomes an exception: the return code with every diagnostic
// record of the handle, followed by the lines written to standard error since the innermost
// StandardErrorCapture began (the database operation in progress). Each text of `secrets` (the
// passwords of the connect string) is masked wherever it appears.
CDBException OdbcError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                       const std::vector<std::string>& secrets);

// Throws OdbcError(...) when rc reports a failure.
void OdbcCheck(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
               const std::vector<std::string>& secrets);

// Removes every occurrence of the secrets from the text.
std::string MaskSecrets(std::string text, const std::vector<std::string>& secrets);
