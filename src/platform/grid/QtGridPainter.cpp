#include "platform/grid/QtGridPainter.h"

#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QTransform>

#include "platform/FontResolver.h"

namespace {

QRect RectOf(const RECT& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

Qt::BrushStyle PatternStyle(int pattern) {
    switch (pattern) {
        case 2:
            return Qt::Dense2Pattern;
        case 3:
            return Qt::Dense4Pattern;
        case 4:
            return Qt::Dense6Pattern;
        case 5:
            return Qt::HorPattern;
        case 6:
            return Qt::VerPattern;
        case 7:
            return Qt::CrossPattern;
        case 8:
            return Qt::BDiagPattern;
        case 9:
            return Qt::FDiagPattern;
        case 10:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

}  // namespace

QtGridPainter::QtGridPainter(QPainter& painter) : m_painter(painter) {}

QColor QtGridPainter::ColorOf(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QFont QtGridPainter::FontOf(const CGXFont& font) {
    QFont qtFont = FontResolver::Resolve(font.GetFaceName(), font.GetSize());
    qtFont.setWeight(QFont::Weight(std::clamp(font.GetWeight(), 1, 1000)));
    qtFont.setItalic(font.GetItalic() != FALSE);
    qtFont.setUnderline(font.GetUnderline() != FALSE);
    return qtFont;
}

void QtGridPainter::FillRect(const RECT& rect, COLORREF color) {
    m_painter.fillRect(RectOf(rect), ColorOf(color));
}

void QtGridPainter::FillPattern(const RECT& rect, int pattern, COLORREF foreground,
                                COLORREF background) {
    QRect area = RectOf(rect);
    m_painter.fillRect(area, ColorOf(background));
    m_painter.fillRect(area, QBrush(ColorOf(foreground), PatternStyle(pattern)));
}

void QtGridPainter::DrawLine(int x1, int y1, int x2, int y2, const CGXPen& pen) {
    if (pen.style == PS_NULL) {
        return;
    }
    QColor color = ColorOf(pen.color);
    if (pen.style == PS_DOT && pen.width <= 1 && (y1 == y2 || x1 == x2)) {
        // Every other pixel from the line's start, as the platform's dotted pen draws (a dashed
        // Qt pen would scale its pattern with the line's width and antialiasing): one fill with
        // a two-pixel pattern placed at the start, not a fill per dot.
        const bool horizontal = y1 == y2;
        const QPoint start(std::min(x1, x2), std::min(y1, y2));
        const int length = horizontal ? std::abs(x2 - x1) + 1 : std::abs(y2 - y1) + 1;
        QBrush dots(DotPattern(color, horizontal));
        dots.setTransform(QTransform::fromTranslate(start.x(), start.y()));
        m_painter.fillRect(QRect(start, horizontal ? QSize(length, 1) : QSize(1, length)), dots);
        return;
    }
    QPen qtPen(color);
    qtPen.setWidth(std::max(pen.width, 1));
    qtPen.setStyle(pen.style == PS_DOT ? Qt::DotLine
                                       : (pen.style == PS_DASH ? Qt::DashLine : Qt::SolidLine));
    qtPen.setCapStyle(Qt::SquareCap);
    m_painter.setPen(qtPen);
    m_painter.drawLine(x1, y1, x2, y2);
}

const QImage& QtGridPainter::DotPattern(const QColor& color, bool horizontal) {
    QImage& pattern = horizontal ? m_horizontalDots : m_verticalDots;
    if (pattern.isNull() || pattern.pixelColor(0, 0) != color) {
        pattern = QImage(horizontal ? 2 : 1, horizontal ? 1 : 2, QImage::Format_ARGB32);
        pattern.fill(Qt::transparent);
        pattern.setPixelColor(0, 0, color);
    }
    return pattern;
}

void QtGridPainter::DrawText(const RECT& rect, const CString& text, const CGXFont& font,
                             COLORREF color, UINT format) {
    int flags = Qt::TextSingleLine;
    if ((format & DT_CENTER) != 0) {
        flags |= Qt::AlignHCenter;
    } else if ((format & DT_RIGHT) != 0) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if ((format & DT_VCENTER) != 0) {
        flags |= Qt::AlignVCenter;
    } else if ((format & DT_BOTTOM) != 0) {
        flags |= Qt::AlignBottom;
    } else {
        flags |= Qt::AlignTop;
    }
    // Cells of a column share their font: it is made again only when it changes.
    if (!m_fontSet || !(font == m_font)) {
        m_painter.setFont(FontOf(font));
        m_font = font;
        m_fontSet = true;
    }
    m_painter.setPen(ColorOf(color));
    m_painter.drawText(RectOf(rect), flags, QString::fromStdString(text));
}

void QtGridPainter::DrawBitmap(const CGXBitmap& bitmap, int x, int y, COLORREF transparent) {
    if (bitmap.IsEmpty()) {
        return;
    }
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int row = 0; row < bitmap.Height(); ++row) {
        for (int column = 0; column < bitmap.Width(); ++column) {
            COLORREF pixel = bitmap.Pixel(column, row);
            image.setPixel(column, row,
                           pixel == transparent
                               ? qRgba(0, 0, 0, 0)
                               : qRgb(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)));
        }
    }
    m_painter.drawImage(x, y, image);
}

void QtGridPainter::PushClip(const RECT& rect) {
    m_painter.save();
    m_painter.setClipRect(RectOf(rect), Qt::IntersectClip);
    ++m_clipDepth;
}

void QtGridPainter::PopClip() {
    if (m_clipDepth > 0) {
        --m_clipDepth;
        // Restoring also puts back the font the clip was pushed with.
        m_painter.restore();
        m_fontSet = false;
    }
}
