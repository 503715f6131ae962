#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/grid/GridTypes.h"

// Where each row (or column) goes when lines are inserted, removed, moved or reordered: the new
// index of an old one, or nothing for a line that is removed.
using LineMapping = std::function<std::optional<ROWCOL>(ROWCOL)>;

inline LineMapping InsertMapping(ROWCOL at, ROWCOL count) {
    return [=](ROWCOL line) -> std::optional<ROWCOL> { return line >= at ? line + count : line; };
}

inline LineMapping RemoveMapping(ROWCOL first, ROWCOL last) {
    ROWCOL count = last - first + 1;
    return [=](ROWCOL line) -> std::optional<ROWCOL> {
        if (line < first) {
            return line;
        }
        if (line <= last) {
            return std::nullopt;
        }
        return line - count;
    };
}

// Lines first..last go before line `destination` (counted before the move).
inline LineMapping MoveMapping(ROWCOL first, ROWCOL last, ROWCOL destination) {
    ROWCOL count = last - first + 1;
    return [=](ROWCOL line) -> std::optional<ROWCOL> {
        if (destination < first) {
            if (line >= first && line <= last) {
                return destination + (line - first);
            }
            if (line >= destination && line < first) {
                return line + count;
            }
        } else if (destination > last + 1) {
            if (line >= first && line <= last) {
                return destination - count + (line - first);
            }
            if (line > last && line < destination) {
                return line - count;
            }
        }
        return line;
    };
}

// Line first+i takes what line first+order[i] had.
inline LineMapping ReorderMapping(ROWCOL first, const std::vector<ROWCOL>& order) {
    std::map<ROWCOL, ROWCOL> newIndexOf;
    for (size_t i = 0; i < order.size(); ++i) {
        newIndexOf[first + order[i]] = first + static_cast<ROWCOL>(i);
    }
    return [newIndexOf = std::move(newIndexOf)](ROWCOL line) -> std::optional<ROWCOL> {
        auto found = newIndexOf.find(line);
        return found != newIndexOf.end() ? found->second : line;
    };
}

// A line that goes with its line (a selection's anchor), or becomes kNoRowCol with it removed.
inline void RemapAnchor(ROWCOL& anchor, const LineMapping& mapping) {
    if (anchor != kNoRowCol) {
        anchor = mapping(anchor).value_or(kNoRowCol);
    }
}

// Moves the entries of a map keyed by line to their new lines.
template <typename T>
void RemapLines(std::map<ROWCOL, T>& entries, const LineMapping& mapping) {
    std::map<ROWCOL, T> moved;
    for (auto& [line, value] : entries) {
        if (std::optional<ROWCOL> target = mapping(line)) {
            moved.emplace(*target, std::move(value));
        }
    }
    entries = std::move(moved);
}
