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
    if (WritePseudoNull(field.kind, field.value)) {
        return;
    }
    switch (field.kind) {
        case FieldKind::OleDate:
            static_cast<COleDateTime*>(field.value)->SetStatus(COleDateTime::null);
            break;
        case FieldKind::Text:
            static_cast<CString*>(field.value)->clear();
            break;
        case FieldKind::Binary:
            static_cast<CByteArray*>(field.value)->clear();
            break;
        case FieldKind::LongBinary: {
            auto& block = *static_cast<CLongBinary*>(field.value);
            block.m_hData.clear();
            block.m_dwDataLength = 0;
            break;
        }
        // The kinds with a pseudo-null, written above, and those without a buffer.
        case FieldKind::None:
        case FieldKind::Bool:
        case FieldKind::Byte:
        case FieldKind::Int:
        case FieldKind::Long:
        case FieldKind::Single:
        case FieldKind::Double:
        case FieldKind::Date:
        case FieldKind::Timestamp:
            break;
    }
}
