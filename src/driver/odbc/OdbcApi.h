#pragma once

// unixODBC's declarations of the entry points, seen first with default visibility: the module is
// built with hidden visibility, and its definitions of these functions are what it exports.
#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#pragma GCC visibility pop
