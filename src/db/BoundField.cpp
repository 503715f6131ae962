#include "db/BoundField.h"

#include "db/Odbc.h"

#include "db/CByteArray.h"
#include "db/CLongBinary.h"
#include "db/PseudoNull.h"
#include "platform/COleDateTime.h"

void SetNullValue(BoundField& field) {
    field.isNull = true;
    field.wasCut = false;
    field.heldAsText = false;
    field.text.clear();
    switch (field.kind) {
        case kFieldBool:
            *static_cast<BOOL*>(field.value) = kPseudoNullBool;
            break;
        case kFieldByte:
            *static_cast<BYTE*>(field.value) = kPseudoNullByte;
            break;
        case kFieldInt:
            *static_cast<int*>(field.value) = kPseudoNullInt;
            break;
        case kFieldLong:
            *static_cast<LONG*>(field.value) = kPseudoNullLong;
            break;
        case kFieldSingle:
            *static_cast<float*>(field.value) = kPseudoNullSingle;
            break;
        case kFieldDouble:
            *static_cast<double*>(field.value) = kPseudoNullDouble;
            break;
        case kFieldTimestamp: {
            auto& stamp = *static_cast<TIMESTAMP_STRUCT*>(field.value);
            stamp.year = kPseudoNullTimestampPart;
            stamp.month = kPseudoNullTimestampPart;
            stamp.day = kPseudoNullTimestampPart;
            stamp.hour = kPseudoNullTimestampPart;
            stamp.minute = kPseudoNullTimestampPart;
            stamp.second = kPseudoNullTimestampPart;
            stamp.fraction = kPseudoNullTimestampPart;
            break;
        }
        case kFieldOleDate:
            static_cast<COleDateTime*>(field.value)->SetStatus(COleDateTime::null);
            break;
        case kFieldText:
            static_cast<CString*>(field.value)->clear();
            break;
        case kFieldBinary:
            static_cast<CByteArray*>(field.value)->clear();
            break;
        case kFieldLongBinary: {
            auto& block = *static_cast<CLongBinary*>(field.value);
            block.m_hData.clear();
            block.m_dwDataLength = 0;
            break;
        }
        default:
            break;
    }
}
