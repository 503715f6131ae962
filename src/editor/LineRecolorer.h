#pragma once

#include <cstdint>
#include <vector>

#include "editor/CKeywordColorizer.h"

class CRichEditCtrl;

// Colours the caret's line as CKeywordColorizer::ColorizeRange does, and keeps the constructs it
// found, so that after an edit inside that line only the constructs around the edit are coloured
// again: from the start of the first construct the edit can touch to the first point past it where
// the scan is outside every construct, as the scan of the old text was at the same point.
class LineRecolorer {
  public:
    explicit LineRecolorer(CKeywordColorizer& colorizer) : m_colorizer(colorizer) {}

    // Colours the line [start, end) of the control whole.
    void ColorizeLine(long start, long end, CRichEditCtrl& control);
    // Colours the line [start, end) after the control's last change: the constructs around the
    // change when the line was coloured here just before it, else the whole line.
    void RecolorLine(long start, long end, CRichEditCtrl& control);
    // The colours were changed elsewhere: the next line is coloured whole.
    void Forget() { m_revision = 0; }
    // Where the scan of the line last coloured stands at its end: normal, or in the construct
    // still open there.
    CKeywordColorizer::ScanMode ModeAtEnd() const;
    // Whether the line last coloured ends with a backslash, which carries a line comment on.
    bool EndsWithBackslash() const { return m_endsWithBackslash; }
    // The whole text was just coloured: the constructs of the line [start, end) are found without
    // colouring it, when the whole text's colouring gave it the colours its own scan gives, so
    // that the first edit in a long line is coloured around the change as the next ones are.
    void TakeColouredLine(long start, long end, CRichEditCtrl& control);

  private:
    struct Piece {
        long from;  // from the line's start
        long to;
        CKeywordColorizer::Construct construct;
        int keyword;
        CKeywordColorizer::ScanMode mode;  // the scan's inside the construct
    };
    // Finds the constructs of the line's text, as a scan of it alone finds them.
    void FindPieces(const std::string& text);
    bool RecolorAroundChange(long start, long end, CRichEditCtrl& control);
    // The old construct that holds character `offset` (a keyword with the byte after it), or null.
    const Piece* PieceAt(long offset) const;
    // Whether the scan of the old line stood before character `offset` in `mode`, inside the
    // construct that began at `constructStart` unless the mode is normal.
    bool OldScanStoodAt(long offset, CKeywordColorizer::ScanMode mode, long constructStart) const;
    // The scan's mode inside a construct whose text begins at `text`.
    static CKeywordColorizer::ScanMode ModeOf(CKeywordColorizer::Construct construct,
                                              const unsigned char* text);

    CKeywordColorizer& m_colorizer;
    std::uint64_t m_revision = 0;
    long m_lineStart = 0;
    long m_lineLength = 0;
    bool m_endsWithBackslash = false;
    std::vector<Piece> m_pieces;
};
