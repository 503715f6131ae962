#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/grid/GridTypes.h"
#include "platform/grid/LineRemap.h"

class CGXArchive;

// The sizes of the grid's rows (or columns) in pixels: one default size and the lines that differ
// from it. Positions are cumulative sums: with no line set apart they are computed (index times
// the default size); otherwise from the set lines' running sums by binary search. Lines at the
// default size take no room.
class CGXLineSizes {
  public:
    explicit CGXLineSizes(int defaultSize = 18);

    void SetDefaultSize(int size);
    int Size(ROWCOL line) const;
    // Sets one line's size; the default size removes the line's entry.
    void SetSize(ROWCOL line, int size);
    void SetSizes(ROWCOL first, ROWCOL last, int size);
    // Sets line first + i to sizes[i], rebuilding the positions once.
    void SetSizes(ROWCOL first, std::span<const int> sizes);
    // Whether every line has the default size.
    BOOL AllDefault() const { return m_lines.empty(); }
    size_t CustomCount() const { return m_lines.size(); }

    // The position of a line's start: the sum of the sizes of the lines before it.
    std::int64_t Position(ROWCOL line) const;
    // The line whose span holds the position (lines of size 0 hold nothing): the last line whose
    // start is at or before it.
    ROWCOL LineAt(std::int64_t position) const;

    // The set sizes move with the lines.
    void InsertLines(ROWCOL line, ROWCOL count);
    void RemoveLines(ROWCOL first, ROWCOL last);
    void MoveLines(ROWCOL first, ROWCOL last, ROWCOL destination);
    void ReorderLines(ROWCOL first, const std::vector<ROWCOL>& order);
    // Every line back to the default size.
    void Reset() { m_lines.clear(); }

    void Serialize(CGXArchive& archive);
    bool operator==(const CGXLineSizes& other) const;

  private:
    struct Line {
        ROWCOL index;
        int size;
    };
    void Rebuild();
    // The set sizes go to the lines the mapping gives; those of removed lines are dropped.
    void Remap(const LineMapping& mapping);

    int m_defaultSize;
    // Sorted by index.
    std::vector<Line> m_lines;
    // m_extraBefore[i]: the sum of (size - default) of the set lines before m_lines[i].
    std::vector<std::int64_t> m_extraBefore;
};
