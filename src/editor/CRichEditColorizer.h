#pragma once

#include <string>

#include "editor/FormatSink.h"

class CKeywordColorizer;
class CRichEditCtrl;

// Colours a rich edit control's text with a keyword colorizer: each format found goes to the
// control as a range given that format. Leaves the control's selection on the range coloured.
class CRichEditColorizer final : public FormatSink {
  public:
    CRichEditColorizer(CKeywordColorizer& colorizer, CRichEditCtrl& control);

    // Gives the range the default format and colours its constructs; 0 and -1 is the whole text.
    // Answers whether every line of the range starts outside every construct, as
    // CKeywordColorizer::ColorizeText does.
    bool ColorizeRange(long start, long end);
    // ColorizeRange of the whole text, which the caller knows to be `text`: the control's text is
    // not read back.
    bool ColorizeWholeText(const std::string& text);

    void ApplyFormat(long offset, long length, const CHARFORMAT& format) override;

  private:
    CKeywordColorizer& m_colorizer;
    CRichEditCtrl& m_control;
};
