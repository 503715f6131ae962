#pragma once

#include "platform/grid/CGXBitmap.h"
#include "platform/grid/CGXFont.h"
#include "platform/grid/CGXPen.h"
#include "platform/grid/GridTypes.h"

// The grid's drawing interface: everything the grid and its cell controls draw goes through it.
// The window implements it over its painting device; tests implement it to see what is drawn.
// Rectangles are in the window's pixels, right and bottom exclusive.
class CGXPainter {
  public:
    virtual ~CGXPainter();

    virtual void FillRect(const RECT& rect, COLORREF color) = 0;
    // A pattern of CGXBrush (2 and above) in the foreground colour over the background colour.
    virtual void FillPattern(const RECT& rect, int pattern, COLORREF foreground,
                             COLORREF background) = 0;
    // A line from (x1, y1) to (x2, y2), both ends included; a PS_NULL pen draws nothing.
    virtual void DrawLine(int x1, int y1, int x2, int y2, const CGXPen& pen) = 0;
    // Text in the rectangle with the DT_ alignment flags, clipped to the rectangle.
    virtual void DrawText(const RECT& rect, const CString& text, const CGXFont& font,
                          COLORREF color, UINT format) = 0;
    // The bitmap with its top left corner at (x, y); pixels of the transparent colour are not
    // drawn.
    virtual void DrawBitmap(const CGXBitmap& bitmap, int x, int y, COLORREF transparent) = 0;
    // Limits drawing to the intersection with the rectangle until the matching PopClip.
    virtual void PushClip(const RECT& rect) = 0;
    virtual void PopClip() = 0;

    // A frame of `width` pixels inside the rectangle.
    void DrawFrame(const RECT& rect, int width, COLORREF color);
    // A 3-D edge: top and left lines in one colour, bottom and right in the other.
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
};
