#pragma once

#include <algorithm>
#include <vector>

#include "platform/ChunkedVector.h"

// The character formats of an editor's text, kept line by line as the source of truth for what
// the editor shows. A line is one text block of the editor with its line break (the last line
// ends with the end-of-text mark instead), so a line of n characters has length n + 1. Each line
// is covered by runs of format numbers; what a number means is the owner's business, 0 being the
// control's default.
//
// Text changes keep the formats where a rich edit control keeps them: the characters before and
// after the change keep theirs, inserted text takes one format given by the caller, and lines that
// are split or merged keep the formats of their pieces.
//
// Lines whose formats changed are marked until the owner takes them (TakeDirtyLines), so that the
// owner can show many changes at once.
class FormatRuns {
  public:
    struct Run {
        int end;  // exclusive, from the line's start
        int format;
    };

    FormatRuns();

    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int LineLength(int line) const { return m_lines[static_cast<std::size_t>(line)].length; }
    // Sum of all line lengths: the text's characters, its line breaks and the end-of-text mark.
    long long TotalLength() const { return m_totalLength; }

    int FormatAt(int line, int offset) const;
    // The line's runs in order; the last one ends at the line's length.
    void GetRuns(int line, std::vector<Run>& runs) const;
    bool IsUniform(int line, int* format) const;
    // Calls `visit(run start, run end, format)` for each run of the line that holds characters
    // of [from, to), in order; finds the first by halving.
    template <class Visit>
    void ForEachRun(int line, int from, int to, Visit visit) const;

    // Gives characters [from, to) of the line (clipped to the line) the format `map(old format)`.
    template <class Map>
    void Apply(int line, int from, int to, Map map);

    // A part [from, to) of a line that ApplyPieces gives a change; `change` is the caller's tag.
    struct Piece {
        int from;
        int to;
        int change;
    };
    // Apply of each piece (in ascending order, none overlapping another) in one pass over the
    // line's runs: characters of a piece get `map(piece.change, old format)`.
    template <class Map>
    void ApplyPieces(int line, const std::vector<Piece>& pieces, Map map);

    // The text of lines [first, first + oldLineCount) changed: `prefix` characters from the start
    // of `first` are kept, then `removed` characters gave way to `inserted` characters of format
    // `insertedFormat`, and the rest are kept. The changed region now forms lines of `newLengths`.
    void ReplaceLines(int first, int oldLineCount, int prefix, int removed, int inserted,
                      int insertedFormat, const std::vector<int>& newLengths);

    // Calls `take(line)` for every marked line in ascending order and clears the marks.
    template <class Take>
    void TakeDirtyLines(Take take);
    bool HasDirtyLines() const { return m_dirtyFirst <= m_dirtyLast; }
    void MarkAllDirty();

  private:
    struct Line {
        int length = 1;
        int uniform = 0;  // the format of the whole line while `runs` is empty
        bool dirty = false;
        std::vector<Run> runs;
    };

    void MarkDirty(int line);
    void Store(Line& line, std::vector<Run>& runs);
    void AppendRun(std::vector<Run>& runs, int end, int format) const;

    ChunkedVector<Line> m_lines;
    long long m_totalLength = 1;
    int m_dirtyFirst = 1;
    int m_dirtyLast = 0;
    std::vector<Run> m_scratch;
    std::vector<Run> m_scratchOut;
};

template <class Map>
void FormatRuns::Apply(int lineIndex, int from, int to, Map map) {
    Line& line = m_lines[static_cast<std::size_t>(lineIndex)];
    from = from < 0 ? 0 : from;
    to = to > line.length ? line.length : to;
    if (from >= to) {
        return;
    }
    if (line.runs.empty()) {
        int mapped = map(line.uniform);
        if (mapped == line.uniform) {
            return;
        }
        if (from == 0 && to == line.length) {
            line.uniform = mapped;
            MarkDirty(lineIndex);
            return;
        }
        // Room for the runs a few constructs make, so that the first ones do not each grow it.
        line.runs.reserve(8);
        line.runs.assign(1, Run{line.length, line.uniform});
    }
    // Only the runs that hold [from, to), and one on either side to merge with, are rebuilt.
    std::vector<Run>& runs = line.runs;
    auto byEnd = [](int at, const Run& run) { return at < run.end; };
    std::size_t first = static_cast<std::size_t>(
        std::upper_bound(runs.begin(), runs.end(), from, byEnd) - runs.begin());
    std::size_t last =
        static_cast<std::size_t>(std::upper_bound(runs.begin() + static_cast<std::ptrdiff_t>(first),
                                                  runs.end(), to - 1, byEnd) -
                                 runs.begin());
    first = first > 0 ? first - 1 : first;
    last = last + 1 < runs.size() ? last + 1 : runs.size() - 1;
    m_scratchOut.clear();
    int start = first == 0 ? 0 : runs[first - 1].end;
    bool changed = false;
    for (std::size_t k = first; k <= last; ++k) {
        const Run& run = runs[k];
        // The run's part before `from`, its part inside [from, to) and its part after `to`.
        int beforeEnd = std::min(run.end, from);
        if (beforeEnd > start) {
            AppendRun(m_scratchOut, beforeEnd, run.format);
        }
        int insideStart = std::max(start, from);
        int insideEnd = std::min(run.end, to);
        if (insideEnd > insideStart) {
            int mapped = map(run.format);
            changed = changed || mapped != run.format;
            AppendRun(m_scratchOut, insideEnd, mapped);
        }
        if (run.end > std::max(start, to)) {
            AppendRun(m_scratchOut, run.end, run.format);
        }
        start = run.end;
    }
    if (!changed) {
        if (runs.size() == 1) {
            runs.clear();
        }
        return;
    }
    const auto begin = runs.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = runs.begin() + static_cast<std::ptrdiff_t>(last + 1);
    const auto replaced = static_cast<std::size_t>(end - begin);
    if (replaced >= m_scratchOut.size()) {
        std::copy(m_scratchOut.begin(), m_scratchOut.end(), begin);
        runs.erase(begin + static_cast<std::ptrdiff_t>(m_scratchOut.size()), end);
    } else {
        std::copy(m_scratchOut.begin(),
                  m_scratchOut.begin() + static_cast<std::ptrdiff_t>(replaced), begin);
        runs.insert(end, m_scratchOut.begin() + static_cast<std::ptrdiff_t>(replaced),
                    m_scratchOut.end());
    }
    if (runs.size() == 1) {
        line.uniform = runs.front().format;
        runs.clear();
        runs.shrink_to_fit();
    }
    MarkDirty(lineIndex);
}

template <class Map>
void FormatRuns::ApplyPieces(int lineIndex, const std::vector<Piece>& pieces, Map map) {
    Line& line = m_lines[static_cast<std::size_t>(lineIndex)];
    GetRuns(lineIndex, m_scratch);
    m_scratchOut.clear();
    std::size_t run = 0;
    int at = 0;
    // The old runs over [at, to), each format made what `format(old)` answers.
    auto copyTo = [&](int to, auto format) {
        while (at < to) {
            const Run& old = m_scratch[run];
            const int end = std::min(old.end, to);
            AppendRun(m_scratchOut, end, format(old.format));
            at = end;
            if (end == old.end) {
                ++run;
            }
        }
    };
    for (const Piece& piece : pieces) {
        const int from = std::max(piece.from, at);
        const int to = std::min(piece.to, line.length);
        if (from >= to) {
            continue;
        }
        copyTo(from, [](int old) { return old; });
        copyTo(to, [&](int old) { return map(piece.change, old); });
    }
    copyTo(line.length, [](int old) { return old; });
    const bool same = m_scratchOut.size() == m_scratch.size() &&
                      std::equal(m_scratchOut.begin(), m_scratchOut.end(), m_scratch.begin(),
                                 [](const Run& one, const Run& other) {
                                     return one.end == other.end && one.format == other.format;
                                 });
    if (same) {
        return;
    }
    if (m_scratchOut.size() == 1) {
        line.uniform = m_scratchOut.front().format;
        line.runs.clear();
        line.runs.shrink_to_fit();
    } else {
        line.runs.assign(m_scratchOut.begin(), m_scratchOut.end());
    }
    MarkDirty(lineIndex);
}

template <class Visit>
void FormatRuns::ForEachRun(int lineIndex, int from, int to, Visit visit) const {
    const Line& line = m_lines[static_cast<std::size_t>(lineIndex)];
    if (line.runs.empty()) {
        if (from < line.length && to > 0) {
            visit(0, line.length, line.uniform);
        }
        return;
    }
    auto run = std::upper_bound(line.runs.begin(), line.runs.end(), from,
                                [](int at, const Run& each) { return at < each.end; });
    int start = run == line.runs.begin() ? 0 : std::prev(run)->end;
    for (; run != line.runs.end() && start < to; ++run) {
        visit(start, run->end, run->format);
        start = run->end;
    }
}

template <class Take>
void FormatRuns::TakeDirtyLines(Take take) {
    int first = m_dirtyFirst;
    int last = m_dirtyLast;
    m_dirtyFirst = 1;
    m_dirtyLast = 0;
    for (int i = first; i <= last; ++i) {
        Line& line = m_lines[static_cast<std::size_t>(i)];
        if (line.dirty) {
            line.dirty = false;
            take(i);
        }
    }
}
