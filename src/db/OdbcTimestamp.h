#pragma once

#include "db/Odbc.h"

class COleDateTime;

// The ODBC timestamp record of a date-time value, to the second (the fraction is 0).
TIMESTAMP_STRUCT ToTimestamp(const COleDateTime& date);
