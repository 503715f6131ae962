#pragma once

#include <functional>
#include <memory>

#include "db/OdbcConfigurationLock.h"
#include "platform/WinTypes.h"

inline constexpr const char* kAccessDriverName = "Microsoft Access Driver (*.mdb)";

// Registers the user data source `name` for the Access file at `path` in the user's ODBC
// configuration, replacing the entry of an earlier one of that name; it stays registered after the
// program ends. No other line of the configuration changes. When the file does not exist, or its
// path cannot be stored in the configuration exactly (a line break, white space at either end,
// longer than the configuration keeps), it tells the user why and answers null, having changed
// nothing. When the configuration cannot be written, or does not read back with the path byte for
// byte, it tells the user why and answers null.
//
// The lock on the configuration is taken just before the write, after the checks, and is given to
// the caller on success: held until the session on the data source is open, it keeps another
// Connect from rewriting the entry meanwhile. `afterWrite` runs between the write and the read
// back, under the lock; it lets a test change the configuration as another program could.
std::unique_ptr<OdbcConfigurationLock> RegisterDataSource(
    const CString& name, const CString& path, const std::function<void()>& afterWrite = {});
