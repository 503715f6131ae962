#include "driver/functions/AccessLikePattern.h"

#include "driver/functions/Utf8Text.h"

namespace quillmar::driver {

std::optional<AccessLikePattern> AccessLikePattern::Compile(std::string_view pattern) {
    AccessLikePattern compiled;
    const std::u32string codePoints = Utf8Text::Decode(pattern);
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        Element element;
        if (c == U'*' || c == U'%') {
            if (!compiled.m_elements.empty() &&
                compiled.m_elements.back().kind == Element::Kind::AnyRun) {
                continue;
            }
            element.kind = Element::Kind::AnyRun;
        } else if (c == U'?' || c == U'_') {
            element.kind = Element::Kind::AnyChar;
        } else if (c == U'#') {
            element.kind = Element::Kind::Digit;
        } else if (c == U'[') {
            std::size_t end = i + 1;
            while (end < codePoints.size() && codePoints[end] != U']') {
                ++end;
            }
            if (end >= codePoints.size()) {
                return std::nullopt;
            }
            std::size_t pos = i + 1;
            if (pos == end) {
                // "[]" matches the empty text: nothing to add.
                i = end;
                continue;
            }
            element.kind = Element::Kind::Class;
            if (codePoints[pos] == U'!' && pos + 1 < end) {
                element.negated = true;
                ++pos;
            }
            while (pos < end) {
                Range range{codePoints[pos], codePoints[pos]};
                if (pos + 2 < end && codePoints[pos + 1] == U'-') {
                    range.high = codePoints[pos + 2];
                    pos += 3;
                } else {
                    ++pos;
                }
                element.ranges.push_back(range);
            }
            i = end;
        } else {
            element.literal = Utf8Text::Fold(c);
        }
        compiled.m_elements.push_back(std::move(element));
    }
    return compiled;
}

bool AccessLikePattern::MatchesOne(const Element& element, char32_t codePoint) const {
    switch (element.kind) {
        case Element::Kind::AnyChar:
            return true;
        case Element::Kind::Digit:
            return codePoint >= U'0' && codePoint <= U'9';
        case Element::Kind::Literal:
            return Utf8Text::Fold(codePoint) == element.literal;
        case Element::Kind::Class: {
            const char32_t folded = Utf8Text::Fold(codePoint);
            bool inClass = false;
            for (const Range& range : element.ranges) {
                if ((codePoint >= range.low && codePoint <= range.high) ||
                    (folded >= Utf8Text::Fold(range.low) && folded <= Utf8Text::Fold(range.high))) {
                    inClass = true;
                    break;
                }
            }
            return inClass != element.negated;
        }
        case Element::Kind::AnyRun:
            break;
    }
    return false;
}

bool AccessLikePattern::Matches(std::string_view text) const {
    const std::u32string codePoints = Utf8Text::Decode(text);
    // Every element but `*` takes exactly one character, so backtracking to the last `*` seen
    // is enough (linear in the text for each `*`).
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starElement = m_elements.size();
    std::size_t starText = 0;
    while (t < codePoints.size()) {
        if (p < m_elements.size() && m_elements[p].kind == Element::Kind::AnyRun) {
            starElement = p++;
            starText = t;
        } else if (p < m_elements.size() && MatchesOne(m_elements[p], codePoints[t])) {
            ++p;
            ++t;
        } else if (starElement < m_elements.size()) {
            p = starElement + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < m_elements.size() && m_elements[p].kind == Element::Kind::AnyRun) {
        ++p;
    }
    return p == m_elements.size();
}

}  // namespace quillmar::driver
