#include "results/PositionMap.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kOpenEnd = 0x7FFFFFFF;

}  // namespace

PositionMap::Position PositionMap::SourceOf(Position position) const {
    if (static_cast<std::uint32_t>(position) >= kOpenEnd || position >= Size()) {
        return position;
    }
    Position entry = m_entries[static_cast<std::size_t>(position)];
    return entry == 0 ? position : entry;
}

void PositionMap::Materialise(Position first, Position last, Position size) {
    if (Size() < size) {
        m_entries.resize(static_cast<std::size_t>(size), 0);
    }
    for (Position at = std::max<Position>(first, 0); at <= last && at < Size(); ++at) {
        Position& entry = m_entries[static_cast<std::size_t>(at)];
        if (entry == 0) {
            entry = at;
        }
    }
}

void PositionMap::Insert(Position at, Position count, Position end) {
    if (count <= 0 || at < 0) {
        return;
    }
    Materialise(at, end, std::max(end + 1, at));
    std::vector<Position> added(static_cast<std::size_t>(count));
    for (Position i = 0; i < count; ++i) {
        added[static_cast<std::size_t>(i)] = end + 1 + i;
    }
    m_entries.insert(m_entries.begin() + at, added.begin(), added.end());
}

void PositionMap::Remove(Position first, Position last, Position end) {
    if (first < 0 || last < first) {
        return;
    }
    m_entries.resize(static_cast<std::size_t>(end + 1), 0);
    Materialise(first, end, end + 1);
    if (first < Size()) {
        Position count = std::min(last - first + 1, Size() - first);
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + first + count);
    }
}

bool PositionMap::Move(Position first, Position last, Position before) {
    if (first < 0 || last < first || before < 0 || before == first) {
        return false;
    }
    Position low = std::min(first, before);
    Position high = std::max(last, before);
    Materialise(low, high, high + 1);
    auto at = [this](Position position) { return m_entries.begin() + position; };
    if (before > last) {
        std::rotate(at(first), at(last + 1), at(before));
    } else if (before < first) {
        std::rotate(at(before), at(first), at(last + 1));
    }
    return true;
}

void PositionMap::ApplyOrder(Position top, const std::vector<Position>& oldOffsets) {
    if (top < 0 || oldOffsets.empty()) {
        return;
    }
    std::vector<Position> sources;
    sources.reserve(oldOffsets.size());
    for (Position offset : oldOffsets) {
        sources.push_back(SourceOf(top + offset));
    }
    const auto count = static_cast<Position>(oldOffsets.size());
    Materialise(top, top + count - 1, top + count);
    std::copy(sources.begin(), sources.end(), m_entries.begin() + top);
}
