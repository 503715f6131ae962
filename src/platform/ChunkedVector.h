#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// A sequence kept in chunks of a bounded size, so that replacing items anywhere costs the items of
// a chunk or two and a pass over the chunk starts, never a move or a regrowth of the whole
// sequence: a change far from the last one costs what a change next to it costs.
//
// Every chunk but a sole one holds from kChunk / 2 to 2 * kChunk items. Looking an item up by its
// index is a binary search over the chunks, or nothing when the item lies in the chunk of the last
// look-up or the next one, as in a walk through the sequence.
template <class T>
class ChunkedVector {
  public:
    static constexpr std::size_t kChunk = 512;

    explicit ChunkedVector(std::size_t count) {
        std::vector<T> items(count);
        Replace(0, 0, items);
    }

    std::size_t size() const { return m_starts.back(); }
    T& operator[](std::size_t index) {
        std::size_t chunk = Find(index);
        return m_chunks[chunk][index - m_starts[chunk]];
    }
    const T& operator[](std::size_t index) const {
        std::size_t chunk = Find(index);
        return m_chunks[chunk][index - m_starts[chunk]];
    }

    // Replaces items [first, first + count) by `items`, which are moved from.
    void Replace(std::size_t first, std::size_t count, std::vector<T>& items) {
        // The chunks that hold the replaced items, or the one the new items go into.
        std::size_t firstChunk = 0;
        std::size_t lastChunk = 0;
        if (!m_chunks.empty()) {
            firstChunk = Find(std::min(first, size() - 1));
            lastChunk = count > 0 ? Find(std::min(first + count, size()) - 1) : firstChunk;
            std::size_t keptSize = m_starts[lastChunk + 1] - m_starts[firstChunk] - count;
            if (firstChunk == lastChunk && ReplaceInChunk(firstChunk, first, count, items)) {
                return;
            }
            // Small leftovers join a neighbour, so that chunks stay few.
            if (keptSize + items.size() < kChunk / 2) {
                if (lastChunk + 1 < m_chunks.size()) {
                    ++lastChunk;
                } else if (firstChunk > 0) {
                    --firstChunk;
                }
            }
        }

        std::vector<T> merged;
        if (!m_chunks.empty()) {
            std::size_t regionStart = m_starts[firstChunk];
            std::size_t regionEnd = m_starts[lastChunk + 1];
            merged.reserve(regionEnd - regionStart - count + items.size());
            for (std::size_t c = firstChunk; c <= lastChunk; ++c) {
                std::size_t index = m_starts[c];
                for (T& item : m_chunks[c]) {
                    if (index == first) {
                        std::move(items.begin(), items.end(), std::back_inserter(merged));
                    }
                    if (index < first || index >= first + count) {
                        merged.push_back(std::move(item));
                    }
                    ++index;
                }
            }
            if (first >= regionEnd) {
                std::move(items.begin(), items.end(), std::back_inserter(merged));
            }
        } else {
            merged = std::move(items);
        }

        // Cut into chunks of equal size, at most 2 * kChunk each.
        std::vector<std::vector<T>> chunks;
        std::size_t pieces =
            merged.size() <= 2 * kChunk ? 1 : (merged.size() + kChunk - 1) / kChunk;
        if (!merged.empty()) {
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                auto from =
                    merged.begin() + static_cast<std::ptrdiff_t>(merged.size() * piece / pieces);
                auto to = merged.begin() +
                          static_cast<std::ptrdiff_t>(merged.size() * (piece + 1) / pieces);
                chunks.emplace_back(std::make_move_iterator(from), std::make_move_iterator(to));
            }
        }
        auto chunkAt = [&](std::size_t c) {
            return m_chunks.begin() + static_cast<std::ptrdiff_t>(c);
        };
        std::size_t start = m_starts[firstChunk];
        if (m_chunks.empty()) {
            m_chunks = std::move(chunks);
        } else {
            m_chunks.erase(chunkAt(firstChunk), chunkAt(lastChunk + 1));
            m_chunks.insert(chunkAt(firstChunk), std::make_move_iterator(chunks.begin()),
                            std::make_move_iterator(chunks.end()));
        }

        m_starts.resize(m_chunks.size() + 1);
        for (std::size_t c = firstChunk; c < m_chunks.size(); ++c) {
            m_starts[c] = start;
            start += m_chunks[c].size();
        }
        m_starts.back() = start;
        m_lastChunk = 0;
    }

  private:
    // A replacement that leaves its chunk within the chunk sizes is made in place: a line typed or
    // joined moves the items after it in its chunk, without new chunks or a copy of the old one.
    bool ReplaceInChunk(std::size_t chunk, std::size_t first, std::size_t count,
                        std::vector<T>& items) {
        std::vector<T>& held = m_chunks[chunk];
        const std::size_t newSize = held.size() - count + items.size();
        const bool sole = m_chunks.size() == 1;
        if (newSize == 0 || newSize > 2 * kChunk || (!sole && newSize < kChunk / 2)) {
            return false;
        }
        auto at = held.begin() + static_cast<std::ptrdiff_t>(first - m_starts[chunk]);
        at = held.erase(at, at + static_cast<std::ptrdiff_t>(count));
        held.insert(at, std::make_move_iterator(items.begin()),
                    std::make_move_iterator(items.end()));
        for (std::size_t c = chunk + 1; c < m_starts.size(); ++c) {
            m_starts[c] = m_starts[c] + items.size() - count;
        }
        return true;
    }

    // The chunk holding the item at `index` (which must exist).
    std::size_t Find(std::size_t index) const {
        if (index < m_starts[m_lastChunk] || index >= m_starts[m_lastChunk + 1]) {
            if (m_lastChunk + 2 < m_starts.size() && index >= m_starts[m_lastChunk + 1] &&
                index < m_starts[m_lastChunk + 2]) {
                ++m_lastChunk;
            } else {
                auto after = std::upper_bound(m_starts.begin(), m_starts.end(), index);
                m_lastChunk = static_cast<std::size_t>(after - m_starts.begin()) - 1;
            }
        }
        return m_lastChunk;
    }

    std::vector<std::vector<T>> m_chunks;
    // The index of each chunk's first item, and the size of the sequence after them.
    std::vector<std::size_t> m_starts{0};
    mutable std::size_t m_lastChunk = 0;
};
