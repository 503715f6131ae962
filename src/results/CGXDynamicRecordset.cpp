#include "results/CGXDynamicRecordset.h"

#include "db/Odbc.h"

#include <algorithm>
#include <cstring>

#include "db/CFieldExchange.h"
#include "db/RecordFieldExchange.h"

CGXDynamicRecordset::CGXDynamicRecordset(CDatabase* database) : CRecordset(database) {}

CGXDynamicRecordset::~CGXDynamicRecordset() {
    Close();
}

void CGXDynamicRecordset::SetSqlText(const char* text) {
    m_strSql = text != nullptr ? text : "";
}

void CGXDynamicRecordset::Close() {
    CRecordset::Close();
    ClearBoundFields();
    m_pColumns.reset();
    m_nColumns = 0;
    m_nFields = 0;
}

CString CGXDynamicRecordset::GetDefaultConnect() {
    return CRecordset::GetDefaultConnect();
}

CString CGXDynamicRecordset::GetDefaultSQL() {
    return m_strSql;
}

void CGXDynamicRecordset::ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt) {
    CRecordset::ThrowDBException(rc, hstmt != SQL_NULL_HSTMT ? hstmt : GetHstmt());
}

namespace {

// The most characters a text column's values keep. Character columns keep their column size;
// the MDB Tools driver reports a memo column's size as 0, and such a column, like every long text
// column, takes the full length. Other types come as text in a form that can be longer than the
// column size, which some drivers give in bytes of storage (8 for a currency of up to 21
// characters): they keep their display size, or the column size where that is larger. A GUID
// comes as its 36 characters. (The MDB Tools driver describes a GUID of 36 characters as a long
// text of size 16.)
SQLULEN TextLength(const DynamicColumn& column, SQLLEN displaySize) {
    constexpr SQLULEN kMax = CGXDynamicRecordset::kMaxTextLength;
    switch (column.sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return column.precision == 0 ? kMax : std::min(column.precision, kMax);
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return std::min(std::max(column.precision, static_cast<SQLULEN>(displaySize)), kMax);
        case SQL_GUID:
            // "8E39276A-BCA8-4AC4-891E-49911D8438DD"
            return 36;
        case SQL_BIGINT:
            // "-9223372036854775808"
            return std::max<SQLULEN>({column.precision, static_cast<SQLULEN>(displaySize), 20});
        default:
            return kMax;
    }
}

}  // namespace

void CGXDynamicRecordset::AllocateBuffer(DynamicColumn& column) {
    switch (column.sqlType) {
        case SQL_BIT:
            column.kind = kFieldBool;
            column.value = &column.storage.emplace<int>();
            break;
        case SQL_TINYINT:
            column.kind = kFieldByte;
            column.value = &column.storage.emplace<BYTE>();
            break;
        case SQL_SMALLINT:
            column.kind = kFieldInt;
            column.value = &column.storage.emplace<int>();
            break;
        case SQL_INTEGER:
            column.kind = kFieldLong;
            column.value = &column.storage.emplace<int>();
            break;
        case SQL_REAL:
            column.kind = kFieldSingle;
            column.value = &column.storage.emplace<float>();
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            column.kind = kFieldDouble;
            column.value = &column.storage.emplace<double>();
            break;
        // Drivers speaking ODBC 3 (the MDB Tools driver among them) describe dates and times
        // with the ODBC 3 codes.
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            column.kind = kFieldTimestamp;
            column.value = &column.storage.emplace<TIMESTAMP_STRUCT>();
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
            column.kind = kFieldBinary;
            column.value = &column.storage.emplace<CByteArray>();
            break;
        case SQL_LONGVARBINARY:
            column.kind = kFieldLongBinary;
            column.value = &column.storage.emplace<CLongBinary>();
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            column.precision += 2;
            column.kind = kFieldText;
            column.value = &column.storage.emplace<CString>();
            break;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_BIGINT:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
        case SQL_GUID:
            column.kind = kFieldText;
            column.value = &column.storage.emplace<CString>();
            break;
        default:
            column.kind = kFieldNone;
            column.value = nullptr;
            break;
    }
}

SQLLEN CGXDynamicRecordset::DisplaySize(SQLUSMALLINT number) {
    // The MDB Tools driver writes to the text argument whatever the attribute: give it one.
    SQLCHAR unused[64] = {};
    SQLSMALLINT unusedLength = 0;
    SQLLEN size = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(GetHstmt(), number, SQL_DESC_DISPLAY_SIZE, unused,
                                       sizeof unused, &unusedLength, &size))) {
        return 0;
    }
    return std::max<SQLLEN>(size, 0);
}

void CGXDynamicRecordset::PreBindFields() {
    SQLSMALLINT count = 0;
    SQLNumResultCols(GetHstmt(), &count);
    if (count > 0) {
        m_pColumns = std::make_unique<DynamicColumn[]>(static_cast<std::size_t>(count));
        m_nColumns = count;
        for (SQLSMALLINT i = 0; i < count; ++i) {
            DynamicColumn& column = m_pColumns[static_cast<std::size_t>(i)];
            SQLCHAR name[255] = {};
            SQLSMALLINT nameLength = 0;
            const SQLRETURN rc = SQLDescribeCol(GetHstmt(), static_cast<SQLUSMALLINT>(i + 1), name,
                                                sizeof name, &nameLength, &column.sqlType,
                                                &column.precision, &column.scale, &column.nullable);
            if (!Check(rc)) {
                ThrowDBException(rc);
            }
            // Appended piece by piece: GCC 12 at -O3 misreads a concatenation of a literal and a
            // string as an overlapping copy (-Wrestrict).
            column.name.reserve(std::strlen(reinterpret_cast<const char*>(name)) + 2);
            column.name.push_back('[');
            column.name.append(reinterpret_cast<const char*>(name));
            column.name.push_back(']');
            AllocateBuffer(column);
            if (column.kind == kFieldText) {
                column.textLength =
                    TextLength(column, DisplaySize(static_cast<SQLUSMALLINT>(i + 1)));
            }
        }
        m_nFields = count;
    }
    AllocStatusArrays();
}

std::size_t CGXDynamicRecordset::ExpectedTextLength(const BoundField& field) {
    const std::size_t index = static_cast<std::size_t>(field.number - 1);
    if (field.kind == kFieldText && index < static_cast<std::size_t>(m_nColumns) &&
        m_pColumns[index].kind == kFieldText) {
        return m_pColumns[index].textLength;
    }
    return CRecordset::ExpectedTextLength(field);
}

void CGXDynamicRecordset::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    for (int i = 0; i < m_nFields && i < m_nColumns; ++i) {
        DynamicColumn& column = m_pColumns[static_cast<std::size_t>(i)];
        const char* name = column.name.c_str();
        switch (column.kind) {
            case kFieldBool:
                RFX_Bool(pFX, name, std::get<int>(column.storage));
                break;
            case kFieldByte:
                RFX_Byte(pFX, name, std::get<BYTE>(column.storage));
                break;
            case kFieldInt:
                RFX_Int(pFX, name, std::get<int>(column.storage));
                break;
            case kFieldLong:
                RFX_Long(pFX, name, std::get<int>(column.storage));
                break;
            case kFieldSingle:
                RFX_Single(pFX, name, std::get<float>(column.storage));
                break;
            case kFieldDouble:
                RFX_Double(pFX, name, std::get<double>(column.storage));
                break;
            case kFieldTimestamp:
                RFX_Date(pFX, name, std::get<TIMESTAMP_STRUCT>(column.storage));
                break;
            case kFieldBinary:
                RFX_Binary(pFX, name, std::get<CByteArray>(column.storage), 255);
                break;
            case kFieldLongBinary:
                RFX_LongBinary(pFX, name, std::get<CLongBinary>(column.storage));
                break;
            case kFieldText:
                RFX_Text(pFX, name, std::get<CString>(column.storage),
                         static_cast<int>(kMaxTextLength), SQL_VARCHAR, 0);
                break;
            default:
                RFX_Text(pFX, name, column.placeholder, static_cast<int>(kMaxTextLength),
                         SQL_VARCHAR, 0);
                break;
        }
    }
}
