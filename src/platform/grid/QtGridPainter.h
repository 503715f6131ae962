#pragma once

#include <QImage>
#include <QPainter>

#include "platform/grid/CGXPainter.h"

// The grid's drawing interface over a QPainter.
class QtGridPainter : public CGXPainter {
  public:
    explicit QtGridPainter(QPainter& painter);

    void FillRect(const RECT& rect, COLORREF color) override;
    void FillPattern(const RECT& rect, int pattern, COLORREF foreground,
                     COLORREF background) override;
    void DrawLine(int x1, int y1, int x2, int y2, const CGXPen& pen) override;
    void DrawText(const RECT& rect, const CString& text, const CGXFont& font, COLORREF color,
                  UINT format) override;
    void DrawBitmap(const CGXBitmap& bitmap, int x, int y, COLORREF transparent) override;
    void PushClip(const RECT& rect) override;
    void PopClip() override;

    static QColor ColorOf(COLORREF color);
    static QFont FontOf(const CGXFont& font);

  private:
    // Every other pixel in the colour, along a row or down a column; kept while the colour
    // stays.
    const QImage& DotPattern(const QColor& color, bool horizontal);

    QPainter& m_painter;
    QImage m_horizontalDots;
    QImage m_verticalDots;
    int m_clipDepth = 0;
    CGXFont m_font;
    bool m_fontSet = false;
};
