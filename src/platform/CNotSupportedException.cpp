#include "platform/CNotSupportedException.h"

std::string CNotSupportedException::GetErrorMessage() const {
    return "An unsupported operation was attempted.";
}
