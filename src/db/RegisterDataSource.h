#pragma once

#include "platform/WinTypes.h"

inline constexpr const char* kAccessDriverName = "Microsoft Access Driver (*.mdb)";

// Registers the user data source `name` for the Access file at `path` with the ODBC installer,
// replacing the attributes of an earlier one of that name; it stays registered after the program
// ends. When the file does not exist, or its name cannot be stored in the ODBC configuration, it
// tells the user and answers false, having changed nothing. When the user's ODBC configuration
// cannot be written, it tells the user why and answers false (the entry may be left half written).
bool RegisterDataSource(const CString& name, const CString& path);
