#include "db/PseudoNull.h"

#include "db/FieldKind.h"

bool WritePseudoNull(FieldKind kind, void* value) {
    switch (kind) {
        case FieldKind::Bool:
            *static_cast<BOOL*>(value) = kPseudoNullBool;
            return true;
        case FieldKind::Byte:
            *static_cast<BYTE*>(value) = kPseudoNullByte;
            return true;
        case FieldKind::Int:
            *static_cast<int*>(value) = kPseudoNullInt;
            return true;
        case FieldKind::Long:
            *static_cast<LONG*>(value) = kPseudoNullLong;
            return true;
        case FieldKind::Single:
            *static_cast<float*>(value) = kPseudoNullSingle;
            return true;
        case FieldKind::Double:
            *static_cast<double*>(value) = kPseudoNullDouble;
            return true;
        case FieldKind::Timestamp: {
            auto& stamp = *static_cast<TIMESTAMP_STRUCT*>(value);
            stamp.year = stamp.month = stamp.day = kPseudoNullTimestampPart;
            stamp.hour = stamp.minute = stamp.second = kPseudoNullTimestampPart;
            stamp.fraction = kPseudoNullTimestampPart;
            return true;
        }
        case FieldKind::None:
        case FieldKind::Date:
        case FieldKind::Binary:
        case FieldKind::Text:
        case FieldKind::LongBinary:
        case FieldKind::OleDate:
            return false;
    }
    return false;
}
