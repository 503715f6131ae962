#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The last few lines of a byte stream that arrives in pieces of any size. Each complete line gets
// the next number of a count that never restarts, so that a reader can ask for the lines from a
// point of the stream on. Whatever the stream's volume, it holds at most `lineCount` complete
// lines and one unfinished line, each cut to `lineLength` bytes (at a character boundary of UTF-8
// text, marked with "…"). Line ends ("\n", "\r\n") and trailing blanks are not kept; lines that
// hold nothing but blanks are passed over.
class RecentLines {
  public:
    RecentLines(std::size_t lineCount, std::size_t lineLength);

    void Append(const char* data, std::size_t size);
    // Ends an unfinished line, so that what follows starts a line of its own.
    void EndLine();

    // The number the next complete line will get.
    std::uint64_t NextNumber() const { return m_nextNumber; }
    // The lines numbered `first` or later that are still held, oldest first, followed by the
    // unfinished line when it holds anything: at most `lineCount` lines, the latest ones.
    std::vector<std::string> From(std::uint64_t first) const;
    // The bytes of text held.
    std::size_t HeldBytes() const;

  private:
    struct Line {
        std::uint64_t number;
        std::string text;
    };
    std::string Finished(const std::string& text, bool cut) const;

    std::size_t m_lineCount;
    std::size_t m_lineLength;
    std::deque<Line> m_lines;
    std::string m_current;
    bool m_currentCut = false;
    std::uint64_t m_nextNumber = 0;
};
