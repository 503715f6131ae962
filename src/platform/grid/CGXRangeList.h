#pragma once

#include <vector>

#include "platform/grid/CGXRange.h"

// The ranges of a selection, in the order they were made; the last one is the one being extended.
class CGXRangeList {
  public:
    BOOL IsEmpty() const { return m_ranges.empty(); }
    size_t Count() const { return m_ranges.size(); }
    const std::vector<CGXRange>& Ranges() const { return m_ranges; }
    const CGXRange& operator[](size_t index) const { return m_ranges[index]; }
    CGXRange* Last() { return m_ranges.empty() ? nullptr : &m_ranges.back(); }

    void Add(const CGXRange& range) { m_ranges.push_back(range); }
    void Clear() { m_ranges.clear(); }

    BOOL Contains(ROWCOL row, ROWCOL column) const;
    BOOL AnyRows() const;
    // Some range is whole rows, the whole table, or a block that covers column 0.
    BOOL AnyRowSelection() const;
    // Some range is whole columns or the whole table.
    BOOL AnyColumnSelection() const;

  private:
    std::vector<CGXRange> m_ranges;
};
