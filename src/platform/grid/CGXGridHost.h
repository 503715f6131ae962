#pragma once

#include "platform/grid/CGXRange.h"
#include "platform/grid/GridTypes.h"

class CGXFont;
class CGXProgressDisplay;

// What a grid core needs from the window that shows it. A core without a window (in tests, or
// before it is attached) works without one: repaints are dropped, and text is measured by the
// fixed estimate the core keeps.
class CGXGridHost {
  public:
    virtual ~CGXGridHost();

    // Marks the view's rectangle for painting (now: paint before answering).
    virtual void InvalidateRect(const RECT& rect, BOOL now) = 0;
    // The grid's dimensions, scroll position or sizes changed: scroll bars follow.
    virtual void UpdateScrollbars() = 0;
    // Applies a scroll bar mode (kScrollbar... bits).
    virtual void ApplyScrollbarMode(int bar, int mode) = 0;
    // Width of an average character and height of a line of the font, in pixels.
    virtual int AverageCharWidth(const CGXFont& font) = 0;
    virtual int LineHeight(const CGXFont& font) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual void SetClipboardText(const CString& text) = 0;
    virtual BOOL ClipboardHasText() = 0;
    virtual CString ClipboardText() = 0;
    // A warning text was set: show it to the user once the current operation is over.
    virtual void WarningPending() = 0;
    virtual BOOL HasMouseCapture() = 0;
    // Ends a mouse action in progress (a drag selection or a border drag).
    virtual void CancelMouseMode() = 0;
    virtual void Beep() = 0;
    // The core is being destroyed, or shown by another window now: this window must not use it
    // any more.
    virtual void CoreDestroyed() = 0;

    // The width of a text in the font, in pixels. [the average character width per character]
    virtual int TextWidth(const CGXFont& font, const CString& text);
    // The progress display of long operations, or null when the window shows none. [null]
    virtual CGXProgressDisplay* ProgressDisplay();
    // Shows the find dialog, or the find-and-replace dialog. [nothing]
    virtual void OpenFindReplace(BOOL replace);
};
