#include "results/CGXDynamicRecordset.h"

#include "db/Odbc.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "db/CFieldExchange.h"
#include "db/CODBCFieldInfo.h"
#include "db/RecordFieldExchange.h"

CGXDynamicRecordset::CGXDynamicRecordset(CDatabase* database) : CRecordset(database) {}

CGXDynamicRecordset::~CGXDynamicRecordset() {
    Close();
}

void CGXDynamicRecordset::SetSqlText(const char* text) {
    m_strSql = std::make_shared<std::string>(text != nullptr ? text : "");
}

void CGXDynamicRecordset::SetSqlText(CString text) {
    m_strSql = std::make_shared<std::string>(std::move(text));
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
    return *m_strSql;
}

std::shared_ptr<std::string> CGXDynamicRecordset::DefaultStatement() {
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
    column.kind = FieldKindOfSqlType(column.sqlType);
    if (column.sqlType == SQL_NUMERIC || column.sqlType == SQL_DECIMAL) {
        // Room for the sign and the decimal point.
        column.precision += 2;
    }
    switch (column.kind) {
        case FieldKind::Bool:
        case FieldKind::Int:
        case FieldKind::Long:
            column.value = &column.storage.emplace<int>();
            break;
        case FieldKind::Byte:
            column.value = &column.storage.emplace<BYTE>();
            break;
        case FieldKind::Single:
            column.value = &column.storage.emplace<float>();
            break;
        case FieldKind::Double:
            column.value = &column.storage.emplace<double>();
            break;
        case FieldKind::Timestamp:
            column.value = &column.storage.emplace<TIMESTAMP_STRUCT>();
            break;
        case FieldKind::Binary:
            column.value = &column.storage.emplace<CByteArray>();
            break;
        case FieldKind::LongBinary:
            column.value = &column.storage.emplace<CLongBinary>();
            break;
        case FieldKind::Text:
            column.value = &column.storage.emplace<CString>();
            break;
        case FieldKind::None:
        case FieldKind::Date:
        case FieldKind::OleDate:
            // No SQL type maps to the two date kinds: the column keeps no buffer.
            column.kind = FieldKind::None;
            column.value = nullptr;
            break;
    }
}

void CGXDynamicRecordset::PreBindFields() {
    // The platform's open has described the result columns (each call checked) before this.
    const short count = GetODBCFieldCount();
    if (count > 0) {
        m_pColumns = std::make_unique<DynamicColumn[]>(static_cast<std::size_t>(count));
        m_nColumns = count;
        for (short i = 0; i < count; ++i) {
            DynamicColumn& column = m_pColumns[static_cast<std::size_t>(i)];
            CODBCFieldInfo info;
            GetODBCFieldInfo(i, info);
            column.sqlType = info.m_nSQLType;
            column.precision = info.m_nPrecision;
            column.scale = info.m_nScale;
            column.nullable = info.m_nNullability;
            // Appended piece by piece: GCC 12 at -O3 misreads a concatenation of a literal and a
            // string as an overlapping copy (-Wrestrict).
            column.name.reserve(info.m_strName.size() + 2);
            column.name.push_back('[');
            column.name.append(info.m_strName);
            column.name.push_back(']');
            AllocateBuffer(column);
            if (column.kind == FieldKind::Text) {
                column.textLength =
                    TextLength(column, GetColumnDisplaySize(static_cast<SQLUSMALLINT>(i + 1)));
            }
        }
        m_nFields = count;
    }
    AllocStatusArrays();
}

std::size_t CGXDynamicRecordset::ExpectedTextLength(const BoundField& field) {
    const std::size_t index = static_cast<std::size_t>(field.number - 1);
    if (field.kind == FieldKind::Text && index < static_cast<std::size_t>(m_nColumns) &&
        m_pColumns[index].kind == FieldKind::Text) {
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
            case FieldKind::Bool:
                RFX_Bool(pFX, name, std::get<int>(column.storage));
                break;
            case FieldKind::Byte:
                RFX_Byte(pFX, name, std::get<BYTE>(column.storage));
                break;
            case FieldKind::Int:
                RFX_Int(pFX, name, std::get<int>(column.storage));
                break;
            case FieldKind::Long:
                RFX_Long(pFX, name, std::get<int>(column.storage));
                break;
            case FieldKind::Single:
                RFX_Single(pFX, name, std::get<float>(column.storage));
                break;
            case FieldKind::Double:
                RFX_Double(pFX, name, std::get<double>(column.storage));
                break;
            case FieldKind::Timestamp:
                RFX_Date(pFX, name, std::get<TIMESTAMP_STRUCT>(column.storage));
                break;
            case FieldKind::Binary:
                RFX_Binary(pFX, name, std::get<CByteArray>(column.storage), 255);
                break;
            case FieldKind::LongBinary:
                RFX_LongBinary(pFX, name, std::get<CLongBinary>(column.storage));
                break;
            case FieldKind::Text:
                RFX_Text(pFX, name, std::get<CString>(column.storage),
                         static_cast<int>(kMaxTextLength), SQL_VARCHAR, 0);
                break;
            case FieldKind::None:
            case FieldKind::Date:
            case FieldKind::OleDate:
                // Bound as text all the same, so that the fields after it keep their numbers.
                RFX_Text(pFX, name, column.placeholder, static_cast<int>(kMaxTextLength),
                         SQL_VARCHAR, 0);
                break;
        }
    }
}
