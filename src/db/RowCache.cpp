#include "db/RowCache.h"

#include "db/Odbc.h"

#include <cstring>

#include "db/CByteArray.h"
#include "db/CLongBinary.h"
#include "platform/COleDateTime.h"

namespace {

// Bytes of a fixed-size kind's value; 0 for texts and binaries.
std::size_t FixedSize(FieldKind kind) {
    return TraitsOf(kind).storedBytes;
}

// The bytes of a variable-size value.
void VariableBytes(const BoundField& field, const std::uint8_t*& data, std::size_t& size) {
    data = nullptr;
    size = 0;
    switch (TraitsOf(field.kind).read) {
        case FieldRead::Text: {
            const auto& text = *static_cast<const CString*>(field.value);
            data = reinterpret_cast<const std::uint8_t*>(text.data());
            size = text.size();
            break;
        }
        case FieldRead::Binary: {
            const auto& bytes = *static_cast<const CByteArray*>(field.value);
            data = bytes.data();
            size = bytes.size();
            break;
        }
        case FieldRead::LongBinary: {
            const auto& block = *static_cast<const CLongBinary*>(field.value);
            data = block.m_hData.data();
            size = std::min<std::size_t>(block.m_dwDataLength, block.m_hData.size());
            break;
        }
        case FieldRead::None:
        case FieldRead::Integer:
        case FieldRead::Fixed:
            break;
    }
}

// A variable value's length is stored doubled, its lowest bit saying whether it was cut.
std::size_t LengthAndCut(const BoundField& field, std::size_t length) {
    return length << 1 | (field.wasCut ? 1u : 0u);
}

std::size_t VarintSize(std::size_t value) {
    std::size_t bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

std::uint8_t* WriteVarint(std::size_t value, std::uint8_t* out) {
    while (value >= 0x80) {
        *out++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

const std::uint8_t* ReadVarint(const std::uint8_t* in, std::size_t& value) {
    value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return in;
        }
    }
}

// Integers of four bytes are stored as zigzag varints (small magnitudes take a byte or two), and
// timestamps of whole seconds whose parts fit a byte each in 8 bytes (a 0 mark, the year and five
// parts); any other timestamp takes a 1 mark and its 16 bytes.
bool IsPackedInteger(FieldKind kind) {
    return kind == FieldKind::Int || kind == FieldKind::Long;
}

std::uint32_t Zigzag(int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

int Unzigzag(std::uint32_t bits) {
    return static_cast<int>((bits >> 1) ^ (0u - (bits & 1u)));
}

bool IsShortTimestamp(const TIMESTAMP_STRUCT& stamp) {
    return stamp.fraction == 0 && stamp.month <= 0xFF && stamp.day <= 0xFF && stamp.hour <= 0xFF &&
           stamp.minute <= 0xFF && stamp.second <= 0xFF;
}

constexpr std::size_t kShortTimestampBytes = 8;

// Bytes the non-NULL value of a fixed-size kind takes in a row.
std::size_t FixedStoredSize(const BoundField& field) {
    if (IsPackedInteger(field.kind)) {
        return VarintSize(Zigzag(*static_cast<const int*>(field.value)));
    }
    if (field.kind == FieldKind::Timestamp) {
        return IsShortTimestamp(*static_cast<const TIMESTAMP_STRUCT*>(field.value))
                   ? kShortTimestampBytes
                   : 1 + sizeof(TIMESTAMP_STRUCT);
    }
    return FixedSize(field.kind);
}

std::uint8_t* WriteFixed(const BoundField& field, std::uint8_t* out) {
    if (IsPackedInteger(field.kind)) {
        return WriteVarint(Zigzag(*static_cast<const int*>(field.value)), out);
    }
    if (field.kind == FieldKind::Timestamp) {
        const auto& stamp = *static_cast<const TIMESTAMP_STRUCT*>(field.value);
        if (!IsShortTimestamp(stamp)) {
            *out++ = 1;
            std::memcpy(out, &stamp, sizeof stamp);
            return out + sizeof stamp;
        }
        *out++ = 0;
        std::memcpy(out, &stamp.year, sizeof stamp.year);
        out += sizeof stamp.year;
        for (SQLUSMALLINT part : {stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second}) {
            *out++ = static_cast<std::uint8_t>(part);
        }
        return out;
    }
    if (field.kind == FieldKind::OleDate) {
        const double date = static_cast<const COleDateTime*>(field.value)->m_dt;
        std::memcpy(out, &date, sizeof date);
        return out + sizeof date;
    }
    const std::size_t fixed = FixedSize(field.kind);
    std::memcpy(out, field.value, fixed);
    return out + fixed;
}

const std::uint8_t* SkipFixed(FieldKind kind, const std::uint8_t* in) {
    if (IsPackedInteger(kind)) {
        std::size_t bits = 0;
        return ReadVarint(in, bits);
    }
    if (kind == FieldKind::Timestamp) {
        return in + (*in == 0 ? kShortTimestampBytes : 1 + sizeof(TIMESTAMP_STRUCT));
    }
    return in + FixedSize(kind);
}

const std::uint8_t* ReadFixed(BoundField& field, const std::uint8_t* in) {
    if (IsPackedInteger(field.kind)) {
        std::size_t bits = 0;
        in = ReadVarint(in, bits);
        *static_cast<int*>(field.value) = Unzigzag(static_cast<std::uint32_t>(bits));
        return in;
    }
    if (field.kind == FieldKind::Timestamp) {
        auto& stamp = *static_cast<TIMESTAMP_STRUCT*>(field.value);
        if (*in++ != 0) {
            std::memcpy(&stamp, in, sizeof stamp);
            return in + sizeof stamp;
        }
        std::memcpy(&stamp.year, in, sizeof stamp.year);
        in += sizeof stamp.year;
        for (SQLUSMALLINT* part :
             {&stamp.month, &stamp.day, &stamp.hour, &stamp.minute, &stamp.second}) {
            *part = *in++;
        }
        stamp.fraction = 0;
        return in;
    }
    if (field.kind == FieldKind::OleDate) {
        auto& date = *static_cast<COleDateTime*>(field.value);
        std::memcpy(&date.m_dt, in, sizeof date.m_dt);
        date.SetStatus(COleDateTime::valid);
    } else {
        std::memcpy(field.value, in, FixedSize(field.kind));
    }
    return in + FixedSize(field.kind);
}

void StoreVariable(BoundField& field, const std::uint8_t* in, std::size_t size) {
    switch (TraitsOf(field.kind).read) {
        case FieldRead::Text:
            static_cast<CString*>(field.value)->assign(reinterpret_cast<const char*>(in), size);
            break;
        case FieldRead::Binary:
            static_cast<CByteArray*>(field.value)->assign(in, in + size);
            break;
        case FieldRead::LongBinary: {
            auto& block = *static_cast<CLongBinary*>(field.value);
            block.m_hData.assign(in, in + size);
            block.m_dwDataLength = size;
            break;
        }
        case FieldRead::None:
        case FieldRead::Integer:
        case FieldRead::Fixed:
            break;
    }
}

// A row starts with two bitmaps of one bit a field: NULL, then held as text.
std::size_t BitmapBytes(std::size_t fields) {
    return 2 * ((fields + 7) / 8);
}

bool BitSet(const std::uint8_t* bitmap, std::size_t i) {
    return (bitmap[i / 8] & (1u << (i % 8))) != 0;
}

}  // namespace

void RowCache::Reset(const std::vector<BoundField>& fields) {
    m_kinds.clear();
    for (const BoundField& field : fields) {
        m_kinds.push_back(field.kind);
    }
    m_blocks.clear();
    m_blockSizes.clear();
    m_blockUsed.clear();
    m_index.clear();
    m_count = 0;
}

std::size_t RowCache::EncodedSize(const std::vector<BoundField>& fields) {
    std::size_t size = BitmapBytes(fields.size());
    for (const BoundField& field : fields) {
        if (field.isNull) {
            continue;
        }
        if (field.heldAsText) {
            size += VarintSize(field.text.size()) + field.text.size();
            continue;
        }
        if (FixedSize(field.kind) != 0) {
            size += FixedStoredSize(field);
        } else {
            const std::uint8_t* data = nullptr;
            std::size_t length = 0;
            VariableBytes(field, data, length);
            size += VarintSize(LengthAndCut(field, length)) + length;
        }
    }
    return size;
}

std::uint8_t* RowCache::Write(const std::vector<BoundField>& fields, std::uint8_t* out) {
    const std::size_t bitmapBytes = BitmapBytes(fields.size());
    std::memset(out, 0, bitmapBytes);
    std::uint8_t* texts = out + bitmapBytes / 2;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << (i % 8));
        if (fields[i].isNull) {
            out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | bit);
        } else if (fields[i].heldAsText) {
            texts[i / 8] = static_cast<std::uint8_t>(texts[i / 8] | bit);
        }
    }
    out += bitmapBytes;
    for (const BoundField& field : fields) {
        if (field.isNull) {
            continue;
        }
        if (field.heldAsText) {
            out = WriteVarint(field.text.size(), out);
            if (!field.text.empty()) {
                std::memcpy(out, field.text.data(), field.text.size());
            }
            out += field.text.size();
            continue;
        }
        if (FixedSize(field.kind) != 0) {
            out = WriteFixed(field, out);
        } else {
            const std::uint8_t* data = nullptr;
            std::size_t length = 0;
            VariableBytes(field, data, length);
            out = WriteVarint(LengthAndCut(field, length), out);
            if (length != 0) {
                std::memcpy(out, data, length);
            }
            out += length;
        }
    }
    return out;
}

void RowCache::Append(const std::vector<BoundField>& fields) {
    const std::size_t size = EncodedSize(fields);
    if (m_blocks.empty() || m_blockUsed.back() + size > m_blockSizes.back()) {
        // Blocks start small and double up to kBlockBytes, so that a small result keeps little
        // room it does not fill; a row larger than the block gets a block of its own.
        const std::size_t grown = m_blocks.empty()
                                      ? kFirstBlockBytes
                                      : std::max(kFirstBlockBytes, 2 * m_blockSizes.back());
        const std::size_t blockSize = std::max(std::min(grown, kBlockBytes), size);
        // Rows are written before they are read: the block needs no zeroing.
        m_blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockSize));
        m_blockSizes.push_back(blockSize);
        m_blockUsed.push_back(0);
    }
    if (m_count % kIndexStep == 0) {
        m_index.push_back(Place{static_cast<std::uint32_t>(m_blocks.size() - 1),
                                static_cast<std::uint32_t>(m_blockUsed.back())});
    }
    Write(fields, m_blocks.back().get() + m_blockUsed.back());
    m_blockUsed.back() += size;
    ++m_count;
}

void RowCache::ShrinkToFit() {
    if (!m_blocks.empty() && m_blockUsed.back() < m_blockSizes.back()) {
        const std::size_t used = m_blockUsed.back();
        auto block = std::make_unique_for_overwrite<std::uint8_t[]>(used);
        if (used != 0) {
            std::memcpy(block.get(), m_blocks.back().get(), used);
        }
        m_blocks.back() = std::move(block);
        m_blockSizes.back() = used;
    }
    m_index.shrink_to_fit();
    m_blocks.shrink_to_fit();
    m_blockSizes.shrink_to_fit();
    m_blockUsed.shrink_to_fit();
}

const std::uint8_t* RowCache::Skip(const std::uint8_t* row) const {
    const std::uint8_t* bitmap = row;
    const std::uint8_t* texts = row + BitmapBytes(m_kinds.size()) / 2;
    const std::uint8_t* in = row + BitmapBytes(m_kinds.size());
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        if (BitSet(bitmap, i)) {
            continue;
        }
        const bool heldAsText = BitSet(texts, i);
        if (!heldAsText && FixedSize(m_kinds[i]) != 0) {
            in = SkipFixed(m_kinds[i], in);
        } else {
            // A value held as text stores its plain length; other variable values carry the cut
            // mark in the length's lowest bit.
            std::size_t length = 0;
            in = ReadVarint(in, length);
            in += heldAsText ? length : length >> 1;
        }
    }
    return in;
}

void RowCache::Load(long index, std::vector<BoundField>& fields) const {
    const Place& place = m_index[static_cast<std::size_t>(index / kIndexStep)];
    std::size_t block = place.block;
    const std::uint8_t* row = m_blocks[block].get() + place.offset;
    for (long skipped = index - index % kIndexStep; skipped < index; ++skipped) {
        row = Skip(row);
        // Rows never straddle blocks: a row that did not fit in a block's rest starts the next.
        if (static_cast<std::size_t>(row - m_blocks[block].get()) == m_blockUsed[block] &&
            block + 1 < m_blocks.size()) {
            ++block;
            row = m_blocks[block].get();
        }
    }
    Decode(row, fields);
}

void RowCache::Encode(const std::vector<BoundField>& fields, std::vector<std::uint8_t>& out) {
    out.resize(EncodedSize(fields));
    Write(fields, out.data());
}

void RowCache::Decode(const std::uint8_t* row, std::vector<BoundField>& fields) {
    const std::uint8_t* bitmap = row;
    const std::uint8_t* texts = row + BitmapBytes(fields.size()) / 2;
    const std::uint8_t* in = row + BitmapBytes(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        BoundField& field = fields[i];
        field.wasCut = false;
        if (BitSet(bitmap, i)) {
            SetNullValue(field);
            continue;
        }
        field.isNull = false;
        field.heldAsText = BitSet(texts, i);
        if (field.heldAsText) {
            std::size_t length = 0;
            in = ReadVarint(in, length);
            field.text.assign(reinterpret_cast<const char*>(in), length);
            in += length;
            continue;
        }
        field.text.clear();
        if (FixedSize(field.kind) != 0) {
            in = ReadFixed(field, in);
        } else {
            std::size_t length = 0;
            in = ReadVarint(in, length);
            field.wasCut = (length & 1) != 0;
            length >>= 1;
            StoreVariable(field, in, length);
            in += length;
        }
    }
}

std::size_t RowCache::MemoryBytes() const {
    std::size_t bytes = m_index.capacity() * sizeof(Place) +
                        m_blocks.capacity() * sizeof(m_blocks[0]) +
                        (m_blockSizes.capacity() + m_blockUsed.capacity()) * sizeof(std::size_t);
    for (std::size_t size : m_blockSizes) {
        bytes += size;
    }
    return bytes;
}
