#pragma once

#include "db/Odbc.h"

#include <memory>
#include <variant>

#include "db/CByteArray.h"
#include "db/CLongBinary.h"
#include "db/CRecordset.h"
#include "db/FieldKind.h"
#include "platform/COleDateTime.h"

// One result column of a dynamic recordset, with the value buffer it owns.
struct DynamicColumn {
    DynamicColumn() = default;
    DynamicColumn(const DynamicColumn&) = delete;
    DynamicColumn& operator=(const DynamicColumn&) = delete;

    CString name;  // "[" + the driver's column name + "]"
    SQLSMALLINT sqlType = 0;
    SQLULEN precision = 0;  // the column size; 2 more for SQL_NUMERIC and SQL_DECIMAL
    SQLSMALLINT scale = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    void* value = nullptr;  // into `storage`; null when the column has no buffer
    FieldKind kind = FieldKind::None;
    // For a text column, the characters its values usually hold: room for the whole text form of
    // the column's type, at most kMaxTextLength. It sizes the first read of a value; a longer
    // value (SQLite keeps texts longer than their column, a number's text can be longer than its
    // column size) is read on, up to kMaxTextLength.
    SQLULEN textLength = 0;

    // Booleans, short and long integers all keep a 32-bit int.
    std::variant<std::monostate, int, BYTE, float, double, TIMESTAMP_STRUCT, CString, CByteArray,
                 CLongBinary>
        storage;
    // A column of a type without a kind is still bound, as text, so that the fields after it keep
    // the numbers of their result columns.
    CString placeholder;
};

// A recordset for SQL text given at run time: after the statement has run it describes the
// result columns and binds each to a buffer of the matching kind.
class CGXDynamicRecordset : public CRecordset {
  public:
    // Texts longer than this many characters are cut when fetched.
    static constexpr SQLULEN kMaxTextLength = 32767;

    explicit CGXDynamicRecordset(CDatabase* database = nullptr);
    ~CGXDynamicRecordset() override;

    // The text run by the next Open; change it only while the recordset is closed.
    void SetSqlText(const char* text);
    // As above, taking the text over without copying it.
    void SetSqlText(CString text);

    // Closes, then frees the columns and forgets the bound fields, so that the next open
    // describes and binds the columns again.
    void Close() override;
    CString GetDefaultConnect() override;
    CString GetDefaultSQL() override;
    std::shared_ptr<std::string> DefaultStatement() override;
    void DoFieldExchange(CFieldExchange* pFX) override;
    void PreBindFields() override;
    std::size_t ExpectedTextLength(const BoundField& field) override;
    [[noreturn]] void ThrowDBException(SQLRETURN rc, SQLHSTMT hstmt = SQL_NULL_HSTMT) override;

    int GetColumnCount() const { return m_nColumns; }
    // Null while closed.
    const DynamicColumn* GetColumns() const { return m_pColumns.get(); }

  private:
    static void AllocateBuffer(DynamicColumn& column);

    std::unique_ptr<DynamicColumn[]> m_pColumns;
    int m_nColumns = 0;
    // Shared with the recordset while open; replaced, never changed in place.
    std::shared_ptr<std::string> m_strSql = std::make_shared<std::string>();
};
