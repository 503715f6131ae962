#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::driver {

// A LIKE pattern with Access's wildcards, both sets: `*` `%` any run of characters, `?` `_` one
// character, `#` one digit, `[abc]` `[a-z]` `[!a-z]` one character of (or not of) a class, and
// `[*]` etc. for a wildcard taken literally. Matching ignores case over all of Unicode.
class AccessLikePattern {
  public:
    // nullopt for a pattern with an unclosed `[`.
    static std::optional<AccessLikePattern> Compile(std::string_view pattern);
    bool Matches(std::string_view text) const;

  private:
    struct Range {
        char32_t low;
        char32_t high;
    };
    struct Element {
        enum class Kind { AnyRun, AnyChar, Digit, Literal, Class } kind = Kind::Literal;
        char32_t literal = 0;  // folded
        std::vector<Range> ranges;
        bool negated = false;
    };

    bool MatchesOne(const Element& element, char32_t codePoint) const;

    std::vector<Element> m_elements;
};

}  // namespace quillmar::driver
