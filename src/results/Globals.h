#pragma once

#include "db/CDatabase.h"
#include "results/CGXDynamicRecordset.h"

// The program-wide session, built before start-up in the order they are defined and destroyed in
// the reverse order when the process ends: the result goes before the session it reads.
extern CDatabase g_database;                   // the one database session
extern CGXDynamicRecordset g_resultRecordset;  // the result of the SQL text; no session at first
