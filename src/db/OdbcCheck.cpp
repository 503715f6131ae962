#include "db/OdbcCheck.h"

#include "db/Odbc.h"

#include "platform/StandardErrorCapture.h"

namespace {

void AppendRecords(SQLSMALLINT handleType, SQLHANDLE handle, std::string& text,
                   std::string& firstState) {
    if (handle == SQL_NULL_HANDLE) {
        return;
    }
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                           sizeof message, &length);
        if (!SQL_SUCCEEDED(rc)) {
            return;
        }
        const std::string stateText(reinterpret_cast<const char*>(state));
        if (record == 1 && firstState.empty()) {
            firstState = "State:" + stateText + ",Native:" + std::to_string(native);
        }
        if (!text.empty()) {
            text += '\n';
        }
        // The MDB Tools driver leaves the SQLSTATE empty.
        if (!stateText.empty()) {
            text += "[" + stateText + "] ";
        }
        // The MDB Tools driver ends its message with a line break.
        std::string messageText(reinterpret_cast<const char*>(message));
        messageText.erase(messageText.find_last_not_of("\r\n ") + 1);
        text += messageText;
    }
}

}  // namespace

bool OdbcFailed(SQLRETURN rc) {
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA &&
           rc != SQL_NEED_DATA && rc != SQL_STILL_EXECUTING;
}

std::string MaskSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty()) {
            continue;
        }
        for (size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + 3)) {
            text.replace(at, secret.size(), "***");
        }
    }
    return text;
}

CDBException OdbcError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                       const std::vector<std::string>& secrets) {
    std::string text;
    std::string state;
    AppendRecords(handleType, handle, text, state);
    if (text.empty()) {
        text = rc == SQL_INVALID_HANDLE
                   ? "ODBC call failed: invalid handle."
                   : "ODBC call failed (return code " + std::to_string(rc) + ").";
    }
    // The MDB Tools driver answers every failure with "Couldn't parse SQL" and writes the reason
    // ("Column Nope not found") to standard error.
    for (const std::string& line : StandardErrorCapture::InnermostLines()) {
        text += '\n';
        text += line;
    }
    return CDBException(rc, MaskSecrets(text, secrets), state);
}

void OdbcCheck(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
               const std::vector<std::string>& secrets) {
    if (OdbcFailed(rc)) {
        throw OdbcError(rc, handleType, handle, secrets);
    }
}
