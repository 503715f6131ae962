#include "db/RowBlock.h"

#include <algorithm>

namespace {

// Room for the text of any integer, as the recordset reads integers.
constexpr std::size_t kNumberSlot = 32;
// Every fixed-size C type the recordset reads (a timestamp is the largest).
constexpr std::size_t kFixedSlot = 16;

std::size_t Aligned(std::size_t bytes) {
    return (bytes + 7) / 8 * 8;
}

SQLRETURN SetPointer(SQLHSTMT statement, SQLINTEGER attribute, void* value) {
    return SQLSetStmtAttr(statement, attribute, value, 0);
}

SQLRETURN SetNumber(SQLHSTMT statement, SQLINTEGER attribute, SQLULEN value) {
    return SQLSetStmtAttr(statement, attribute, reinterpret_cast<SQLPOINTER>(value),
                          SQL_IS_UINTEGER);
}

}  // namespace

std::size_t RowBlock::SlotBytesFor(const BoundField& field) {
    switch (TraitsOf(field.kind).read) {
        case FieldRead::None:
            return 0;
        case FieldRead::Text:
        case FieldRead::LongBinary:
            return field.firstPiece;
        case FieldRead::Binary:
            // One byte past the first piece tells a value longer than the field keeps.
            return field.firstPiece + 1;
        case FieldRead::Integer:
            return kNumberSlot;
        case FieldRead::Fixed:
            return kFixedSlot;
    }
    return 0;
}

bool RowBlock::Bind(SQLHSTMT statement, const std::vector<BoundField>& fields, std::size_t rows) {
    Unbind(statement);
    m_slotOffsets.clear();
    m_indicatorOffsets.clear();
    m_slotBytes.clear();
    std::size_t rowBytes = 0;
    for (const BoundField& field : fields) {
        const std::size_t slot = SlotBytesFor(field);
        m_slotBytes.push_back(slot);
        m_slotOffsets.push_back(rowBytes);
        rowBytes += Aligned(slot);
        m_indicatorOffsets.push_back(rowBytes);
        rowBytes += sizeof(SQLLEN);
    }
    rowBytes = std::max<std::size_t>(rowBytes, 8);
    rows = std::min(rows, kMostBytes / rowBytes);
    if (rows < 2) {
        return false;
    }
    // A driver that does not take the array size refuses it or answers that it changed it.
    SQLULEN taken = 0;
    if (SetNumber(statement, SQL_ATTR_ROW_ARRAY_SIZE, rows) != SQL_SUCCESS ||
        !SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) ||
        taken != rows) {
        SetNumber(statement, SQL_ATTR_ROW_ARRAY_SIZE, 1);
        return false;
    }
    m_rowBytes = rowBytes;
    m_rows = rows;
    m_storage.assign((rows + 1) * rowBytes / 8, 0);
    m_status.assign(rows, SQL_ROW_SUCCESS);
    m_fetched = 0;
    m_spareOffset = 0;
    m_aimFirst = 0;
    m_aimRows = rows;
    if (!SQL_SUCCEEDED(SetNumber(statement, SQL_ATTR_ROW_BIND_TYPE, rowBytes)) ||
        !SQL_SUCCEEDED(SetPointer(statement, SQL_ATTR_ROW_BIND_OFFSET_PTR, &m_spareOffset)) ||
        !SQL_SUCCEEDED(SetPointer(statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched)) ||
        !SQL_SUCCEEDED(SetPointer(statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data())) ||
        !SQL_SUCCEEDED(BindColumns(statement, fields))) {
        Unbind(statement);
        return false;
    }
    return true;
}

SQLRETURN RowBlock::BindColumns(SQLHSTMT statement, const std::vector<BoundField>& fields) {
    auto* base = reinterpret_cast<char*>(m_storage.data());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SQLSMALLINT type = TraitsOf(fields[i].kind).cType;
        if (type == 0) {
            continue;
        }
        const SQLRETURN rc =
            SQLBindCol(statement, static_cast<SQLUSMALLINT>(fields[i].number), type,
                       base + m_slotOffsets[i], static_cast<SQLLEN>(m_slotBytes[i]),
                       reinterpret_cast<SQLLEN*>(base + m_indicatorOffsets[i]));
        if (!SQL_SUCCEEDED(rc)) {
            return rc;
        }
    }
    return SQL_SUCCESS;
}

void RowBlock::Unbind(SQLHSTMT statement) {
    if (m_rows == 0) {
        return;
    }
    SQLFreeStmt(statement, SQL_UNBIND);
    SetNumber(statement, SQL_ATTR_ROW_ARRAY_SIZE, 1);
    SetNumber(statement, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
    SetPointer(statement, SQL_ATTR_ROW_BIND_OFFSET_PTR, nullptr);
    SetPointer(statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
    SetPointer(statement, SQL_ATTR_ROW_STATUS_PTR, nullptr);
    m_rows = 0;
    m_fetched = 0;
    m_aimFirst = 0;
    m_aimRows = 0;
    m_storage.clear();
    m_storage.shrink_to_fit();
    m_status.clear();
}

void RowBlock::ForgetFetched() {
    m_fetched = 0;
    const auto aimed = m_status.begin() + static_cast<std::ptrdiff_t>(m_aimFirst);
    std::fill(aimed, aimed + static_cast<std::ptrdiff_t>(m_aimRows),
              static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
}

void RowBlock::Aim(SQLHSTMT statement, std::size_t first, std::size_t rows) {
    m_spareOffset = first * m_rowBytes;
    if (first != m_aimFirst) {
        SetPointer(statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data() + first);
        m_aimFirst = first;
    }
    if (rows != m_aimRows) {
        SetNumber(statement, SQL_ATTR_ROW_ARRAY_SIZE, rows);
        m_aimRows = rows;
    }
}

void RowBlock::UseSpareRow(SQLHSTMT statement) {
    m_spareOffset = m_rows * m_rowBytes;
    SetPointer(statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_spareFetched);
    SetPointer(statement, SQL_ATTR_ROW_STATUS_PTR, &m_spareStatus);
    SetNumber(statement, SQL_ATTR_ROW_ARRAY_SIZE, 1);
}

void RowBlock::UseBlock(SQLHSTMT statement) {
    m_spareOffset = 0;
    SetPointer(statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched);
    SetPointer(statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data());
    SetNumber(statement, SQL_ATTR_ROW_ARRAY_SIZE, m_rows);
    m_aimFirst = 0;
    m_aimRows = m_rows;
}
