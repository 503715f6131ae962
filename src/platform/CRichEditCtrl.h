#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CWnd.h"
#include "platform/RichEditTypes.h"
#include "platform/WinTypes.h"

template <typename T>
class QPointer;
class QWidget;
class RichEditWidget;

// The SQL editor control. Positions are character positions (a character outside the Basic
// Multilingual Plane takes two, a line break one); end positions are exclusive. The text comes out
// with CR LF line ends. There is no limit on the text's length.
//
// Setting formats never raises EN_CHANGE; every change of the text does, once the change is
// complete, while the event mask holds ENM_CHANGE.
class CRichEditCtrl : public CWnd {
  public:
    CRichEditCtrl();
    ~CRichEditCtrl() override;

    // Makes the editor widget for a dialog template's rich edit control.
    static QWidget* CreateWidget(QWidget* parent, DWORD style);
    static bool IsRichEditWidget(const QWidget* widget);
    static CString TextOfWidget(QWidget* widget);
    static void SetTextOfWidget(QWidget* widget, const CString& text);

    // Makes a widget of its own, as a child of `parent` or as a window when parent is null.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void Attach(QWidget* widget, CWnd* parent, int id) override;

    // The whole text; setting the same text again changes nothing.
    CString GetWindowText() const;
    // The same into `text`, whose memory is kept where it has room.
    void GetWindowText(CString& text) const;
    void SetWindowText(const CString& text);
    // Replaces the whole text without comparing it with the present one; answers whether
    // GetWindowText now gives the same bytes back (not when they hold lone CRs or LFs, which the
    // control takes for line breaks).
    bool ReplaceWindowText(const CString& text);
    // A number that changes with every change of the text (never with a change of formats), so
    // that a text taken from the control is known to be current without reading it again.
    std::uint64_t GetTextRevision() const;
    // The last change of the text: at `position`, `removed` characters gave way to `added`; the
    // text revision it made.
    struct TextChange {
        long position = 0;
        long removed = 0;
        long added = 0;
        std::uint64_t revision = 0;
    };
    TextChange GetLastChange() const;
    // WM_GETTEXTLENGTH: characters in the text, a line break counting as one.
    long GetTextLength() const;

    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD mask);

    // EM_SETSEL: anchor at start, caret at end. 0 and -1 select everything; an end of -1 means
    // the end of the text; a start of -1 removes the selection and leaves the caret.
    void SetSel(long start, long end);
    void GetSel(long& start, long& end) const;
    // The caret's position: the end of the selection where it was made backwards, its start.
    long GetCaretPosition() const;
    // EM_EXSETSEL and EM_EXGETSEL.
    void SetSel(const CHARRANGE& range);
    void GetSel(CHARRANGE& range) const;
    // EM_GETSELTEXT.
    CString GetSelText() const;
    // EM_GETTEXTRANGE: the text from start to end (exclusive).
    CString GetTextRange(long start, long end) const;
    // EM_REPLACESEL. A replacement that cannot be undone empties the undo history, as the
    // control's undo steps would no longer match the text.
    void ReplaceSel(const char* text, BOOL canUndo = FALSE);

    // Applies the attributes that the format's mask names to the selection.
    BOOL SetSelectionCharFormat(const CHARFORMAT& format);
    // SetSelectionCharFormat of the selection from start to end, without selecting it: the
    // selection stays as it is.
    void SetRangeCharFormat(long start, long end, const CHARFORMAT& format);
    // SetRangeCharFormat of each range in order, in one pass over the lines when the ranges are
    // in ascending order and do not overlap.
    void SetRangeCharFormats(const std::vector<CHARFORMATRANGE>& ranges);
    // Reads the selection's format; the answer (and format.dwMask) names the attributes that are
    // the same over the whole selection.
    DWORD GetSelectionCharFormat(CHARFORMAT& format) const;

    // First position of a line; -1 is the caret's line. Answers -1 for a line beyond the text.
    int LineIndex(int line = -1) const;
    // Length, without the line break, of the line holding the position; -1 is the caret's line,
    // also when text is selected.
    int LineLength(int position = -1) const;
    int GetLineCount() const;

    // WM_SETREDRAW: FALSE stops repainting, TRUE allows it again.
    void SetRedraw(BOOL redraw = TRUE);
    // Repaints the whole control; with RDW_UPDATENOW before returning.
    BOOL RedrawWindow(UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

    // Shows the formats and the selection set so far at once, rather than before the next event.
    void UpdateWindow();

    // EM_GETSCROLLPOS and EM_SETSCROLLPOS: the view's scroll position (x in pixels, y in lines).
    void GetScrollPos(int& x, int& y) const;
    void SetScrollPos(int x, int y);

  private:
    RichEditWidget* Widget() const;
    std::unique_ptr<QWidget> m_ownWidget;
    // The attached widget while it exists: a dialog's window may outlive this object.
    std::unique_ptr<QPointer<RichEditWidget>> m_widget;
};
