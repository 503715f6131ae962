#pragma once

#include <string_view>

namespace quillmar::driver {

// A catalog function's search pattern: "%" any run of characters, "_" any one character, "\"
// before either makes it literal. Names compare without regard to (ASCII) case, as Access's do.
class SearchPattern {
  public:
    static bool Matches(std::string_view pattern, std::string_view name);
    // Whether two names are the same Access name.
    static bool SameName(std::string_view a, std::string_view b);
};

}  // namespace quillmar::driver
