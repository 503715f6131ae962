#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// A sequence with a gap at the place of the last change, so that changes near each other (the
// lines a user types into) cost nothing to move the rest of the sequence; a change elsewhere
// first moves the gap there, at the cost of the items in between.
template <class T>
class GapBuffer {
  public:
    explicit GapBuffer(std::size_t count) : m_items(count), m_gapStart(count), m_gapEnd(count) {}

    std::size_t size() const { return m_items.size() - (m_gapEnd - m_gapStart); }
    T& operator[](std::size_t index) { return m_items[Slot(index)]; }
    const T& operator[](std::size_t index) const { return m_items[Slot(index)]; }

    // Replaces items [first, first + count) by `items`.
    void Replace(std::size_t first, std::size_t count, std::vector<T>& items) {
        MoveGap(first + count);
        for (std::size_t i = first; i < first + count; ++i) {
            m_items[i] = T();
        }
        m_gapStart = first;
        if (m_gapEnd - m_gapStart < items.size()) {
            Grow(items.size());
        }
        std::move(items.begin(), items.end(), m_items.begin() + static_cast<long>(m_gapStart));
        m_gapStart += items.size();
    }

  private:
    std::size_t Slot(std::size_t index) const {
        return index < m_gapStart ? index : index + (m_gapEnd - m_gapStart);
    }

    void MoveGap(std::size_t position) {
        if (m_gapStart == m_gapEnd) {
            // No gap: nothing to move (and items must not be moved onto themselves).
            m_gapStart = position;
            m_gapEnd = position;
            return;
        }
        auto items = m_items.begin();
        if (position < m_gapStart) {
            std::size_t moved = m_gapStart - position;
            std::move_backward(items + static_cast<long>(position),
                               items + static_cast<long>(m_gapStart),
                               items + static_cast<long>(m_gapEnd));
            m_gapStart = position;
            m_gapEnd -= moved;
        } else if (position > m_gapStart) {
            std::size_t moved = position - m_gapStart;
            std::move(items + static_cast<long>(m_gapEnd),
                      items + static_cast<long>(m_gapEnd + moved),
                      items + static_cast<long>(m_gapStart));
            m_gapStart = position;
            m_gapEnd += moved;
        }
    }

    void Grow(std::size_t needed) {
        std::size_t gap = std::max(needed, size() / 2 + 16);
        std::vector<T> grown(size() + gap);
        auto items = m_items.begin();
        std::move(items, items + static_cast<long>(m_gapStart), grown.begin());
        std::move(items + static_cast<long>(m_gapEnd), m_items.end(),
                  grown.begin() + static_cast<long>(m_gapStart + gap));
        m_gapEnd = m_gapStart + gap;
        m_items.swap(grown);
    }

    std::vector<T> m_items;
    std::size_t m_gapStart;
    std::size_t m_gapEnd;
};
