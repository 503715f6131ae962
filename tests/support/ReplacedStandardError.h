#pragma once

#include <string>

// Puts a descriptor in the place of the process's standard error for its lifetime (or closes
// standard error, for -1), and puts the earlier one back after.
class ReplacedStandardError {
  public:
    explicit ReplacedStandardError(int target);
    ~ReplacedStandardError();
    ReplacedStandardError(const ReplacedStandardError&) = delete;
    ReplacedStandardError& operator=(const ReplacedStandardError&) = delete;

  private:
    int m_saved;
};

// Writes all of the text to descriptor 2, as a driver writes to standard error.
void WriteToStandardError(const std::string& text);
