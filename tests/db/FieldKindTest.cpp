#include "db/FieldKind.h"

#include <gtest/gtest.h>

#include "platform/COleDateTime.h"

namespace {

TEST(FieldKindTest, EachSqlTypeBindsWithItsKindCode) {
    struct Case {
        SQLSMALLINT sqlType;
        std::int32_t code;
    };
    const Case cases[] = {
        {SQL_BIT, 1},
        {SQL_TINYINT, 2},
        {SQL_SMALLINT, 3},
        {SQL_INTEGER, 4},
        {SQL_REAL, 6},
        {SQL_FLOAT, 7},
        {SQL_DOUBLE, 7},
        {SQL_DATE, 15},
        {SQL_TIME, 15},
        {SQL_TIMESTAMP, 15},
        {SQL_TYPE_DATE, 15},
        {SQL_TYPE_TIME, 15},
        {SQL_TYPE_TIMESTAMP, 15},
        {SQL_BINARY, 9},
        {SQL_VARBINARY, 9},
        {SQL_LONGVARBINARY, 11},
        {SQL_NUMERIC, 10},
        {SQL_DECIMAL, 10},
        {SQL_CHAR, 10},
        {SQL_VARCHAR, 10},
        {SQL_LONGVARCHAR, 10},
        {SQL_BIGINT, 10},
        {SQL_WCHAR, 10},
        {SQL_WVARCHAR, 10},
        {SQL_WLONGVARCHAR, 10},
        {SQL_GUID, 10},
        {0, 0},
        {SQL_INTERVAL_DAY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlType);
        EXPECT_EQ(CodeOf(FieldKindOfSqlType(c.sqlType)), c.code);
    }
}

// The row cache copies a fixed-size value with the kind's stored size: it must be the size of
// the buffer the exchange functions bind for the kind (an OLE date keeps its double).
TEST(FieldKindTest, FixedSizesAreThoseOfTheBuffers) {
    struct Case {
        FieldKind kind;
        std::size_t bytes;
    };
    const Case cases[] = {
        {FieldKind::Bool, sizeof(BOOL)},
        {FieldKind::Byte, sizeof(BYTE)},
        {FieldKind::Int, sizeof(int)},
        {FieldKind::Long, sizeof(LONG)},
        {FieldKind::Single, sizeof(float)},
        {FieldKind::Double, sizeof(double)},
        {FieldKind::Timestamp, sizeof(TIMESTAMP_STRUCT)},
        {FieldKind::OleDate, sizeof(COleDateTime{}.m_dt)},
        {FieldKind::Text, 0},
        {FieldKind::Binary, 0},
        {FieldKind::LongBinary, 0},
        {FieldKind::None, 0},
        {static_cast<FieldKind>(5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CodeOf(c.kind));
        EXPECT_EQ(TraitsOf(c.kind).storedBytes, c.bytes);
    }
}

}  // namespace
