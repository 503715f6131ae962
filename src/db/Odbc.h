#pragma once

// The ODBC headers, in place of <sql.h> and <sqlext.h>. They define some of the desktop API's
// type names themselves, BOOL as a macro among them: the program's own names come first (the
// headers' typedefs name the same types), and the macro is dropped after.

#include "platform/WinTypes.h"

#include <sql.h>
#include <sqlext.h>

#undef BOOL
