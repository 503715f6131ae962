#include "platform/grid/CGXLineSizes.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/grid/CGXArchive.h"

CGXLineSizes::CGXLineSizes(int defaultSize) : m_defaultSize(std::max(defaultSize, 1)) {
    Rebuild();
}

void CGXLineSizes::SetDefaultSize(int size) {
    std::map<ROWCOL, int> sizes;
    for (const Line& line : m_lines) {
        sizes[line.index] = line.size;
    }
    m_defaultSize = std::max(size, 1);
    m_lines.clear();
    for (const auto& [index, lineSize] : sizes) {
        if (lineSize != m_defaultSize) {
            m_lines.push_back(Line{index, lineSize});
        }
    }
    Rebuild();
}

int CGXLineSizes::Size(ROWCOL line) const {
    auto found =
        std::lower_bound(m_lines.begin(), m_lines.end(), line,
                         [](const Line& entry, ROWCOL index) { return entry.index < index; });
    return found != m_lines.end() && found->index == line ? found->size : m_defaultSize;
}

void CGXLineSizes::SetSize(ROWCOL line, int size) {
    size = std::max(size, 0);
    auto found =
        std::lower_bound(m_lines.begin(), m_lines.end(), line,
                         [](const Line& entry, ROWCOL index) { return entry.index < index; });
    bool present = found != m_lines.end() && found->index == line;
    if (size == m_defaultSize) {
        if (present) {
            m_lines.erase(found);
        }
    } else if (present) {
        found->size = size;
    } else {
        m_lines.insert(found, Line{line, size});
    }
    Rebuild();
}

void CGXLineSizes::SetSizes(ROWCOL first, ROWCOL last, int size) {
    if (first > last) {
        return;
    }
    size = std::max(size, 0);
    std::vector<Line> kept;
    for (const Line& line : m_lines) {
        if (line.index < first || line.index > last) {
            kept.push_back(line);
        }
    }
    if (size != m_defaultSize) {
        for (ROWCOL index = first;; ++index) {
            kept.push_back(Line{index, size});
            if (index == last) {
                break;
            }
        }
        std::sort(kept.begin(), kept.end(),
                  [](const Line& a, const Line& b) { return a.index < b.index; });
    }
    m_lines = std::move(kept);
    Rebuild();
}

void CGXLineSizes::SetSizes(ROWCOL first, std::span<const int> sizes) {
    if (sizes.empty()) {
        return;
    }
    const ROWCOL last = first + static_cast<ROWCOL>(sizes.size() - 1);
    std::vector<Line> merged;
    merged.reserve(m_lines.size() + sizes.size());
    auto kept = m_lines.begin();
    for (; kept != m_lines.end() && kept->index < first; ++kept) {
        merged.push_back(*kept);
    }
    for (ROWCOL line = first;; ++line) {
        const int size = std::max(sizes[line - first], 0);
        if (size != m_defaultSize) {
            merged.push_back(Line{line, size});
        }
        if (line == last) {
            break;
        }
    }
    for (; kept != m_lines.end(); ++kept) {
        if (kept->index > last) {
            merged.push_back(*kept);
        }
    }
    m_lines = std::move(merged);
    Rebuild();
}

void CGXLineSizes::Rebuild() {
    m_extraBefore.assign(m_lines.size() + 1, 0);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_extraBefore[i + 1] = m_extraBefore[i] + (m_lines[i].size - m_defaultSize);
    }
}

std::int64_t CGXLineSizes::Position(ROWCOL line) const {
    std::int64_t position = static_cast<std::int64_t>(line) * m_defaultSize;
    if (m_lines.empty()) {
        return position;
    }
    auto found =
        std::lower_bound(m_lines.begin(), m_lines.end(), line,
                         [](const Line& entry, ROWCOL index) { return entry.index < index; });
    return position + m_extraBefore[static_cast<size_t>(found - m_lines.begin())];
}

ROWCOL CGXLineSizes::LineAt(std::int64_t position) const {
    if (position < 0) {
        return 0;
    }
    auto lineOf = [](std::int64_t value) {
        return static_cast<ROWCOL>(std::min<std::int64_t>(value, kUpToTheEnd));
    };
    if (m_lines.empty()) {
        return lineOf(position / m_defaultSize);
    }
    // The last set line that starts at or before the position.
    size_t low = 0;
    size_t high = m_lines.size();
    while (low < high) {
        size_t middle = (low + high) / 2;
        std::int64_t start = static_cast<std::int64_t>(m_lines[middle].index) * m_defaultSize +
                             m_extraBefore[middle];
        if (start <= position) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) {
        return lineOf(position / m_defaultSize);
    }
    const Line& line = m_lines[low - 1];
    std::int64_t start =
        static_cast<std::int64_t>(line.index) * m_defaultSize + m_extraBefore[low - 1];
    if (position < start + line.size) {
        return line.index;
    }
    return lineOf(line.index + 1 + (position - start - line.size) / m_defaultSize);
}

namespace {

template <typename Lines>
std::map<ROWCOL, int> ToMap(const Lines& lines) {
    std::map<ROWCOL, int> sizes;
    for (const auto& line : lines) {
        sizes[line.index] = line.size;
    }
    return sizes;
}

}  // namespace

void CGXLineSizes::Remap(const LineMapping& mapping) {
    std::map<ROWCOL, int> sizes = ToMap(m_lines);
    RemapLines(sizes, mapping);
    m_lines.clear();
    for (const auto& [index, size] : sizes) {
        m_lines.push_back(Line{index, size});
    }
    Rebuild();
}

void CGXLineSizes::InsertLines(ROWCOL line, ROWCOL count) {
    Remap(InsertMapping(line, count));
}

void CGXLineSizes::RemoveLines(ROWCOL first, ROWCOL last) {
    if (first <= last) {
        Remap(RemoveMapping(first, last));
    }
}

void CGXLineSizes::MoveLines(ROWCOL first, ROWCOL last, ROWCOL destination) {
    Remap(MoveMapping(first, last, destination));
}

void CGXLineSizes::ReorderLines(ROWCOL first, const std::vector<ROWCOL>& order) {
    Remap(ReorderMapping(first, order));
}

void CGXLineSizes::Serialize(CGXArchive& archive) {
    if (archive.IsStoring()) {
        archive << static_cast<LONG>(m_defaultSize) << static_cast<DWORD>(m_lines.size());
        for (const Line& line : m_lines) {
            archive << static_cast<DWORD>(line.index) << static_cast<LONG>(line.size);
        }
        return;
    }
    LONG defaultSize = 0;
    DWORD count = 0;
    archive >> defaultSize >> count;
    // Stored bytes may name a line twice or give a size below 0; the running sums hold only for
    // one entry per line, none negative and none at the default size, as SetSize keeps them.
    std::map<ROWCOL, int> sizes;
    for (DWORD i = 0; i < count; ++i) {
        DWORD index = 0;
        LONG size = 0;
        archive >> index >> size;
        sizes[index] = std::max<int>(size, 0);
    }
    m_defaultSize = std::max<int>(defaultSize, 1);
    m_lines.clear();
    for (const auto& [index, size] : sizes) {
        if (size != m_defaultSize) {
            m_lines.push_back(Line{index, size});
        }
    }
    Rebuild();
}

bool CGXLineSizes::operator==(const CGXLineSizes& other) const {
    if (m_defaultSize != other.m_defaultSize || m_lines.size() != other.m_lines.size()) {
        return false;
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].index != other.m_lines[i].index ||
            m_lines[i].size != other.m_lines[i].size) {
            return false;
        }
    }
    return true;
}
