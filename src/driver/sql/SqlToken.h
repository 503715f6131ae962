#pragma once

#include <cstddef>
#include <string>

namespace quillmar::driver {

enum class SqlTokenKind {
    Name,        // a plain name or keyword
    QuotedName,  // [bracketed] or `backquoted`: always a name, never a keyword
    Text,        // 'single' or "double" quoted, doubled quotes undone
    Number,
    Date,  // #...#, the text between the hashes
    Operator,
    End,
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::End;
    std::string text;        // the name, text, digits, date text or operator
    std::size_t offset = 0;  // where it starts in the statement
};

}  // namespace quillmar::driver
