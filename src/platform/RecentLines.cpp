#include "platform/RecentLines.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

RecentLines::RecentLines(std::size_t lineCount, std::size_t lineLength)
    : m_lineCount(lineCount), m_lineLength(lineLength) {}

void RecentLines::Append(const char* data, std::size_t size) {
    const char* end = data + size;
    while (data < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(data, '\n', end - data));
        const char* pieceEnd = lineEnd != nullptr ? lineEnd : end;
        // Past the limit the rest of the line is only counted as cut, so that a line without end
        // costs no memory.
        const std::size_t room = m_lineLength + 1 - std::min(m_current.size(), m_lineLength + 1);
        const std::size_t piece = static_cast<std::size_t>(pieceEnd - data);
        m_current.append(data, std::min(piece, room));
        m_currentCut = m_currentCut || piece > room;
        if (lineEnd == nullptr) {
            return;
        }
        EndLine();
        data = lineEnd + 1;
    }
}

void RecentLines::EndLine() {
    std::string text = Finished(m_current, m_currentCut);
    m_current.clear();
    m_currentCut = false;
    if (text.empty()) {
        return;
    }
    m_lines.push_back({m_nextNumber++, std::move(text)});
    if (m_lines.size() > m_lineCount) {
        m_lines.pop_front();
    }
}

std::string RecentLines::Finished(const std::string& text, bool cut) const {
    std::string line = text;
    if (cut || line.size() > m_lineLength) {
        std::size_t at = std::min(line.size(), m_lineLength);
        while (at > 0 && at < line.size() && IsContinuationByte(line[at])) {
            --at;
        }
        line.resize(at);
        cut = true;
    }
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) {
        return line;
    }
    return cut ? line + "…" : line;
}

std::vector<std::string> RecentLines::From(std::uint64_t first) const {
    std::vector<std::string> lines;
    for (const Line& line : m_lines) {
        if (line.number >= first) {
            lines.push_back(line.text);
        }
    }
    std::string unfinished = Finished(m_current, m_currentCut);
    if (!unfinished.empty()) {
        lines.push_back(std::move(unfinished));
    }
    if (lines.size() > m_lineCount) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(m_lineCount));
    }
    return lines;
}

std::size_t RecentLines::HeldBytes() const {
    std::size_t bytes = m_current.size();
    for (const Line& line : m_lines) {
        bytes += line.text.size();
    }
    return bytes;
}
