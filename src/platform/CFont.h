#pragma once

#include <memory>
#include <string>

#include "platform/FontTypes.h"
#include "platform/WinTypes.h"

class QFont;

// A font made from a logical description, as the program creates the fonts of its lists.
class CFont {
  public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // A positive height is the height of the character cell, a negative one the height of the
    // characters, both in pixels; a width of 0 keeps the face's proportions.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const std::string& face);
    const QFont& Font() const;

  private:
    std::unique_ptr<QFont> m_font;
};
