#include "platform/grid/CGXArchiveException.h"

CGXArchiveException::CGXArchiveException(Cause cause) : m_cause(cause) {}

std::string CGXArchiveException::GetErrorMessage() const {
    switch (m_cause) {
        case endOfFile:
            return "An attempt was made to read past the end of the stored data.";
        case badClass:
            return "The stored data holds an object of an unknown class.";
        case badSchema:
            return "The stored data was written by a newer version of the program.";
        case badIndex:
            return "The stored data refers to a part that it does not hold.";
    }
    return "The stored data cannot be read.";
}
