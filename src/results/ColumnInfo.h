#pragma once

#include "db/FieldKind.h"
#include "platform/WinTypes.h"

// What the ODBC grid knows of one bound field of its recordset.
struct ColumnInfo {
    // Counted from 1; 0 while unknown.
    LONG fieldNumber = 0;
    // Without brackets.
    CString columnName;
    // The field's bound value buffer in the recordset; null when none is known.
    void* valueAddress = nullptr;
    // Decides the column's base style, width and text conversion; 0 when unknown.
    FieldKind fieldKind = FieldKind::None;
};
