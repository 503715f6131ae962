#include "platform/CFont.h"

#include <QFont>
#include <QFontMetrics>
#include <cstdlib>

#include "platform/FontResolver.h"

CFont::CFont() : m_font(std::make_unique<QFont>()) {}
CFont::~CFont() = default;

BOOL CFont::CreateFont(int height, int, int, int, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE, BYTE, BYTE, BYTE, BYTE pitchAndFamily,
                       const std::string& face) {
    QFont font = FontResolver::Resolve(face, 0, pitchAndFamily);
    font.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // The largest size whose character cell still fits the height asked for.
        int size = height;
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > height) {
            font.setPixelSize(--size);
        }
    }
    *m_font = font;
    return TRUE;
}

const QFont& CFont::Font() const {
    return *m_font;
}
