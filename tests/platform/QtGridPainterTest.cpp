#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/grid/QtGridPainter.h"

namespace {

// Dotted lines light the pixel at the line's start and every other one after it, up to its end,
// whichever way the line is given and wherever a clip cuts it.
TEST(QtGridPainterTest, DottedLinesLightEveryOtherPixelFromTheStart) {
    struct Case {
        int x1, y1, x2, y2;
        RECT clip;  // empty: none
    };
    const Case cases[] = {
        {3, 5, 20, 5, {}},
        {4, 6, 21, 6, {}},
        {20, 7, 3, 7, {}},
        {9, 2, 9, 17, {}},
        {10, 17, 10, 3, {}},
        {2, 12, 27, 12, {7, 0, 16, 30}},
        {13, 1, 13, 28, {0, 6, 30, 11}},
    };
    const COLORREF grey = RGB(128, 128, 128);
    for (const Case& line : cases) {
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter qtPainter(&image);
            QtGridPainter painter(qtPainter);
            const bool clipped = line.clip.right > line.clip.left;
            if (clipped) {
                painter.PushClip(line.clip);
            }
            painter.DrawLine(line.x1, line.y1, line.x2, line.y2, CGXPen{PS_DOT, 1, grey});
            if (clipped) {
                painter.PopClip();
            }
        }
        const int left = std::min(line.x1, line.x2);
        const int top = std::min(line.y1, line.y2);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool onLine = line.y1 == line.y2
                                        ? y == top && x >= left && x <= std::max(line.x1, line.x2)
                                        : x == left && y >= top && y <= std::max(line.y1, line.y2);
                const int step = line.y1 == line.y2 ? x - left : y - top;
                const bool inClip = line.clip.right <= line.clip.left ||
                                    (x >= line.clip.left && x < line.clip.right &&
                                     y >= line.clip.top && y < line.clip.bottom);
                const QColor expected =
                    onLine && step % 2 == 0 && inClip ? QColor(128, 128, 128) : QColor(Qt::white);
                ASSERT_EQ(image.pixelColor(x, y), expected)
                    << "pixel " << x << "," << y << " of the line " << line.x1 << "," << line.y1
                    << " to " << line.x2 << "," << line.y2;
            }
        }
    }
}

}  // namespace
