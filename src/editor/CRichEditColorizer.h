#pragma once

#include <string>
#include <vector>

#include "editor/FormatSink.h"

class CKeywordColorizer;
class CRichEditCtrl;

// Colours a rich edit control's text with a keyword colorizer: the formats found go to the
// control as ranges given those formats, a batch of them at a time so that the control rebuilds
// each line's formats once. Leaves the control's selection on the range coloured.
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
    // Colours the text and hands the ranges still held to the control.
    bool Colorize(const char* text, long offset);
    void HandOver();

    CKeywordColorizer& m_colorizer;
    CRichEditCtrl& m_control;
    std::vector<CHARFORMATRANGE> m_pending;
};
