#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "db/Odbc.h"
#include "db/RowCache.h"

namespace {

// Rows of a long, a text and a double, some NULL, with texts long enough that the rows fill
// several blocks and rows between index entries lie in the next block.
struct Row {
    LONG number = 0;
    CString text;
    double amount = 0;
    std::vector<BoundField> fields;

    Row() {
        fields.resize(3);
        fields[0].value = &number;
        fields[0].kind = FieldKind::Long;
        fields[1].value = &text;
        fields[1].kind = FieldKind::Text;
        fields[2].value = &amount;
        fields[2].kind = FieldKind::Double;
    }
    void Fill(long index) {
        number = static_cast<LONG>(index * 3);
        text = std::string(static_cast<std::size_t>(index % 97) * 7, 'a' + index % 26);
        text += std::string("\0end", 4);
        amount = index * 0.5;
        fields[0].isNull = index % 5 == 0;
        fields[1].isNull = index % 7 == 0;
        // A text cut on reading keeps that mark, so that it still shows as cut.
        fields[1].wasCut = !fields[1].isNull && index % 3 == 0;
        fields[2].isNull = false;
    }
};

TEST(RowCacheTest, GivesBackEveryRowAcrossBlocksAndIndexSteps) {
    Row row;
    RowCache cache;
    cache.Reset(row.fields);
    const long count = 3000;
    std::size_t valueBytes = 0;
    for (long i = 0; i < count; ++i) {
        row.Fill(i);
        cache.Append(row.fields);
        valueBytes += 4 + row.text.size() + 8;
    }
    ASSERT_EQ(cache.Count(), count);
    ASSERT_GT(cache.MemoryBytes(), 2u * 256 * 1024) << "the rows must span several blocks";

    std::mt19937 random(7);
    Row read;
    Row expected;
    for (int probe = 0; probe < 4000; ++probe) {
        const long index = static_cast<long>(random() % count);
        expected.Fill(index);
        cache.Load(index, read.fields);
        ASSERT_EQ(read.fields[0].isNull, expected.fields[0].isNull) << index;
        ASSERT_EQ(read.fields[1].isNull, expected.fields[1].isNull) << index;
        if (!expected.fields[0].isNull) {
            ASSERT_EQ(read.number, expected.number) << index;
        }
        ASSERT_EQ(read.fields[1].wasCut, expected.fields[1].wasCut) << index;
        if (!expected.fields[1].isNull) {
            ASSERT_EQ(read.text, expected.text) << index;
        } else {
            ASSERT_TRUE(read.text.empty());
        }
        ASSERT_EQ(read.amount, expected.amount) << index;
    }
    // Packed rows cost little beyond their values.
    EXPECT_LT(static_cast<double>(cache.MemoryBytes()), 1.5 * static_cast<double>(valueBytes));
}

// Checks row `index` of the cache against the row Fill makes.
void ExpectRow(const RowCache& cache, long index) {
    Row read;
    Row expected;
    expected.Fill(index);
    cache.Load(index, read.fields);
    EXPECT_EQ(read.fields[0].isNull, expected.fields[0].isNull) << index;
    if (!expected.fields[0].isNull) {
        EXPECT_EQ(read.number, expected.number) << index;
    }
    EXPECT_EQ(read.fields[1].isNull, expected.fields[1].isNull) << index;
    EXPECT_EQ(read.text, expected.fields[1].isNull ? CString() : expected.text) << index;
    EXPECT_EQ(read.amount, expected.amount) << index;
}

// Before the last row the room kept for more grows with the rows (a handful of rows keeps a small
// block, not a large one); once the last row is in, the cache holds its packed rows and little
// more, for a handful of rows as for rows over several blocks; the rows read back as they were,
// and rows appended later go on after them.
TEST(RowCacheTest, ShrinksToItsRowsAfterTheLast) {
    for (long count : {1L, 10L, 3000L}) {
        SCOPED_TRACE(count);
        Row row;
        RowCache cache;
        cache.Reset(row.fields);
        std::size_t packedBytes = 0;
        std::vector<std::uint8_t> packed;
        for (long i = 0; i < count; ++i) {
            row.Fill(i);
            cache.Append(row.fields);
            RowCache::Encode(row.fields, packed);
            packedBytes += packed.size();
        }
        ASSERT_GT(cache.MemoryBytes(), packedBytes) << "room is kept for more rows";
        EXPECT_LE(static_cast<double>(cache.MemoryBytes()),
                  2.0 * static_cast<double>(packedBytes) + 24 * 1024);
        cache.ShrinkToFit();
        // Full blocks end at most a row short; the index and the block lists take a few words.
        EXPECT_LE(static_cast<double>(cache.MemoryBytes()),
                  1.01 * static_cast<double>(packedBytes) + 256);
        for (long i = 0; i < count; ++i) {
            ExpectRow(cache, i);
        }
        row.Fill(count);
        cache.Append(row.fields);
        ASSERT_EQ(cache.Count(), count + 1);
        ExpectRow(cache, count);
        ExpectRow(cache, count - 1);
    }
}

// Integers and timestamps are packed to their size in a row: each value of the table comes back
// as it went in, next to its neighbours, whether it is loaded at an index step or skipped to, and
// small values take less room than large ones.
TEST(RowCacheTest, PackedIntegersAndTimestampsComeBackAsTheyWere) {
    const std::vector<int> integers = {0,       1,       -1,      63,          64,         -64,
                                       -65,     127,     128,     300,         -300,       65535,
                                       1 << 20, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    const std::vector<TIMESTAMP_STRUCT> stamps = {
        {2003, 5, 1, 12, 30, 0, 0},
        {1, 1, 1, 0, 0, 0, 0},
        {9999, 12, 31, 23, 59, 59, 0},
        {-32768, 255, 255, 255, 255, 255, 0},
        // A fraction, or a part beyond a byte, keeps every byte of the timestamp.
        {2003, 5, 1, 12, 30, 0, 999999999},
        {2003, 5, 1, 12, 30, 0, 1},
        {2003, 256, 1, 12, 30, 0, 0},
        {2003, 5, 1, 12, 30, 65535, 0},
    };
    int integer = 0;
    int byteSized = 0;
    TIMESTAMP_STRUCT stamp{};
    std::vector<BoundField> fields(3);
    fields[0].value = &integer;
    fields[0].kind = FieldKind::Long;
    fields[1].value = &stamp;
    fields[1].kind = FieldKind::Timestamp;
    fields[2].value = &byteSized;
    fields[2].kind = FieldKind::Int;
    RowCache cache;
    cache.Reset(fields);
    const long count = 200;
    auto fill = [&](long index) {
        integer = integers[static_cast<std::size_t>(index) % integers.size()];
        stamp = stamps[static_cast<std::size_t>(index) % stamps.size()];
        byteSized = -(integers[static_cast<std::size_t>(index + 3) % integers.size()] / 2);
        fields[1].isNull = index % 11 == 10;
    };
    for (long i = 0; i < count; ++i) {
        fill(i);
        cache.Append(fields);
    }
    int readInteger = 0;
    int readByteSized = 0;
    TIMESTAMP_STRUCT readStamp{};
    std::vector<BoundField> read = fields;
    read[0].value = &readInteger;
    read[1].value = &readStamp;
    read[2].value = &readByteSized;
    for (long i : {0L, 1L, 17L, 63L, 64L, 65L, 127L, 128L, 150L, 199L}) {
        fill(i);
        std::memset(&readStamp, 0x5A, sizeof readStamp);
        cache.Load(i, read);
        EXPECT_EQ(readInteger, integer) << i;
        EXPECT_EQ(readByteSized, byteSized) << i;
        ASSERT_EQ(read[1].isNull, fields[1].isNull) << i;
        if (!fields[1].isNull) {
            EXPECT_EQ(std::memcmp(&readStamp, &stamp, sizeof stamp), 0) << i;
        }
    }

    std::vector<std::uint8_t> small;
    std::vector<std::uint8_t> large;
    integer = 5;
    stamp = stamps[0];
    fields[1].isNull = false;
    byteSized = 5;
    RowCache::Encode(fields, small);
    integer = INT_MIN;
    stamp = stamps[4];
    byteSized = INT_MAX;
    RowCache::Encode(fields, large);
    EXPECT_EQ(small.size(), 2 + 1 + 8 + 1u);
    EXPECT_EQ(large.size(), 2 + 5 + 17 + 5u);
}

}  // namespace
