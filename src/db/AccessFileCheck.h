#pragma once

#include <string>

// A look at an Access file before the driver opens it. The MDB Tools driver reads a file that ends
// in the middle of a page as garbage and can then loop without end, writing warnings all the
// while; a complete Access file always holds whole pages.
class AccessFileCheck {
  public:
    // Answers what makes the file unfit to open, or the empty text. Files that do not begin like
    // an Access database are left to the driver, which refuses them with its own text.
    static std::string Problem(const std::string& path);
};
