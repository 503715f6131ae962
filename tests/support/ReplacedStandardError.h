#pragma once

#include <string>

// Puts a descriptor in the place of the process's standard error (or of the stream named, such
// as standard output) for its lifetime, or closes it for -1, and puts the earlier one back after.
class ReplacedStandardError {
  public:
    explicit ReplacedStandardError(int target, int stream = 2);
    ~ReplacedStandardError();
    ReplacedStandardError(const ReplacedStandardError&) = delete;
    ReplacedStandardError& operator=(const ReplacedStandardError&) = delete;

  private:
    int m_stream;
    int m_saved;
};

// Writes all of the text to descriptor 2 (or the one named), as a driver writes to standard error.
void WriteToStandardError(const std::string& text, int stream = 2);
