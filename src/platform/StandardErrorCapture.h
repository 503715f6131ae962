#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StandardErrorTee;

// What is written to standard error from this object's making on, through the installed
// StandardErrorTee; a database operation holds one for its length, so that the error text of a
// failed driver call can end with the reasons the driver wrote there. Captures nest, each seeing
// only what came after its own start. Without a tee nothing is captured. Used by one thread at a
// time, the program's own.
class StandardErrorCapture {
  public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // The last lines written since the start, at most a few, each cut to a sane length.
    std::vector<std::string> Lines() const;
    // The lines of the innermost capture in progress on this thread; none when there is none.
    static std::vector<std::string> InnermostLines();

  private:
    StandardErrorTee* m_tee;
    std::uint64_t m_mark = 0;
    StandardErrorCapture* m_outer;
};
