#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmar::driver {

// One row of a saved query's definition in MSysQueries: what the row is about (its Attribute),
// its Flag and its texts, empty when the file holds none.
struct QueryDefinitionRow {
    int attribute = 0;
    std::optional<std::int64_t> flag;
    std::string name1;
    std::string name2;
    std::string expression;
};

}  // namespace quillmar::driver
