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
    return m_colorizer.ColorizeText(buffer.c_str(), *this, selectionStart);
}

bool CRichEditColorizer::ColorizeWholeText(const std::string& text) {
    m_control.SetSel(0, -1);
    m_control.SetSelectionCharFormat(m_colorizer.DefaultFormat());
    return m_colorizer.ColorizeText(text.c_str(), *this, 0);
}

void CRichEditColorizer::ApplyFormat(long offset, long length, const CHARFORMAT& format) {
    m_control.SetRangeCharFormat(offset, offset + length, format);
}
