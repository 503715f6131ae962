#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/BoundField.h"

// The rows a recordset has fetched from a driver that cannot scroll, kept so that it can move
// back to them. Rows are packed one after another into blocks (growing from small ones to large
// ones): a NULL bitmap and a bitmap of
// the values held as text, then each non-NULL value: integers as varints, timestamps of whole
// seconds in 8 bytes, other fixed-size kinds as their bytes, and texts and binaries as a length
// (with the mark of a value cut on reading) and their bytes. Every 64th row's place is indexed; a
// row between is found by skipping from there.
//
// Contract: rows are appended in order and never changed; Load takes an index below Count().
class RowCache {
  public:
    // Empties the cache for rows of fields of these kinds.
    void Reset(const std::vector<BoundField>& fields);
    long Count() const { return m_count; }
    // Appends the values the fields hold now.
    void Append(const std::vector<BoundField>& fields);
    // After the last row: the last block is cut to the bytes its rows use and the index to its
    // entries, so that a result of any size holds little beyond its packed rows. Rows appended
    // later start a new block.
    void ShrinkToFit();
    // Puts row `index`'s values (and NULL flags) into the fields' buffers.
    void Load(long index, std::vector<BoundField>& fields) const;
    // Bytes held: the blocks and the index.
    std::size_t MemoryBytes() const;

    // One row's packed form on its own, for rows kept outside the blocks.
    static void Encode(const std::vector<BoundField>& fields, std::vector<std::uint8_t>& out);
    static void Decode(const std::uint8_t* row, std::vector<BoundField>& fields);

  private:
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
    };
    static std::size_t EncodedSize(const std::vector<BoundField>& fields);
    static std::uint8_t* Write(const std::vector<BoundField>& fields, std::uint8_t* out);
    const std::uint8_t* Skip(const std::uint8_t* row) const;

    static constexpr std::size_t kFirstBlockBytes = 16 * 1024;
    static constexpr std::size_t kBlockBytes = 256 * 1024;
    static constexpr long kIndexStep = 64;

    std::vector<FieldKind> m_kinds;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::vector<std::size_t> m_blockUsed;
    std::vector<Place> m_index;
    long m_count = 0;
};
