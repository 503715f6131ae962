#include "editor/LineRecolorer.h"

#include <algorithm>
#include <string>

#include "platform/CRichEditCtrl.h"
#include "platform/Utf8Sequence.h"

namespace {

// Past the edit, how far the scan may look for the point where it meets the old scan again before
// the line is coloured whole.
constexpr long kWindow = 4096;

// Control positions of the bytes of a line's text, asked for in ascending order: a character
// takes one position (two outside the Basic Multilingual Plane), a byte that is not UTF-8 one.
class LinePositions {
  public:
    LinePositions(const std::string& text, long offset) : m_text(text), m_position(offset) {}

    long At(std::size_t index) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
        while (m_byte < index && m_byte < m_text.size()) {
            const unsigned char c = bytes[m_byte];
            const std::size_t length =
                c < 0x80 ? 1 : Utf8Sequence::Length(bytes + m_byte, m_text.size() - m_byte);
            m_position += length == 4 ? 2 : 1;
            m_byte += length == 0 ? 1 : length;
        }
        return m_position + static_cast<long>(index > m_text.size() ? index - m_text.size() : 0);
    }

  private:
    const std::string& m_text;
    std::size_t m_byte = 0;
    long m_position;
};

}  // namespace

void LineRecolorer::ColorizeLine(long start, long end, CRichEditCtrl& control) {
    control.SetSel(start, end);
    long selectionStart = 0;
    long selectionEnd = 0;
    control.GetSel(selectionStart, selectionEnd);
    const std::string text = control.GetSelText();
    control.SetSelectionCharFormat(m_colorizer.DefaultFormat());
    FindPieces(text);
    for (const Piece& piece : m_pieces) {
        control.SetSel(selectionStart + piece.from, selectionStart + piece.to);
        control.SetSelectionCharFormat(m_colorizer.FormatOf(piece.construct, piece.keyword));
    }
    m_revision = control.GetTextRevision();
    m_lineStart = selectionStart;
    m_lineLength = selectionEnd - selectionStart;
    m_endsWithBackslash = !text.empty() && text.back() == '\\';
}

CKeywordColorizer::ScanMode LineRecolorer::ModeAtEnd() const {
    // A construct still open at the end runs one position past the line.
    if (m_pieces.empty() || m_pieces.back().to <= m_lineLength) {
        return CKeywordColorizer::ScanMode::normal;
    }
    return m_pieces.back().mode;
}

void LineRecolorer::TakeColouredLine(long start, long end, CRichEditCtrl& control) {
    m_revision = 0;
    // A short line is coloured whole at its first edit as fast as it is read here.
    if (end - start <= kWindow || start < 0) {
        return;
    }
    // The whole text's colouring gave the line the colours of its own scan only when that
    // colouring reached it outside every quoted text and comment.
    if (start > 0 && m_colorizer.EndsInsideQuoteOrComment(control.GetTextRange(0, start))) {
        return;
    }
    FindPieces(control.GetTextRange(start, end));
    m_revision = control.GetTextRevision();
    m_lineStart = start;
    m_lineLength = end - start;
}

void LineRecolorer::FindPieces(const std::string& text) {
    m_pieces.clear();
    LinePositions positions(text, 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    m_colorizer.ScanFrom(
        bytes, text.size(), {}, text.size(),
        [&](CKeywordColorizer::Construct construct, std::size_t from, std::size_t to, int keyword) {
            const long first = positions.At(from);
            const long last = positions.At(to);
            m_pieces.push_back({first, last, construct, keyword, ModeOf(construct, bytes + from)});
        },
        {});
}

void LineRecolorer::RecolorLine(long start, long end, CRichEditCtrl& control) {
    if (!RecolorAroundChange(start, end, control)) {
        ColorizeLine(start, end, control);
    }
}

const LineRecolorer::Piece* LineRecolorer::PieceAt(long offset) const {
    auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), offset,
                                  [](long at, const Piece& piece) { return at < piece.from; });
    if (after == m_pieces.begin()) {
        return nullptr;
    }
    const Piece& piece = *std::prev(after);
    // The byte after a keyword is passed over unexamined, as if it were the keyword's.
    const long end =
        piece.construct == CKeywordColorizer::Construct::keyword ? piece.to + 1 : piece.to;
    return offset < end ? &piece : nullptr;
}

bool LineRecolorer::OldScanStoodAt(long offset, CKeywordColorizer::ScanMode mode,
                                   long constructStart) const {
    const Piece* piece = PieceAt(offset);
    if (piece == nullptr || offset == piece->from) {
        return mode == CKeywordColorizer::ScanMode::normal;
    }
    // Inside a quoted text or a comment, away from its first and last two characters (where the
    // scan passes over a byte unexamined).
    return piece->construct != CKeywordColorizer::Construct::keyword && offset >= piece->from + 2 &&
           offset + 2 <= piece->to && piece->mode == mode && piece->from == constructStart;
}

CKeywordColorizer::ScanMode LineRecolorer::ModeOf(CKeywordColorizer::Construct construct,
                                                  const unsigned char* text) {
    using Mode = CKeywordColorizer::ScanMode;
    if (construct == CKeywordColorizer::Construct::quoted) {
        return text[0] == '\'' ? Mode::apostrophe : Mode::quoted;
    }
    if (construct == CKeywordColorizer::Construct::comment) {
        return text[0] == '/' && text[1] == '*' ? Mode::blockComment : Mode::lineComment;
    }
    return Mode::normal;
}

bool LineRecolorer::RecolorAroundChange(long start, long end, CRichEditCtrl& control) {
    using Mode = CKeywordColorizer::ScanMode;
    const CRichEditCtrl::TextChange change = control.GetLastChange();
    const long length = end - start;
    const long delta = change.added - change.removed;
    if (m_revision == 0 || change.revision != control.GetTextRevision() ||
        change.revision != m_revision + 1 || start != m_lineStart ||
        length != m_lineLength + delta || change.position < start ||
        change.position + change.added > end || start < 0 || end < start) {
        return false;
    }
    const long editStart = change.position - start;
    const long editEnd = editStart + change.added;

    // The scan starts again far enough before the edit that nothing it saw before there looked
    // at the edited characters: outside every construct, or inside the quoted text or comment
    // that holds that point.
    const long lookAhead = static_cast<long>(m_colorizer.LookAhead());
    long restart = std::max(0L, editStart - lookAhead - 1);
    const Piece* holder = PieceAt(restart);
    if (holder != nullptr && !OldScanStoodAt(restart, holder->mode, holder->from)) {
        restart = holder->from;
        holder = nullptr;
    } else if (holder != nullptr && restart == holder->from) {
        holder = nullptr;
    }
    // Two characters before it for the scan to look back at.
    const long windowStart = std::max(0L, restart - 2);
    const long windowEnd = std::min(length, editEnd + kWindow + lookAhead);
    const std::string text = control.GetTextRange(start + windowStart, start + windowEnd);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    std::size_t restartByte = 0;
    for (long position = windowStart; position < restart && restartByte < text.size();) {
        const std::size_t sequence =
            bytes[restartByte] < 0x80
                ? 1
                : Utf8Sequence::Length(bytes + restartByte, text.size() - restartByte);
        position += sequence == 4 ? 2 : 1;
        restartByte += sequence == 0 ? 1 : sequence;
    }
    const bool toLineEnd = windowEnd == length;
    const std::size_t safeEnd =
        toLineEnd ? text.size() : text.size() - std::min(text.size(), std::size_t(lookAhead) + 1);

    // A construct the scan starts inside began before the text read: its start is told by its
    // piece, and stands for the scan at the restart byte.
    const long heldFrom = holder != nullptr ? holder->from : -1;
    std::vector<Piece> found;
    LinePositions foundPositions(text, windowStart);
    LinePositions stopPositions(text, windowStart);
    LinePositions startPositions(text, windowStart);
    auto startOf = [&](std::size_t byte) {
        return holder != nullptr && byte == restartByte ? heldFrom : startPositions.At(byte);
    };
    bool gaveUp = false;
    long meeting = length;
    Mode meetingMode = Mode::normal;
    long meetingStart = 0;
    m_colorizer.ScanFrom(
        bytes, text.size(),
        {holder != nullptr ? holder->mode : Mode::normal, restartByte, restartByte}, restartByte,
        [&](CKeywordColorizer::Construct construct, std::size_t from, std::size_t to, int keyword) {
            const long first =
                holder != nullptr && from == restartByte ? heldFrom : foundPositions.At(from);
            const long last = foundPositions.At(to);
            const Mode mode = first == heldFrom ? holder->mode : ModeOf(construct, bytes + from);
            found.push_back({first, last, construct, keyword, mode});
        },
        [&](const CKeywordColorizer::ScanPoint& point) {
            if (point.index >= safeEnd) {
                gaveUp = true;
                return true;
            }
            const long position = stopPositions.At(point.index);
            if (position < editEnd + 2) {
                return false;
            }
            long constructStart = 0;
            if (point.mode != Mode::normal) {
                constructStart = startOf(point.start);
                // The old scan's construct began at the same character, before the edit or moved
                // with it.
                if (constructStart >= editStart) {
                    if (constructStart < editEnd + 2) {
                        return false;
                    }
                    constructStart -= delta;
                }
            }
            if (!OldScanStoodAt(position - delta, point.mode, constructStart)) {
                return false;
            }
            meeting = position;
            meetingMode = point.mode;
            meetingStart = point.mode == Mode::normal ? 0 : startOf(point.start);
            return true;
        });
    if (gaveUp) {
        return false;
    }

    control.SetSel(start + restart, start + meeting);
    control.SetSelectionCharFormat(m_colorizer.DefaultFormat());
    for (const Piece& piece : found) {
        control.SetSel(start + std::max(piece.from, restart), start + piece.to);
        control.SetSelectionCharFormat(m_colorizer.FormatOf(piece.construct, piece.keyword));
    }
    const long oldMeeting = meeting - delta;
    const Piece* going = meetingMode == Mode::normal ? nullptr : PieceAt(oldMeeting);
    if (going != nullptr) {
        // The construct the scan met the old one inside goes on past the meeting point.
        control.SetSel(start + std::max(meetingStart, restart), start + meeting);
        control.SetSelectionCharFormat(m_colorizer.FormatOf(going->construct, going->keyword));
    }

    // The old constructs from the restart to the meeting point give way to the new ones; those
    // after it move with the edit.
    auto first =
        std::lower_bound(m_pieces.begin(), m_pieces.end(), heldFrom >= 0 ? heldFrom : restart,
                         [](const Piece& piece, long at) { return piece.from < at; });
    auto last = going != nullptr
                    ? m_pieces.begin() + (going - m_pieces.data())
                    : std::lower_bound(first, m_pieces.end(), oldMeeting,
                                       [](const Piece& piece, long at) { return piece.from < at; });
    if (going != nullptr && going->from < restart) {
        // It began before the restart and holds it: nothing before it is scanned again.
        first = last;
    }
    for (auto moved = last; moved != m_pieces.end(); ++moved) {
        moved->from += moved->from >= editStart ? delta : 0;
        moved->to += delta;
    }
    const auto at = m_pieces.erase(first, last);
    m_pieces.insert(at, found.begin(), found.end());
    m_revision = change.revision;
    m_lineLength = length;
    // A window short of the line's end left its last character as it was.
    if (toLineEnd) {
        m_endsWithBackslash = !text.empty() && text.back() == '\\';
    }
    return true;
}
