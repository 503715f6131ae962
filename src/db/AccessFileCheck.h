#pragma once

#include <string>

// A look at an Access file before the driver opens it. The MDB Tools driver reads a file that ends
// in the middle of a page as garbage and can then loop without end, writing warnings all the
// while; a complete Access file always holds whole pages. It also "opens" an empty file, or one
// whose first page is all zero bytes, as a database without tables.
class AccessFileCheck {
  public:
    // Answers what makes the file unfit to open, naming the file, or the empty text. Files that
    // do not begin like an Access database but hold something are left to the driver, which
    // refuses them with its own text.
    static std::string Problem(const std::string& path);
};
