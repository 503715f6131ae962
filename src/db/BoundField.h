#pragma once

#include <cstddef>

#include "db/FieldKind.h"
#include "platform/WinTypes.h"

// One entry of a recordset's bound field table: the field bound to result column `number`.
struct BoundField {
    void* value = nullptr;  // the value buffer, of the type the kind names
    int number = 0;         // counted from 1
    FieldKind kind = FieldKind::None;
    CString name;
    std::size_t maxLength = 0;  // characters of text, bytes of binary; 0 when the kind has none
    // Bytes of the buffer that the first read of a text or binary value is handed (a text's
    // terminator included); longer values are read on in further pieces.
    std::size_t firstPiece = 0;
    bool isNull = false;
    bool isDirty = false;
    bool wasCut = false;  // the value read was longer than maxLength and was cut
    // The value read does not fit the field's buffer (4294967297 for a 32-bit integer, 300 for a
    // byte, a text in a number column): `text` holds it as the driver gave it as text.
    bool heldAsText = false;
    CString text;
    // The driver sent the double field's values as 4-byte singles (the MDB Tools driver describes
    // a single column as SQL_FLOAT).
    bool arrivesAsSingle = false;
    // The column holds times of day (SQL_TIME): the driver fills the date parts with today's
    // date, which is no part of the value.
    bool timeOnly = false;
};

// Puts the NULL state into a field: the flag, and the pseudo-null value (or an empty value) in
// its buffer.
void SetNullValue(BoundField& field);
