#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>

#include "platform/FormatRuns.h"
#include "platform/RichEditTypes.h"
#include "platform/SteadyScrollBar.h"

// The Qt editor under a CRichEditCtrl.
//
// Character formats never touch the document's own formats: those would go onto its undo stack,
// and recolouring after an undo would then clear the redo stack. The formats live in FormatRuns,
// line by line, and are shown as an overlay on each block's layout, the way a syntax highlighter
// shows its colours. Format changes are collected and shown together, before the widget handles
// its next event, when redrawing is switched back on, or from the event loop, so that a scan that
// sets thousands of formats lays each line out once. A line not laid out at that moment gets its
// formats only when it is laid out (shown or measured): colouring a big text touches the few
// lines in view.
//
// The selection set through SetSelection is kept here and given to the widget at the same moments:
// moving the widget's cursor scrolls, and the colorizer selects range after range.
//
// The change notification is raised once the widget's own handling of an event (a key, a paste,
// an undo) or one of our editing calls is complete, so that the caret is where the edit left it.
class RichEditWidget : public QPlainTextEdit {
  public:
    explicit RichEditWidget(QWidget* parent);
    ~RichEditWidget() override;

    // Called after every change of the text while the event mask holds ENM_CHANGE.
    void SetChangeListener(std::function<void()> listener) {
        m_changeListener = std::move(listener);
    }
    DWORD EventMask() const { return m_eventMask; }
    void SetEventMask(DWORD mask) { m_eventMask = mask; }

    // The whole text with CR LF line ends, and its replacement (which keeps everything as it is
    // when the text is the same).
    std::string Text() const;
    // The same into `text`, whose memory is kept where it has room.
    void ReadText(std::string& text) const;
    void SetText(const std::string& text);
    // Replaces the whole text without comparing it with the present one.
    void ReplaceText(const std::string& text);
    // Whether Text() gives these bytes back after ReplaceText of them: it does unless they hold
    // a line break other than CR LF (a lone LF, or U+2029); a lone CR stays a character.
    static bool ReadsBackAsGiven(const std::string& text);
    // A number that changes with every change of the text, and never with a change of formats.
    std::uint64_t Revision() const { return m_revision; }
    // The last change of the text: at `position`, `removed` characters gave way to `added`, making
    // the revision `revision`.
    struct Change {
        int position = 0;
        int removed = 0;
        int added = 0;
        std::uint64_t revision = 0;
    };
    const Change& LastChange() const { return m_lastChange; }
    // Characters in the text, a line break counting as one.
    int TextLength() const;

    // The selection as anchor and caret; start 0 with end -1 selects everything, an end of -1 or
    // beyond the text means the end, and a start of -1 removes the selection, leaving the caret.
    void SetSelection(int start, int end);
    void GetSelection(int* start, int* end) const;
    int CaretPosition() const;
    std::string SelectedText() const;
    // The text from start to end (exclusive), with CR LF line breaks.
    std::string TextBetween(int start, int end) const;
    void ReplaceSelection(const std::string& text, bool canUndo);

    // Applies the attributes named in the format's mask to the selection. An empty selection at
    // the end of the text formats the end-of-text mark, whose format text typed there takes.
    void SetSelectionFormat(const CHARFORMAT& format);
    // SetSelectionFormat of the selection [start, end), which stays as it is. Ranges given in
    // ascending order are found fastest.
    void SetRangeFormat(int start, int end, const CHARFORMAT& format);
    // SetRangeFormat of each range in order. Ranges in ascending order, none overlapping the next,
    // are given their formats line by line, each line rebuilt once.
    void SetRangeFormats(const std::vector<CHARFORMATRANGE>& ranges);
    // The selection's format; the mask names the attributes that are the same all over it. An
    // empty selection answers the format that typing there would give.
    DWORD GetSelectionFormat(CHARFORMAT* format) const;

    // First position of a line (-1: the caret's line); -1 for a line that does not exist.
    int LineIndex(int line) const;
    // Length without the line break of the line holding `position` (-1: the caret).
    int LineLength(int position) const;
    int LineCount() const;

    void SetRedraw(bool redraw);
    // Repaints the whole control, at once when asked.
    void Redraw(bool now);

    // Shows the collected formats and gives the kept selection to the widget.
    void Flush();

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Typing, Backspace and Delete inside a long line without a selection make the change Qt's
    // handling makes (the same undo steps), without Qt measuring the caret's place: that shapes
    // the whole line, and finds no place in a line Qt has not laid out. Answers false for a key
    // left to Qt.
    bool TypeInLongLine(const QKeyEvent& event);
    // Up and Down (with Shift, selecting) go to the line above or below at the x the caret had
    // before the first of them, as Qt's handling does, also to and from long lines, where Qt finds
    // no place. Answers false for another key.
    bool MoveToLineAboveOrBelow(const QKeyEvent& event);
    // Left and Right (with Ctrl by words), Home and End, with Shift selecting, from a caret in a
    // long line go where Qt's handling goes, reading only the characters around the caret: Qt's
    // reads the properties of every character of the line. Answers false for another key or a
    // caret in a short line.
    bool MoveInLongLine(const QKeyEvent& event);
    // The caret's and the anchor's rectangles in a long line are those of their character cells:
    // Qt's would itemize the whole line.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void changeEvent(QEvent* event) override;
    // A new width of the view goes to the layout, which keeps the lines as they are laid out.
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The left button is handled here: Qt's own handling looks through every line of the text
    // for list markers, which plain text never has. A press inside the selection still goes to
    // Qt, which drags the selected text.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // A format as the control keeps it: every attribute resolved.
    struct RunFormat {
        std::string face;
        LONG height = 0;
        DWORD effects = 0;
        LONG offset = 0;
        COLORREF color = 0;
        BYTE charSet = 0;
        BYTE pitchAndFamily = 0;
        bool operator==(const RunFormat&) const = default;
    };
    struct ShownFormat {
        QFont baseFont;  // without effects
        QTextCharFormat format;
    };

    // Runs the widget's handling of an event or one of our edits; the notification and the
    // collected changes follow when the outermost one ends.
    template <class Handle>
    auto Operate(Handle handle);
    void EndOperation();
    void HoldScrollBars();
    void ReleaseScrollBars();
    void OnContentsChange(int position, int removed, int added);
    void ScheduleFlush();
    void FlushSelection();
    void FlushFormats();
    // Gives the line's formats to its block's layout; answers whether the layout changed.
    bool PushLine(int line, const QTextBlock& block);
    // Whether the block has lines laid out, which show its formats.
    static bool IsLaidOut(const QTextBlock& block);
    // Gives a block whose formats were kept back its formats, as it is about to be laid out;
    // answers whether its layout changed.
    bool GiveWaitingFormats(const QTextBlock& block);
    // Gives the blocks in view that Qt laid out while their formats were kept back (inside an
    // edit) their formats.
    void GiveFormatsInView();
    void FollowEndFormat();
    void PaintInBands(QPaintEvent& event);
    // Paints the part in view of each long line, which Qt's view leaves blank: its text with
    // its formats, the selections over it and the caret.
    void PaintLongLines(const QPaintEvent& event);
    // The position under a point of the view, as Qt's hit test finds it but in long lines,
    // where the character cell under the point says it.
    int PositionAt(const QPoint& point) const;
    // Qt's view finds no caret in a long line to scroll to: the horizontal scroll bar brings the
    // caret into view after an operation that moved it or changed the text.
    void ShowCaretInLongLine();
    // The caret of a long line blinks by a timer of its own, Qt's repainting another place; it is
    // shown solid and its blinking starts again whenever the caret moves or the text changes, as
    // Qt's is on short lines.
    void RestartCaretBlink();
    void UpdateLongLineCaret();
    bool LongLineCaretShown() const;
    // Notes where the view's lines stand now that its pixels show them.
    void RecordPaintedLines();
    // Moves the pixels of the lines below a change that added or removed lines, and repaints the
    // changed lines; answers false when the view must be repainted whole.
    bool MoveLinesInView(const QTextBlock& first, const QTextBlock& last, int addedLines);

    int Intern(const RunFormat& format);
    const ShownFormat& Shown(int format);
    bool IsPlain(int format);
    static RunFormat Merge(RunFormat format, const CHARFORMAT& change);
    // Whether Merge makes the same of every format with either change.
    static bool SameChange(const CHARFORMAT& one, const CHARFORMAT& other);
    std::vector<int>& TranslationOf(const CHARFORMAT& change);
    // Gives positions [start, end) the change; an empty range at the end of the text is the
    // end-of-text mark.
    void FormatRange(int start, int end, const CHARFORMAT& format);
    // The position in the long line `block` a step by characters or words from `offset` reaches,
    // as Qt's cursor steps, from a part of the line around `offset`.
    int StepInLongLine(const QTextBlock& block, int offset, bool forward,
                       QTextLayout::CursorMode mode) const;
    // Gives the widget's cursor the anchor and the caret. A cursor placed in a long line outside
    // an edit block measures its place in its line, which has Qt itemize the whole line.
    void PlaceCaret(int anchor, int caret);
    // The block's layout, laid out (a long line's has no lines).
    const QTextLayout* LaidOut(const QTextBlock& block) const;
    // The x of a column of a long line from the left of the text, and the column nearest to an x
    // in the long line `block`.
    qreal ColumnX(int column) const;
    int ColumnAt(const QTextBlock& block, qreal x) const;
    // Characters [from, to) of a line.
    QString LineText(const QTextBlock& block, int from, int to) const;
    // The line holding `position` and the line's first position.
    int LocateLine(int position, int* lineStart) const;
    int FormatOfInsertion(int line, int offset) const;

    SteadyScrollBar* m_verticalBar = nullptr;
    SteadyScrollBar* m_horizontalBar = nullptr;
    std::function<void()> m_changeListener;
    DWORD m_eventMask = 0;
    std::uint64_t m_revision = 1;
    Change m_lastChange;

    FormatRuns m_runs;
    std::vector<RunFormat> m_formats;
    std::vector<ShownFormat> m_shown;
    std::vector<signed char> m_plain;  // -1 not known yet
    // What a change of format makes of each format number (-1: not worked out yet), for the
    // changes given last.
    struct Translation {
        CHARFORMAT change;
        std::vector<int> formats;
    };
    std::vector<Translation> m_translations;
    std::size_t m_lastTranslation = 0;
    // How many translations were ever added: a translation found before stays where it is while
    // this stays the same.
    std::uint64_t m_translationsAdded = 0;
    struct KnownTranslation {
        const CHARFORMAT* format;
        std::vector<int>* translation;
    };
    std::vector<KnownTranslation> m_knownScratch;
    std::vector<FormatRuns::Run> m_runScratch;
    std::vector<FormatRuns::Piece> m_pieceScratch;
    std::vector<CHARFORMATRANGE> m_rangeScratch;
    QFont m_documentFont;

    // The lines the view painted last: the first one shown (-1 when not known, or when the text
    // has moved since), the offset it was painted at, and the bottom of each line from it on,
    // with the right end of its text (from the left of the text, which stood at `offsetX`).
    struct PaintedLines {
        int first = -1;
        qreal offset = 0;
        qreal offsetX = 0;
        int viewHeight = 0;
        std::vector<qreal> bottoms;
        std::vector<qreal> rights;
    };
    // The right end of a line's text from the left of the text, or infinity when it is not laid
    // out.
    qreal TextRight(const QTextBlock& block) const;
    // How much of the view's width holds text in the rows of the painted lines from `from` down,
    // as they were painted and as the lines from `after` down, standing from `top`, will be
    // painted: the rest of those rows is blank.
    int TextWidthBelow(const PaintedLines& painted, std::size_t from, const QTextBlock& after,
                       qreal top) const;
    PaintedLines m_painted;

    // A drag of the left button that selects characters, words or lines; `m_dragFrom` to
    // `m_dragTo` is the unit where the drag began, which the selection always holds.
    enum class DragUnit { none, character, word, line };
    void SelectTo(const QPoint& point);
    DragUnit m_drag = DragUnit::none;
    int m_dragFrom = 0;
    int m_dragTo = 0;
    // Where and how long ago the last double click was, for a third click to select the line.
    QPoint m_doubleClickPoint;
    QElapsedTimer m_doubleClicked;

    // While TypeInLongLine changes the text: the cursor whose edit block is opened once the change
    // is made, and whether it was.
    std::optional<QTextCursor> m_caretXHold;
    bool m_caretXHeld = false;

    // The x that Up and Down keep, while the caret, its anchor and the text stay as they left
    // them.
    std::optional<qreal> m_keptX;
    int m_keptXCaret = 0;
    int m_keptXAnchor = 0;
    std::uint64_t m_keptXRevision = 0;

    QBasicTimer m_caretBlink;
    bool m_caretBlinkOff = false;
    QRect m_longLineCaret;  // where the caret of a long line was last shown, in the view

    std::uint64_t m_caretShownRevision = 0;
    int m_caretShown = -1;

    bool m_selectionPending = false;
    int m_anchor = 0;
    int m_caret = 0;

    int m_depth = 0;
    bool m_changed = false;
    bool m_flushScheduled = false;
    bool m_pushing = false;
    bool m_inContentsChange = false;  // while Qt reports a change of the text

    mutable bool m_lookupValid = false;
    mutable int m_lookupLine = 0;
    mutable int m_lookupStart = 0;
};
