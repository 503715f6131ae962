#include "editor/CRichEditColorizer.h"

#include "editor/CKeywordColorizer.h"
#include "platform/CRichEditCtrl.h"

CRichEditColorizer::CRichEditColorizer(CKeywordColorizer& colorizer, CRichEditCtrl& control)
    : m_colorizer(colorizer), m_control(control) {}

bool CRichEditColorizer::ColorizeRange(long start, long end) {
    if (start == 0 && end == -1) {
        m_control.SetSel(0, -1);
    } else {
        m_control.SetSel(start, end);
    }
    // The text goes to the control's positions from where the selection really starts, also
    // when the range was given backwards or beyond the text.
    long selectionStart = 0;
    long selectionEnd = 0;
    m_control.GetSel(selectionStart, selectionEnd);
    std::string buffer = m_control.GetSelText();
    m_control.SetSelectionCharFormat(m_colorizer.DefaultFormat());
    return Colorize(buffer.c_str(), selectionStart);
}

bool CRichEditColorizer::ColorizeWholeText(const std::string& text) {
    m_control.SetSel(0, -1);
    m_control.SetSelectionCharFormat(m_colorizer.DefaultFormat());
    return Colorize(text.c_str(), 0);
}

bool CRichEditColorizer::Colorize(const char* text, long offset) {
    m_pending.clear();
    const bool linesApart = m_colorizer.ColorizeText(text, *this, offset);
    HandOver();
    return linesApart;
}

void CRichEditColorizer::ApplyFormat(long offset, long length, const CHARFORMAT& format) {
    // The colorizer's formats stay where they are while it colours: the ranges point at them.
    m_pending.push_back({offset, offset + length, &format});
    // Batches bound the memory a large text's ranges would take.
    constexpr std::size_t kBatch = 4096;
    if (m_pending.size() >= kBatch) {
        HandOver();
    }
}

void CRichEditColorizer::HandOver() {
    if (!m_pending.empty()) {
        m_control.SetRangeCharFormats(m_pending);
        m_pending.clear();
    }
}
