#include "driver/odbc/SearchPattern.h"

#include <vector>

namespace quillmar::driver {

namespace {

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One element of a pattern: a literal byte, or a wildcard.
struct Element {
    enum class Kind { Literal, AnyOne, AnyRun } kind;
    char literal;
};

std::vector<Element> Compile(std::string_view pattern) {
    std::vector<Element> elements;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            elements.push_back({Element::Kind::Literal, Folded(pattern[++i])});
        } else if (c == '%') {
            elements.push_back({Element::Kind::AnyRun, 0});
        } else if (c == '_') {
            elements.push_back({Element::Kind::AnyOne, 0});
        } else {
            elements.push_back({Element::Kind::Literal, Folded(c)});
        }
    }
    return elements;
}

// The length of the UTF-8 character starting at `at`, so that "_" takes a whole character.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t length = 1;
    while (at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

}  // namespace

bool SearchPattern::Matches(std::string_view pattern, std::string_view name) {
    const std::vector<Element> elements = Compile(pattern);
    // Greedy matching with one backtrack point for the last "%", which suffices for wildcards
    // that match any run.
    std::size_t e = 0;
    std::size_t n = 0;
    std::size_t starElement = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (e < elements.size() && elements[e].kind == Element::Kind::AnyRun) {
            starElement = e++;
            starName = n;
        } else if (e < elements.size() && elements[e].kind == Element::Kind::AnyOne) {
            ++e;
            n += CharacterLength(name, n);
        } else if (e < elements.size() && elements[e].literal == Folded(name[n])) {
            ++e;
            ++n;
        } else if (starElement != std::string_view::npos) {
            e = starElement + 1;
            starName += CharacterLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (e < elements.size() && elements[e].kind == Element::Kind::AnyRun) {
        ++e;
    }
    return e == elements.size();
}

bool SearchPattern::SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace quillmar::driver
