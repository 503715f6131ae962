#pragma once

#include <optional>

#include "platform/grid/GridTypes.h"

// Merges one optional attribute of a style or font into another with a modify mode.
template <typename T>
void MergeOptional(std::optional<T>& mine, const std::optional<T>& theirs, int modifyMode) {
    switch (modifyMode) {
        case kStyleOverride:
            if (theirs) {
                mine = theirs;
            }
            break;
        case kStyleApplyNew:
            if (theirs && !mine) {
                mine = theirs;
            }
            break;
        case kStyleCopy:
            mine = theirs;
            break;
        case kStyleExclude:
            if (theirs) {
                mine.reset();
            }
            break;
        default:
            mine.reset();
            break;
    }
}
