#pragma once

#include <cstdint>
#include <vector>

// Which record (or field) each grid row (or column) shows, once rows or columns have been
// inserted, removed, moved or sorted. The data source itself is never reordered: the grid only
// rewrites this map. An entry of 0, and every position beyond the last entry, means the position
// shows the record of its own number; positions of 0x7FFFFFFF and above (unsigned) always map to
// themselves.
class PositionMap {
  public:
    using Position = std::int32_t;

    bool IsEmpty() const { return m_entries.empty(); }
    Position Size() const { return static_cast<Position>(m_entries.size()); }
    void Clear() { m_entries.clear(); }
    const std::vector<Position>& Entries() const { return m_entries; }
    void Assign(std::vector<Position> entries) { m_entries = std::move(entries); }

    // The record (field) shown at the position.
    Position SourceOf(Position position) const;

    // `count` new positions at `at`, showing sources beyond the `end` positions there are now
    // (end + 1, end + 2, ...).
    void Insert(Position at, Position count, Position end);
    // Removes the positions first..last of the `end` positions there are (last already limited to
    // end by the caller).
    void Remove(Position first, Position last, Position end);
    // Moves the block first..last so that it stands before the position `before` had (counted as
    // before the move). Answers whether the map changed.
    bool Move(Position first, Position last, Position before);
    // A sort of the positions top, top + 1, ...: oldOffsets[i] is the offset from top of the
    // position now shown at top + i. Positions outside the range keep their sources.
    void ApplyOrder(Position top, const std::vector<Position>& oldOffsets);

  private:
    // Grows the map to `size` entries and writes their own number into the 0 entries of
    // first..last.
    void Materialise(Position first, Position last, Position size);

    std::vector<Position> m_entries;
};
