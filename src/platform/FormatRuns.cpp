/*
 * Stores each line's formats either as one number or as runs, and carries them across text edits.
 * ReplaceLines joins the old lines' runs into one sequence, splices the change in, cuts the result
 * by the new lengths and puts the new lines in place of the old. Changed lines carry a flag of
 * their own, while a shared first-to-last range bounds the search for them.
 */
#include "platform/FormatRuns.h"

FormatRuns::FormatRuns() : m_lines(1) {}

int FormatRuns::FormatAt(int lineIndex, int offset) const {
    const Line& line = m_lines[static_cast<std::size_t>(lineIndex)];
    if (line.runs.empty()) {
        return line.uniform;
    }
    for (const Run& run : line.runs) {
        if (offset < run.end) {
            return run.format;
        }
    }
    // An offset at or past the line's end takes the last run's format: with runs ending at 3 and
    // 5, offset 2 falls in the first, 3 and 9 in the second.
    return line.runs.back().format;
}

void FormatRuns::GetRuns(int lineIndex, std::vector<Run>& runs) const {
    const Line& line = m_lines[static_cast<std::size_t>(lineIndex)];
    if (line.runs.empty()) {
        runs.assign(1, Run{line.length, line.uniform});
    } else {
        runs = line.runs;
    }
}

bool FormatRuns::IsUniform(int lineIndex, int* format) const {
    const Line& line = m_lines[static_cast<std::size_t>(lineIndex)];
    *format = line.uniform;
    return line.runs.empty();
}

void FormatRuns::MarkDirty(int lineIndex) {
    m_lines[static_cast<std::size_t>(lineIndex)].dirty = true;
    m_dirtyFirst = std::min(m_dirtyFirst > m_dirtyLast ? lineIndex : m_dirtyFirst, lineIndex);
    m_dirtyLast = std::max(m_dirtyLast, lineIndex);
}

void FormatRuns::MarkAllDirty() {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i].dirty = true;
    }
    m_dirtyFirst = 0;
    m_dirtyLast = LineCount() - 1;
}

void FormatRuns::AppendRun(std::vector<Run>& runs, int end, int format) const {
    // Equal neighbours merge by moving the end, so removing text inside a run leaves one run, not
    // two.
    if (!runs.empty() && runs.back().format == format) {
        runs.back().end = end;
    } else {
        runs.push_back(Run{end, format});
    }
}

void FormatRuns::Store(Line& line, std::vector<Run>& runs) {
    if (runs.size() == 1) {
        line.uniform = runs.front().format;
        line.runs.clear();
        line.runs.shrink_to_fit();
    } else {
        // The swap hands the caller the line's former runs, so the scratch vector must be cleared
        // before its next use.
        line.runs.swap(runs);
    }
}

void FormatRuns::ReplaceLines(int first, int oldLineCount, int prefix, int removed, int inserted,
                              int insertedFormat, const std::vector<int>& newLengths) {
    // The old region as one sequence of runs.
    std::vector<Run> old;
    int oldLength = 0;
    for (int i = first; i < first + oldLineCount; ++i) {
        GetRuns(i, m_scratch);
        for (const Run& run : m_scratch) {
            AppendRun(old, oldLength + run.end, run.format);
        }
        oldLength += LineLength(i);
    }
    prefix = std::clamp(prefix, 0, oldLength);
    removed = std::clamp(removed, 0, oldLength - prefix);

    // The new region: the kept start, the inserted text, the kept end.
    std::vector<Run> region;
    int start = 0;
    for (const Run& run : old) {
        if (start >= prefix) {
            break;
        }
        AppendRun(region, std::min(run.end, prefix), run.format);
        start = run.end;
    }
    if (inserted > 0) {
        AppendRun(region, prefix + inserted, insertedFormat);
    }
    // Example: one line of length 6 in format 0, prefix 2, removed 1, inserted 2 of format 7. The
    // kept start gives a run to 2 and the insertion one to 4; the old run reaches past 3, so it
    // returns shifted by 1, ending at 7.
    int keptFrom = prefix + removed;
    int shift = inserted - removed;
    for (const Run& run : old) {
        if (run.end > keptFrom) {
            AppendRun(region, run.end + shift, run.format);
        }
    }
    int regionLength = region.empty() ? 0 : region.back().end;
    int newLength = 0;
    for (int length : newLengths) {
        newLength += length;
    }
    // The caller's lengths are the editor's own; should they disagree, they win.
    if (region.empty()) {
        region.push_back(Run{newLength, insertedFormat});
    } else if (regionLength != newLength) {
        // Runs that begin at or after the new length go, then the last one left is cut or
        // stretched to it: ends 2, 4, 7 with length 3 become 2, 3.
        while (region.size() > 1 && region[region.size() - 2].end >= newLength) {
            region.pop_back();
        }
        region.back().end = newLength;
    }

    // Cut the region into the new lines.
    std::vector<Line> lines(newLengths.size());
    std::size_t runIndex = 0;
    int lineStart = 0;
    for (std::size_t i = 0; i < newLengths.size(); ++i) {
        int lineEnd = lineStart + newLengths[i];
        m_scratchOut.clear();
        while (runIndex < region.size()) {
            const Run& run = region[runIndex];
            AppendRun(m_scratchOut, std::min(run.end, lineEnd) - lineStart, run.format);
            if (run.end > lineEnd) {
                break;
            }
            ++runIndex;
        }
        lines[i].length = newLengths[i];
        if (m_scratchOut.empty()) {
            m_scratchOut.push_back(Run{newLengths[i], insertedFormat});
        }
        Store(lines[i], m_scratchOut);
        lines[i].dirty = true;
        lineStart = lineEnd;
    }

    // Move the marks of the lines after the region with them.
    int newLineCount = static_cast<int>(lines.size());
    int delta = newLineCount - oldLineCount;
    int regionLast = first + std::max(newLineCount, 1) - 1;
    if (HasDirtyLines()) {
        m_dirtyFirst = m_dirtyFirst < first                   ? m_dirtyFirst
                       : m_dirtyFirst >= first + oldLineCount ? m_dirtyFirst + delta
                                                              : first;
        m_dirtyLast = m_dirtyLast < first                   ? m_dirtyLast
                      : m_dirtyLast >= first + oldLineCount ? m_dirtyLast + delta
                                                            : regionLast;
    }
    if (newLineCount > 0) {
        m_dirtyFirst = HasDirtyLines() ? std::min(m_dirtyFirst, first) : first;
        m_dirtyLast = std::max(m_dirtyLast, regionLast);
    }

    m_lines.Replace(static_cast<std::size_t>(first), static_cast<std::size_t>(oldLineCount), lines);
    m_totalLength += newLength - oldLength;
}
