#include "platform/grid/CGXRangeList.h"

#include <algorithm>

BOOL CGXRangeList::Contains(ROWCOL row, ROWCOL column) const {
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [&](const CGXRange& range) { return range.Contains(row, column); });
}

BOOL CGXRangeList::AnyRows() const {
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [](const CGXRange& range) { return range.IsRows(); });
}

BOOL CGXRangeList::AnyRowSelection() const {
    return std::any_of(m_ranges.begin(), m_ranges.end(), [](const CGXRange& range) {
        return range.IsRows() || range.IsTable() || (range.IsCells() && range.left == 0);
    });
}

BOOL CGXRangeList::AnyColumnSelection() const {
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [](const CGXRange& range) { return range.IsColumns() || range.IsTable(); });
}
