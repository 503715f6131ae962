#include "driver/engine/TableRowReader.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/DriverError.h"

namespace quillmar::driver {

namespace {

static_assert(std::endian::native == std::endian::little, "Access files are little-endian");

constexpr int kOffsetMask = 0x1fff;
constexpr int kDeletedFlag = 0x4000;
constexpr int kMaxRowsOnPage = 1000;  // libmdb refuses row numbers beyond this
constexpr std::uint64_t kChangeCheckPages = 16;
constexpr std::size_t kLongValueHeader = MDB_MEMO_OVERHEAD;
constexpr std::uint32_t kInline = 0x80000000u;
constexpr std::uint32_t kSinglePage = 0x40000000u;

template <typename T>
T Read(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

struct GFreeString {
    char* text;
    ~GFreeString() { g_free(text); }
};

// The first bit set in a bitmap of `size` bytes (bit 0 the lowest of the first byte) at or after
// bit `from`; `size` * 8 when there is none. Looks at eight bytes at a time.
std::uint64_t FirstSetBit(const unsigned char* bytes, std::size_t size, std::uint64_t from) {
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    std::uint64_t bit = from;
    if (bit < bits && bit % 8 != 0) {
        const unsigned rest = bytes[bit / 8] >> (bit % 8);
        if (rest != 0) {
            return bit + static_cast<unsigned>(std::countr_zero(rest));
        }
        bit += 8 - bit % 8;
    }
    for (; bit + 64 <= bits; bit += 64) {
        const auto word = Read<std::uint64_t>(bytes + bit / 8);
        if (word != 0) {
            return bit + static_cast<unsigned>(std::countr_zero(word));
        }
    }
    for (; bit < bits; bit += 8) {
        const unsigned byte = bytes[bit / 8];
        if (byte != 0) {
            return bit + static_cast<unsigned>(std::countr_zero(byte));
        }
    }
    return bits;
}

// The significant digits of a decimal text ("-0012.3400" has 4).
int SignificantDigits(const char* text) {
    int digits = 0;
    int trailingZeros = 0;
    bool leading = true;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            continue;
        }
        if (leading && *c == '0') {
            continue;
        }
        leading = false;
        ++digits;
        trailingZeros = *c == '0' ? trailingZeros + 1 : 0;
    }
    return digits - trailingZeros;
}

}  // namespace

TableRowReader::TableRowReader(const AccessFile& file, int catalogIndex)
    : m_file(file), m_handle(file.Clone()) {
    if (!m_handle || !m_handle->catalog || catalogIndex < 0 ||
        static_cast<unsigned>(catalogIndex) >= m_handle->catalog->len) {
        m_file.ThrowDamaged("its catalog cannot be read");
    }
    m_entry = *static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_handle->catalog, catalogIndex));
    ReadDefinition();
}

TableRowReader::TableRowReader(const AccessFile& file, const MdbCatalogEntry& entry)
    : m_file(file), m_handle(file.Clone()), m_entry(entry) {
    ReadDefinition();
}

void TableRowReader::ReadDefinition() {
    m_entry.mdb = m_handle.get();
    m_entry.props = nullptr;
    if (m_entry.table_pg == 0 || m_entry.table_pg >= m_file.PageCount()) {
        m_file.ThrowDamaged(std::string("the definition of table ") + m_entry.object_name +
                            " lies beyond the end of the file");
    }
    m_table = mdb_read_table(&m_entry);
    if (!m_table || !mdb_read_columns(m_table) || !m_table->usage_map) {
        m_file.ThrowDamaged(std::string("the definition of table ") + m_entry.object_name +
                            " cannot be read");
    }
    m_fields.resize(m_table->num_cols);
    m_fieldOfColumn.resize(m_table->num_cols);
    m_bruteForce = m_table->map_sz < 1 || m_table->usage_map[0] > 1;
}

TableRowReader::~TableRowReader() {
    if (m_table) {
        mdb_free_tabledef(m_table);
    }
}

int TableRowReader::ColumnCount() const {
    return static_cast<int>(m_table->num_cols);
}

void TableRowReader::Rewind() {
    m_page = 0;
    m_row = 0;
    m_rowsOnPage = 0;
    m_onRow = false;
    m_pagesRead = 0;
}

bool TableRowReader::Next() {
    while (true) {
        if (m_page == 0 || m_row + 1 >= m_rowsOnPage) {
            if (!NextDataPage()) {
                m_onRow = false;
                return false;
            }
            m_row = -1;
        }
        ++m_row;
        if (CrackRow(m_row)) {
            return true;
        }
    }
}

bool TableRowReader::Seek(std::int64_t position) {
    const auto page = static_cast<std::uint64_t>(position >> 16);
    const int row = static_cast<int>(position & 0xffff);
    m_onRow = false;
    if (page == 0 || page >= m_file.PageCount() || !ReadPage(static_cast<std::uint32_t>(page))) {
        return false;
    }
    m_row = row;
    return row < m_rowsOnPage && CrackRow(row);
}

std::uint32_t TableRowReader::CheckedPage(std::uint64_t page) const {
    if (page >= m_file.PageCount()) {
        m_file.CheckUnchanged();
        m_file.ThrowDamaged(std::string("table ") + m_table->name + " lists page " +
                            std::to_string(page) + " beyond the end of the file");
    }
    return static_cast<std::uint32_t>(page);
}

// Reads `page` into the handle's buffer; false when it is no data page of this table.
bool TableRowReader::ReadPage(std::uint32_t page) {
    CheckedPage(page);
    if (mdb_read_pg(m_handle.get(), page) != m_handle->fmt->pg_size) {
        m_file.CheckUnchanged();
        m_file.ThrowDamaged("page " + std::to_string(page) + " cannot be read");
    }
    m_page = page;
    const unsigned char* buffer = m_handle->pg_buf;
    if (buffer[0] != MDB_PAGE_DATA ||
        Read<std::uint32_t>(buffer + 4) != static_cast<std::uint32_t>(m_table->entry->table_pg)) {
        m_rowsOnPage = 0;
        return false;
    }
    m_rowsOnPage = std::min<int>(Read<std::uint16_t>(buffer + m_handle->fmt->row_count_offset),
                                 kMaxRowsOnPage);
    return true;
}

bool TableRowReader::NextDataPage() {
    while (true) {
        std::uint32_t page = 0;
        if (m_bruteForce) {
            page = m_page + 1 < m_file.PageCount() ? m_page + 1 : 0;
        } else if (m_page == 0 && m_firstListedPageKnown) {
            page = m_firstListedPage;
        } else {
            page = NextMappedPage();
            if (m_page == 0) {
                m_firstListedPage = page;
                m_firstListedPageKnown = true;
            }
        }
        if (page == 0) {
            // A file cut short or rewritten must not pass for a table that ends here.
            m_file.CheckUnchanged();
            return false;
        }
        if (page <= m_page && m_page != 0) {
            m_file.ThrowDamaged(std::string("the page list of table ") + m_table->name +
                                " runs backwards");
        }
        if (++m_pagesRead > m_file.PageCount()) {
            m_file.ThrowDamaged(std::string("the page list of table ") + m_table->name +
                                " names more pages than the file holds");
        }
        if (m_pagesRead % kChangeCheckPages == 0) {
            m_file.CheckUnchanged();
        }
        if (ReadPage(page)) {
            return true;
        }
    }
}

// The next page after m_page that the table's usage map marks, or 0.
std::uint32_t TableRowReader::NextMappedPage() {
    const unsigned char* map = m_table->usage_map;
    const std::size_t mapSize = m_table->map_sz;
    if (map[0] == 0) {
        // A first page number and a bitmap of the pages from it on.
        if (mapSize < 5) {
            return 0;
        }
        const std::uint64_t first = Read<std::uint32_t>(map + 1);
        const std::uint64_t from = m_page != 0 && m_page >= first ? m_page - first + 1 : 0;
        const std::uint64_t bit = FirstSetBit(map + 5, mapSize - 5, from);
        return bit < (mapSize - 5) * 8 ? CheckedPage(first + bit) : 0;
    }
    // Each entry names a map page whose bitmap (after 4 bytes) covers the next run of pages.
    const std::uint64_t bitsPerMapPage = (m_file.PageSize() - 4) * 8;
    const std::uint64_t mapPages = (mapSize - 1) / 4;
    const std::uint64_t start = m_page == 0 ? 0 : static_cast<std::uint64_t>(m_page) + 1;
    for (std::uint64_t index = start / bitsPerMapPage; index < mapPages; ++index) {
        const std::uint32_t mapPage = Read<std::uint32_t>(map + 1 + index * 4);
        if (mapPage == 0) {
            continue;
        }
        if (static_cast<std::int64_t>(index) != m_mapIndex) {
            if (mapPage >= m_file.PageCount() ||
                mdb_read_alt_pg(m_handle.get(), mapPage) != m_handle->fmt->pg_size) {
                m_file.CheckUnchanged();
                m_file.ThrowDamaged(std::string("the page map of table ") + m_table->name +
                                    " cannot be read");
            }
            m_mapBits.assign(m_handle->alt_pg_buf + 4, m_handle->alt_pg_buf + m_file.PageSize());
            m_mapIndex = static_cast<std::int64_t>(index);
        }
        const std::uint64_t from = index == start / bitsPerMapPage ? start % bitsPerMapPage : 0;
        const std::uint64_t bit = FirstSetBit(m_mapBits.data(), m_mapBits.size(), from);
        if (bit < bitsPerMapPage) {
            return CheckedPage(index * bitsPerMapPage + bit);
        }
    }
    return 0;
}

// Splits row `row` of the page in the buffer into its fields; false for a deleted or unreadable
// row, which libmdb's own reader skips in the same way.
bool TableRowReader::CrackRow(int row) {
    m_onRow = false;
    int start = 0;
    std::size_t size = 0;
    if (mdb_find_row(m_handle.get(), row, &start, &size) != 0 || size == 0 ||
        (start & kDeletedFlag) != 0) {
        return false;
    }
    start &= kOffsetMask;
    if (mdb_crack_row(m_table, start, size, m_fields.data()) < 0) {
        return false;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const int column = m_fields[i].colnum;
        if (column >= 0 && static_cast<std::size_t>(column) < m_fields.size()) {
            m_fieldOfColumn[column] = static_cast<int>(i);
        }
    }
    m_onRow = true;
    return true;
}

void TableRowReader::ConvertText(const void* data, std::size_t stored, ValueSink& sink) {
    // UTF-8 takes at most three bytes for each byte of the stored text (JET3 code page, JET4
    // compressed or UTF-16).
    m_text.assign(stored * 3 + 16, '\0');
    const int length = mdb_unicode2ascii(m_handle.get(), static_cast<const char*>(data), stored,
                                         m_text.data(), m_text.size());
    // A text ends at a zero character, as libmdb's own readers end it (some system tables
    // store one after the name).
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    sink.Text(m_text.data(), std::strlen(m_text.data()) < size ? std::strlen(m_text.data()) : size);
}

// The bytes of a memo or OLE field, following its chain of pages as libmdb's readers do
// (mdb_memo_to_string, mdb_ole_read_full), within the bounds of the file.
const std::vector<unsigned char>& TableRowReader::ReadLongValue(const MdbField& field, bool memo) {
    m_longValue.clear();
    const auto size = static_cast<std::size_t>(field.siz);
    if (size < kLongValueHeader) {
        return m_longValue;
    }
    const auto* header = static_cast<const unsigned char*>(field.value);
    const std::uint32_t length = Read<std::uint32_t>(header);
    if (length & kInline) {
        m_longValue.assign(header + kLongValueHeader, header + size);
        return m_longValue;
    }
    std::uint32_t pageRow = Read<std::uint32_t>(header + 4);
    void* buffer = nullptr;
    int rowStart = 0;
    std::size_t rowSize = 0;
    if (length & kSinglePage) {
        if (mdb_find_pg_row(m_handle.get(), static_cast<int>(pageRow), &buffer, &rowStart,
                            &rowSize) == 0) {
            const auto* bytes = static_cast<const unsigned char*>(buffer) + rowStart;
            m_longValue.assign(bytes, bytes + rowSize);
        }
        return m_longValue;
    }
    if ((length & (memo ? 0xff000000u : 0xf0000000u)) != 0) {
        return m_longValue;
    }
    if (memo && length > m_file.Size()) {
        m_file.ThrowDamaged(std::string("a memo of table ") + m_table->name +
                            " is longer than the file");
    }
    std::uint64_t hops = 0;
    while (pageRow != 0) {
        if (++hops > m_file.PageCount()) {
            m_file.ThrowDamaged(std::string("the page chain of a long value in table ") +
                                m_table->name + " loops");
        }
        if (mdb_find_pg_row(m_handle.get(), static_cast<int>(pageRow), &buffer, &rowStart,
                            &rowSize) != 0) {
            m_file.CheckUnchanged();
            m_file.ThrowDamaged(std::string("a long value of table ") + m_table->name +
                                " points to a page that cannot be read");
        }
        if (rowSize < 4 || (memo && m_longValue.size() + rowSize - 4 > length)) {
            break;
        }
        const auto* bytes = static_cast<const unsigned char*>(buffer) + rowStart;
        m_longValue.insert(m_longValue.end(), bytes + 4, bytes + rowSize);
        if (m_longValue.size() > m_file.Size()) {
            m_file.ThrowDamaged(std::string("a long value of table ") + m_table->name +
                                " is longer than the file");
        }
        pageRow = Read<std::uint32_t>(bytes);
    }
    return m_longValue;
}

void TableRowReader::Value(int column, ValueSink& sink) {
    if (!m_onRow || column < 0 || column >= ColumnCount()) {
        sink.Null();
        return;
    }
    const auto* info = static_cast<const MdbColumn*>(g_ptr_array_index(m_table->columns, column));
    const MdbField& field = m_fields[m_fieldOfColumn[column]];
    if (info->col_type == MDB_BOOL) {
        // A Yes/No value is held in the null bit itself.
        sink.Integer(field.is_null ? 0 : -1);
        return;
    }
    const auto size = static_cast<std::size_t>(field.siz < 0 ? 0 : field.siz);
    if (field.is_null) {
        sink.Null();
        return;
    }
    const auto* data = static_cast<const unsigned char*>(field.value);
    auto needs = [&](std::size_t bytes) {
        if (size < bytes) {
            m_file.ThrowDamaged(std::string("a value of ") + m_table->name + "." + info->name +
                                " is shorter than its type");
        }
    };
    switch (info->col_type) {
        case MDB_BYTE:
            needs(1);
            sink.Integer(data[0]);
            return;
        case MDB_INT:
            needs(2);
            sink.Integer(Read<std::int16_t>(data));
            return;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            needs(4);
            sink.Integer(Read<std::int32_t>(data));
            return;
        case MDB_MONEY:
            needs(8);
            sink.Real(static_cast<double>(Read<std::int64_t>(data)) / 10000.0);
            return;
        case MDB_FLOAT:
            needs(4);
            sink.Real(Read<float>(data));
            return;
        case MDB_DOUBLE:
        case MDB_DATETIME:
            needs(8);
            sink.Real(Read<double>(data));
            return;
        case MDB_NUMERIC: {
            needs(17);
            const GFreeString text{mdb_numeric_to_string(m_handle.get(), field.start,
                                                         info->col_scale, info->col_prec)};
            // Digits beyond what a double holds stay text, so that no digit is lost.
            if (SignificantDigits(text.text) <= 15) {
                sink.Real(std::strtod(text.text, nullptr));
            } else {
                sink.Text(text.text, std::strlen(text.text));
            }
            return;
        }
        case MDB_REPID: {
            // The first three groups are stored little-endian, the last two as they read.
            needs(16);
            char text[40];
            const int length = std::snprintf(
                text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data[3],
                data[2], data[1], data[0], data[5], data[4], data[7], data[6], data[8], data[9],
                data[10], data[11], data[12], data[13], data[14], data[15]);
            sink.Text(text, static_cast<std::size_t>(length));
            return;
        }
        case MDB_TEXT:
            ConvertText(data, size, sink);
            return;
        case MDB_MEMO: {
            const auto& bytes = ReadLongValue(field, true);
            ConvertText(bytes.data(), bytes.size(), sink);
            return;
        }
        case MDB_OLE: {
            const auto& bytes = ReadLongValue(field, false);
            sink.Blob(bytes.data(), bytes.size());
            return;
        }
        case MDB_BINARY:
            sink.Blob(data, size);
            return;
        default:
            // A type libmdb cannot read (mdb-export prints nothing for it).
            sink.Null();
            return;
    }
}

}  // namespace quillmar::driver
