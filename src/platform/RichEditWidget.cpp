#include "platform/RichEditWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "platform/FontResolver.h"
#include "platform/RichEditLayout.h"
#include "platform/Utf8Escape.h"

namespace {

// A block's user state: its layout holds formats of ours, or none and the line shows plain. Qt
// keeps the state with the block's layout when blocks are split and merged, so it says which
// layouts must be cleared.
constexpr int kHasOverlay = 0x51;
constexpr int kShowsPlain = 0x52;
// The block's formats are kept back until it is laid out: its layout (if it has one) may hold
// any. A block of no state of ours (a new one) is taken as such.
constexpr int kFormatsWaiting = 0x53;
// Further than this from the last position looked up, a line is found through Qt's block map
// rather than by walking the line lengths.
constexpr int kWalkLimit = 1 << 16;
constexpr DWORD kEffectBits = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;

}  // namespace

RichEditWidget::RichEditWidget(QWidget* parent) : QPlainTextEdit(parent) {
    // A document of our own, laid out by RichEditLayout rather than by Qt's plain text layout.
    auto* doc = new QTextDocument(this);
    auto* layout = new RichEditLayout(doc);
    layout->SetMovedLinesView(
        [this](const QTextBlock& first, const QTextBlock& last, int addedLines) {
            return MoveLinesInView(first, last, addedLines);
        });
    doc->setDocumentLayout(layout);
    setDocument(doc);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Scroll bars that do not repaint for a change of range that shows nowhere. Qt's view pages by
    // its own reckoning when the vertical bar's trough is clicked: the new bar keeps that.
    m_verticalBar = new SteadyScrollBar(Qt::Vertical, this);
    m_horizontalBar = new SteadyScrollBar(Qt::Horizontal, this);
    setVerticalScrollBar(m_verticalBar);
    setHorizontalScrollBar(m_horizontalBar);
    if (metaObject()->indexOfSlot("_q_verticalScrollbarActionTriggered(int)") >= 0) {
        connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this,
                SLOT(_q_verticalScrollbarActionTriggered(int)));
    }
    // Format 0 is the control's default: the font it was given, in the system's text colour.
    RunFormat control;
    control.face = font().family().toStdString();
    control.height = std::lround(QFontInfo(font()).pointSizeF() * 20);
    control.effects = CFE_AUTOCOLOR;
    control.charSet = DEFAULT_CHARSET;
    Intern(control);
    m_documentFont = m_shown[0].baseFont;
    document()->setDefaultFont(m_documentFont);
    layout->SetFormatSource([this](const QTextBlock& block) { return GiveWaitingFormats(block); });
    // Qt's view moves its pixels when it scrolls: the lines it painted moved with them.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& /*rect*/, int dy) {
        m_painted.offset += dy;
        for (qreal& bottom : m_painted.bottoms) {
            bottom += dy;
        }
    });
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (m_caretXHold.has_value()) {
                    // The change's undo step is made: an edit block open from here on stops the
                    // cursor from measuring its place after the change.
                    m_caretXHold->beginEditBlock();
                    m_caretXHeld = true;
                }
                const QScopedValueRollback<bool> inChange(m_inContentsChange, true);
                OnContentsChange(position, removed, added);
            });
}

RichEditWidget::~RichEditWidget() {
    // The document goes after this part of the object: its last signals must not reach us.
    disconnect(document(), nullptr, this, nullptr);
}

template <class Handle>
auto RichEditWidget::Operate(Handle handle) {
    if (m_depth == 0) {
        Flush();
    }
    // The scroll bars show where the operation left them, once.
    struct Depth {
        RichEditWidget* widget;
        int exceptions = std::uncaught_exceptions();
        ~Depth() {
            if (--widget->m_depth == 0) {
                if (std::uncaught_exceptions() == exceptions) {
                    widget->EndOperation();
                }
                widget->ReleaseScrollBars();
            }
        }
    };
    if (m_depth == 0) {
        HoldScrollBars();
    }
    ++m_depth;
    Depth depth{this};
    return handle();
}

// The scroll bars are made after the first events of the widget's own making.
void RichEditWidget::HoldScrollBars() {
    for (SteadyScrollBar* bar : {m_verticalBar, m_horizontalBar}) {
        if (bar != nullptr) {
            bar->Hold();
        }
    }
}

void RichEditWidget::ReleaseScrollBars() {
    for (SteadyScrollBar* bar : {m_verticalBar, m_horizontalBar}) {
        if (bar != nullptr) {
            bar->Release();
        }
    }
}

void RichEditWidget::EndOperation() {
    if (m_changed) {
        m_changed = false;
        if (m_changeListener) {
            m_changeListener();
        }
    }
    if (m_selectionPending || m_runs.HasDirtyLines()) {
        Flush();
    }
    ShowCaretInLongLine();
}

bool RichEditWidget::event(QEvent* event) {
    // Painting shows what is there; a deferred delete ends the object.
    if (event->type() == QEvent::Paint || event->type() == QEvent::DeferredDelete) {
        return QPlainTextEdit::event(event);
    }
    return Operate([&] { return QPlainTextEdit::event(event); });
}

bool RichEditWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        GiveFormatsInView();
        PaintInBands(*static_cast<QPaintEvent*>(event));
        PaintLongLines(*static_cast<QPaintEvent*>(event));
        RecordPaintedLines();
        return true;
    }
    return Operate([&] { return QPlainTextEdit::viewportEvent(event); });
}

void RichEditWidget::keyPressEvent(QKeyEvent* event) {
    // Shift+Enter would make a line break inside the block; the control knows only lines.
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier) != 0) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    if (TypeInLongLine(*event) || MoveToLineAboveOrBelow(*event) || MoveInLongLine(*event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool RichEditWidget::MoveToLineAboveOrBelow(const QKeyEvent& event) {
    const bool up = event.matches(QKeySequence::MoveToPreviousLine) ||
                    event.matches(QKeySequence::SelectPreviousLine);
    const bool down =
        event.matches(QKeySequence::MoveToNextLine) || event.matches(QKeySequence::SelectNextLine);
    if (!up && !down) {
        return false;
    }
    const bool select = event.matches(QKeySequence::SelectPreviousLine) ||
                        event.matches(QKeySequence::SelectNextLine);
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int offset = cursor.position() - block.position();
    // The line of the block the caret stands in (a short block may hold several), and the
    // caret's x in it.
    int lineInBlock = 0;
    qreal x = 0;
    if (RichEditLayout::IsLong(block)) {
        x = ColumnX(offset);
    } else {
        const QTextLine line = LaidOut(block)->lineForTextPosition(offset);
        lineInBlock = line.isValid() ? line.lineNumber() : 0;
        x = line.isValid() ? line.cursorToX(offset) : ColumnX(0);
    }
    // The x the caret is kept at while it only goes up and down: the one it had before its first
    // step.
    const bool kept = m_keptX.has_value() && m_keptXCaret == cursor.position() &&
                      m_keptXAnchor == cursor.anchor() && m_keptXRevision == m_revision;
    const qreal wanted = kept ? *m_keptX : x;

    QTextBlock target = block;
    int targetLine = lineInBlock + (up ? -1 : 1);
    const int lines = RichEditLayout::IsLong(block) ? 1 : std::max(LaidOut(block)->lineCount(), 1);
    if (targetLine < 0 || targetLine >= lines) {
        target = up ? block.previous() : block.next();
        if (!target.isValid()) {
            // No line there: the caret stays, as with Qt's own handling.
            return true;
        }
        targetLine = up && !RichEditLayout::IsLong(target)
                         ? std::max(LaidOut(target)->lineCount(), 1) - 1
                         : 0;
    }
    int position = target.position();
    if (RichEditLayout::IsLong(target)) {
        position += ColumnAt(target, wanted);
    } else {
        const QTextLine line = LaidOut(target)->lineAt(targetLine);
        position += line.isValid() ? line.xToCursor(wanted) : 0;
    }
    const int anchor = select ? cursor.anchor() : position;
    PlaceCaret(anchor, position);
    m_keptX = wanted;
    m_keptXCaret = position;
    m_keptXAnchor = anchor;
    m_keptXRevision = m_revision;
    return true;
}

bool RichEditWidget::MoveInLongLine(const QKeyEvent& event) {
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (!RichEditLayout::IsLong(block)) {
        return false;
    }
    enum class Move { character, word, lineStart, lineEnd, textStart, textEnd };
    struct Binding {
        QKeySequence::StandardKey key;
        Move move;
        bool forward;
        bool select;
    };
    static constexpr Binding kBindings[] = {
        {QKeySequence::MoveToPreviousChar, Move::character, false, false},
        {QKeySequence::MoveToNextChar, Move::character, true, false},
        {QKeySequence::SelectPreviousChar, Move::character, false, true},
        {QKeySequence::SelectNextChar, Move::character, true, true},
        {QKeySequence::MoveToPreviousWord, Move::word, false, false},
        {QKeySequence::MoveToNextWord, Move::word, true, false},
        {QKeySequence::SelectPreviousWord, Move::word, false, true},
        {QKeySequence::SelectNextWord, Move::word, true, true},
        {QKeySequence::MoveToStartOfLine, Move::lineStart, false, false},
        {QKeySequence::MoveToStartOfBlock, Move::lineStart, false, false},
        {QKeySequence::MoveToEndOfLine, Move::lineEnd, true, false},
        {QKeySequence::MoveToEndOfBlock, Move::lineEnd, true, false},
        {QKeySequence::SelectStartOfLine, Move::lineStart, false, true},
        {QKeySequence::SelectStartOfBlock, Move::lineStart, false, true},
        {QKeySequence::SelectEndOfLine, Move::lineEnd, true, true},
        {QKeySequence::SelectEndOfBlock, Move::lineEnd, true, true},
        {QKeySequence::MoveToStartOfDocument, Move::textStart, false, false},
        {QKeySequence::MoveToEndOfDocument, Move::textEnd, true, false},
        {QKeySequence::SelectStartOfDocument, Move::textStart, false, true},
        {QKeySequence::SelectEndOfDocument, Move::textEnd, true, true},
    };
    const auto binding = std::find_if(std::begin(kBindings), std::end(kBindings),
                                      [&](const Binding& each) { return event.matches(each.key); });
    if (binding == std::end(kBindings)) {
        return false;
    }
    const int caret = cursor.position();
    const int anchor = cursor.anchor();
    const int lineStart = block.position();
    const int lineEnd = lineStart + block.length() - 1;
    int position = caret;
    const QTextLayout::CursorMode mode =
        binding->move == Move::word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    switch (binding->move) {
        case Move::character:
        case Move::word:
            if (!binding->select && binding->move == Move::character && anchor != caret) {
                // Without Shift a selection gives way to its end on the side of the move.
                position = binding->forward ? std::max(caret, anchor) : std::min(caret, anchor);
            } else if (binding->forward) {
                // At the end of the line a step reaches the start of the next one, if any.
                position = caret == lineEnd
                               ? std::min(caret + 1, TextLength())
                               : lineStart + StepInLongLine(block, caret - lineStart, true, mode);
            } else {
                position = caret == lineStart
                               ? std::max(caret - 1, 0)
                               : lineStart + StepInLongLine(block, caret - lineStart, false, mode);
            }
            break;
        case Move::lineStart:
            position = lineStart;
            break;
        case Move::lineEnd:
            position = lineEnd;
            break;
        case Move::textStart:
            position = 0;
            break;
        case Move::textEnd:
            position = TextLength();
            break;
    }
    PlaceCaret(binding->select ? anchor : position, position);
    // The x that Up and Down keep is the one the caret has now.
    m_keptX.reset();
    return true;
}

int RichEditWidget::StepInLongLine(const QTextBlock& block, int offset, bool forward,
                                   QTextLayout::CursorMode mode) const {
    const int length = block.length() - 1;
    // A part around the offset, made larger while the step reaches its edge (a word or a run of
    // spaces may be long): the characters' properties near the offset are those in the line.
    for (int reach = 256;; reach *= 4) {
        const int from = std::max(offset - reach, 0);
        const int to = std::min(offset + reach, length);
        const QTextLayout part(LineText(block, from, to), document()->defaultFont());
        const int position = from + (forward ? part.nextCursorPosition(offset - from, mode)
                                             : part.previousCursorPosition(offset - from, mode));
        if (forward ? position < to || to == length : position > from || from == 0) {
            return position;
        }
    }
}

void RichEditWidget::PlaceCaret(int anchor, int caret) {
    QTextCursor cursor = textCursor();
    const QTextDocument* doc = document();
    const bool hold = !m_inContentsChange && (RichEditLayout::IsLong(doc->findBlock(anchor)) ||
                                              RichEditLayout::IsLong(doc->findBlock(caret)));
    if (hold) {
        cursor.beginEditBlock();
    }
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    if (hold) {
        cursor.endEditBlock();
    }
    setTextCursor(cursor);
}

const QTextLayout* RichEditWidget::LaidOut(const QTextBlock& block) const {
    if (block.layout()->lineCount() == 0) {
        document()->documentLayout()->blockBoundingRect(block);
    }
    return block.layout();
}

qreal RichEditWidget::ColumnX(int column) const {
    const auto* layout = static_cast<const RichEditLayout*>(document()->documentLayout());
    return document()->documentMargin() + column * layout->CellWidth();
}

int RichEditWidget::ColumnAt(const QTextBlock& block, qreal x) const {
    const auto* layout = static_cast<const RichEditLayout*>(document()->documentLayout());
    const int length = block.length() - 1;
    int column =
        static_cast<int>(std::lround((x - document()->documentMargin()) / layout->CellWidth()));
    column = std::clamp(column, 0, length);
    // Never between the halves of a surrogate pair.
    if (column > 0 && column < length &&
        document()->characterAt(block.position() + column).isLowSurrogate()) {
        --column;
    }
    return column;
}

bool RichEditWidget::TypeInLongLine(const QKeyEvent& event) {
    if (isReadOnly() || overwriteMode()) {
        return false;
    }
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !RichEditLayout::IsLong(cursor.block())) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event.text();
    {
        struct CaretXHold {
            RichEditWidget& widget;
            explicit CaretXHold(RichEditWidget& holder) : widget(holder) {
                widget.m_caretXHold.emplace(widget.document());
            }
            ~CaretXHold() {
                if (std::exchange(widget.m_caretXHeld, false)) {
                    widget.m_caretXHold->endEditBlock();
                }
                widget.m_caretXHold.reset();
            }
        } hold(*this);
        if (event.key() == Qt::Key_Backspace) {
            if (modifiers != Qt::NoModifier || cursor.atBlockStart()) {
                return false;
            }
            cursor.deletePreviousChar();
        } else if (event.key() == Qt::Key_Delete) {
            if (event.modifiers() != Qt::NoModifier && event.modifiers() != Qt::KeypadModifier) {
                return false;
            }
            if (cursor.atBlockEnd()) {
                return false;
            }
            cursor.deleteChar();
        } else {
            if (modifiers != Qt::NoModifier || text.isEmpty() ||
                !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
                return false;
            }
            cursor.insertText(text);
        }
    }
    // The widget's cursor moved with the change, as with Qt's own handling; only a line out of
    // view is scrolled to by Qt, which measures the caret's place.
    const QRectF line = blockBoundingGeometry(textCursor().block()).translated(contentOffset());
    if (line.top() < 0 || line.bottom() > viewport()->height()) {
        ensureCursorVisible();
    }
    return true;
}

void RichEditWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int position = PositionAt(point);
    QTextCursor cursor = textCursor();
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool third =
        m_doubleClicked.isValid() &&
        m_doubleClicked.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance();
    m_doubleClicked.invalidate();
    if (!shift && !third && cursor.hasSelection() && position > cursor.selectionStart() &&
        position < cursor.selectionEnd()) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    if (third) {
        cursor.setPosition(position);
        cursor.movePosition(QTextCursor::StartOfBlock);
        m_dragFrom = cursor.position();
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        m_dragTo = cursor.position();
        m_drag = DragUnit::line;
        setTextCursor(cursor);
    } else if (shift) {
        m_dragFrom = cursor.anchor();
        m_dragTo = m_dragFrom;
        m_drag = DragUnit::character;
        SelectTo(point);
    } else {
        m_dragFrom = position;
        m_dragTo = position;
        m_drag = DragUnit::character;
        PlaceCaret(position, position);
    }
    event->accept();
}

void RichEditWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    QTextCursor cursor(document());
    cursor.setPosition(PositionAt(point));
    cursor.select(QTextCursor::WordUnderCursor);
    m_dragFrom = cursor.selectionStart();
    m_dragTo = cursor.selectionEnd();
    m_drag = DragUnit::word;
    setTextCursor(cursor);
    m_doubleClicked.start();
    m_doubleClickPoint = point;
    event->accept();
}

void RichEditWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == DragUnit::none || (event->buttons() & Qt::LeftButton) == 0) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    SelectTo(event->position().toPoint());
    event->accept();
}

void RichEditWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_drag == DragUnit::none) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    m_drag = DragUnit::none;
    // The selection goes to the X11 primary selection, as Qt's own handling does.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && textCursor().hasSelection()) {
        clipboard->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'),
                           QClipboard::Selection);
    }
    event->accept();
}

void RichEditWidget::SelectTo(const QPoint& point) {
    const int position = PositionAt(point);
    int anchor = m_dragFrom;
    int end = position;
    if (m_drag != DragUnit::character) {
        QTextCursor unit(document());
        unit.setPosition(position);
        if (m_drag == DragUnit::word) {
            unit.select(QTextCursor::WordUnderCursor);
        } else {
            unit.movePosition(QTextCursor::StartOfBlock);
            unit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            unit.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
        // The selection keeps the unit the drag began in and reaches over the one under the
        // pointer.
        if (position < m_dragFrom) {
            anchor = m_dragTo;
            end = unit.selectionStart();
        } else {
            end = std::max(unit.selectionEnd(), m_dragTo);
        }
    }
    PlaceCaret(anchor, end);
}

QVariant RichEditWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
        const QTextCursor cursor = textCursor();
        const int position = query == Qt::ImCursorRectangle ? cursor.position() : cursor.anchor();
        const QTextBlock block = document()->findBlock(position);
        if (RichEditLayout::IsLong(block)) {
            // As Qt's for a short line: the caret's width and the line's height, in the view.
            const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
            const qreal x = contentOffset().x() + ColumnX(position - block.position());
            return QRectF(x, line.top(), cursorWidth(), line.height());
        }
    }
    return QPlainTextEdit::inputMethodQuery(query);
}

void RichEditWidget::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Qt gives the document the widget's font; empty lines must keep the height of the text.
        m_pushing = true;
        document()->setDefaultFont(m_documentFont);
        m_pushing = false;
    } else if (event->type() == QEvent::PaletteChange) {
        std::fill(m_plain.begin(), m_plain.end(), -1);
        m_runs.MarkAllDirty();
        ScheduleFlush();
    }
}

void RichEditWidget::resizeEvent(QResizeEvent* event) {
    if (event->oldSize().width() == event->size().width()) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    // Qt's handling of a new width relays the whole document out: it hears of the height alone
    // and only sets the scroll bars, the layout taking the width.
    static_cast<RichEditLayout*>(document()->documentLayout())->SetViewWidth(viewport()->width());
    QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QPlainTextEdit::resizeEvent(&heightOnly);
}

std::string RichEditWidget::Text() const {
    std::string text;
    ReadText(text);
    return text;
}

void RichEditWidget::ReadText(std::string& text) const {
    // The text in one piece, its lines apart by paragraph separators, then encoded.
    Utf8Escape::EncodeLines(document()->toRawText(), text);
}

void RichEditWidget::SetText(const std::string& text) {
    if (TextLength() == 0 ? text.empty() : text == Text()) {
        return;
    }
    ReplaceText(text);
}

void RichEditWidget::ReplaceText(const std::string& text) {
    m_selectionPending = false;
    // Qt's text insertion takes CR LF, LF and CR alike for one line break: a CR that ends no
    // line is kept as a character of its line.
    QString decoded = Utf8Escape::Decode(text);
    for (qsizetype at = decoded.indexOf(u'\r'); at >= 0; at = decoded.indexOf(u'\r', at + 1)) {
        if (at + 1 == decoded.size() || decoded[at + 1] != u'\n') {
            decoded[at] = QChar(Utf8Escape::kLoneCarriageReturn);
        }
    }
    Operate([&] { setPlainText(decoded); });
}

bool RichEditWidget::ReadsBackAsGiven(const std::string& text) {
    // A CR LF is a line break and a lone CR a character of its line: both read back. Every LF
    // must follow a CR, and no paragraph separator may stand anywhere.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r') {
            return false;
        }
    }
    return text.find("\xe2\x80\xa9") == std::string::npos;
}

int RichEditWidget::TextLength() const {
    // The lines' lengths are kept in step with the document; Qt would add its fragments up.
    return static_cast<int>(m_runs.TotalLength() - 1);
}

void RichEditWidget::SetSelection(int start, int end) {
    int length = TextLength();
    if (start == -1) {
        start = CaretPosition();
        end = start;
    } else {
        if (end < 0 || end > length) {
            end = length;
        }
        start = std::clamp(start, 0, length);
    }
    m_anchor = start;
    m_caret = end;
    QTextCursor cursor = textCursor();
    if (std::min(start, end) == cursor.selectionStart() &&
        std::max(start, end) == cursor.selectionEnd()) {
        // The widget shows this selection already, with the caret at whichever end it has.
        m_selectionPending = false;
        return;
    }
    m_selectionPending = true;
    ScheduleFlush();
}

void RichEditWidget::GetSelection(int* start, int* end) const {
    if (m_selectionPending) {
        int length = TextLength();
        *start = std::min(std::min(m_anchor, m_caret), length);
        *end = std::min(std::max(m_anchor, m_caret), length);
        return;
    }
    QTextCursor cursor = textCursor();
    *start = cursor.selectionStart();
    *end = cursor.selectionEnd();
}

int RichEditWidget::CaretPosition() const {
    return m_selectionPending ? std::min(m_caret, TextLength()) : textCursor().position();
}

std::string RichEditWidget::SelectedText() const {
    int start = 0;
    int end = 0;
    GetSelection(&start, &end);
    return TextBetween(start, end);
}

std::string RichEditWidget::TextBetween(int start, int end) const {
    start = std::max(start, 0);
    std::string bytes;
    if (start >= end) {
        return bytes;
    }
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        const int blockStart = block.position();
        const int length = block.length() - 1;
        const int from = std::max(start - blockStart, 0);
        const int to = std::min(end - blockStart, length);
        if (to > from) {
            bytes += Utf8Escape::Encode(LineText(block, from, to));
        }
        if (end > blockStart + length && block.next().isValid()) {
            bytes += "\r\n";
        }
    }
    return bytes;
}

QString RichEditWidget::LineText(const QTextBlock& block, int from, int to) const {
    if (!RichEditLayout::IsLong(block) || (from == 0 && to == block.length() - 1)) {
        return block.text().mid(from, to - from);
    }
    // A part of a long line is read without copying the whole line. A cursor moved outside an
    // edit block or a change measures its place in its line, which has Qt itemize the whole line;
    // an edit block ended while Qt reports a change would end Qt's change early.
    QTextCursor cursor(const_cast<QTextDocument*>(document()));
    if (!m_inContentsChange) {
        cursor.beginEditBlock();
    }
    cursor.setPosition(block.position() + from);
    cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    if (!m_inContentsChange) {
        cursor.endEditBlock();
    }
    return text;
}

void RichEditWidget::ReplaceSelection(const std::string& text, bool canUndo) {
    Operate([&] {
        QTextCursor cursor = textCursor();
        // QTextDocument keeps positions in its undo steps: a step that is not recorded makes the
        // older ones meaningless, so a replacement that cannot be undone empties the history.
        if (!canUndo) {
            document()->setUndoRedoEnabled(false);
        }
        cursor.insertText(Utf8Escape::Decode(text));
        if (!canUndo) {
            document()->setUndoRedoEnabled(true);
        }
        setTextCursor(cursor);
    });
}

RichEditWidget::RunFormat RichEditWidget::Merge(RunFormat format, const CHARFORMAT& change) {
    DWORD mask = change.dwMask;
    if ((mask & CFM_FACE) != 0) {
        format.face.assign(change.szFaceName, ::strnlen(change.szFaceName, LF_FACESIZE));
        format.pitchAndFamily = change.bPitchAndFamily;
    }
    if ((mask & CFM_SIZE) != 0) {
        format.height = change.yHeight;
    }
    if ((mask & CFM_COLOR) != 0) {
        format.color = change.crTextColor & 0x00FFFFFF;
        format.effects = (format.effects & ~CFE_AUTOCOLOR) | (change.dwEffects & CFE_AUTOCOLOR);
    }
    // The effect bits and their mask bits have the same values.
    DWORD effects = mask & kEffectBits;
    format.effects = (format.effects & ~effects) | (change.dwEffects & effects);
    if ((mask & CFM_OFFSET) != 0) {
        format.offset = change.yOffset;
    }
    if ((mask & CFM_CHARSET) != 0) {
        format.charSet = change.bCharSet;
    }
    return format;
}

int RichEditWidget::Intern(const RunFormat& format) {
    for (std::size_t i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i] == format) {
            return static_cast<int>(i);
        }
    }
    ShownFormat shown;
    shown.baseFont = FontResolver::Resolve(
        format.face, format.height > 0 ? format.height / 20.0 : 0, format.pitchAndFamily);
    QFont font = shown.baseFont;
    font.setBold((format.effects & CFE_BOLD) != 0);
    font.setItalic((format.effects & CFE_ITALIC) != 0);
    font.setUnderline((format.effects & CFE_UNDERLINE) != 0);
    font.setStrikeOut((format.effects & CFE_STRIKEOUT) != 0);
    shown.format.setFont(font);
    if ((format.effects & CFE_AUTOCOLOR) == 0) {
        shown.format.setForeground(
            QColor(GetRValue(format.color), GetGValue(format.color), GetBValue(format.color)));
    }
    if (format.offset != 0 && format.height > 0) {
        shown.format.setBaselineOffset(100.0 * format.offset / format.height);
    }
    m_formats.push_back(format);
    m_shown.push_back(std::move(shown));
    m_plain.push_back(-1);
    return static_cast<int>(m_formats.size() - 1);
}

bool RichEditWidget::IsPlain(int format) {
    signed char& plain = m_plain[static_cast<std::size_t>(format)];
    if (plain < 0) {
        const RunFormat& run = m_formats[static_cast<std::size_t>(format)];
        QColor color(GetRValue(run.color), GetGValue(run.color), GetBValue(run.color));
        bool plainColor =
            (run.effects & CFE_AUTOCOLOR) != 0 || color == palette().color(QPalette::Text);
        plain = m_shown[static_cast<std::size_t>(format)].baseFont == m_documentFont &&
                        (run.effects & kEffectBits) == 0 && run.offset == 0 && plainColor
                    ? 1
                    : 0;
    }
    return plain == 1;
}

int RichEditWidget::LocateLine(int position, int* lineStart) const {
    position = std::clamp(position, 0, TextLength());
    if (!m_lookupValid || position < m_lookupStart || position - m_lookupStart > kWalkLimit) {
        QTextBlock block = document()->findBlock(position);
        m_lookupLine = block.blockNumber();
        m_lookupStart = block.position();
        m_lookupValid = true;
    }
    int lineCount = m_runs.LineCount();
    while (m_lookupLine + 1 < lineCount &&
           position >= m_lookupStart + m_runs.LineLength(m_lookupLine)) {
        m_lookupStart += m_runs.LineLength(m_lookupLine);
        ++m_lookupLine;
    }
    *lineStart = m_lookupStart;
    return m_lookupLine;
}

int RichEditWidget::FormatOfInsertion(int line, int offset) const {
    // Text takes the format of the character before it, except at the start of a line, where
    // it takes the format of the line's first character.
    return m_runs.FormatAt(line, offset > 0 ? offset - 1 : 0);
}

void RichEditWidget::SetSelectionFormat(const CHARFORMAT& format) {
    int start = 0;
    int end = 0;
    GetSelection(&start, &end);
    FormatRange(start, end, format);
}

void RichEditWidget::SetRangeFormat(int start, int end, const CHARFORMAT& format) {
    // The range as SetSelection would take it.
    const int length = TextLength();
    if (end < 0 || end > length) {
        end = length;
    }
    start = std::clamp(start, 0, length);
    FormatRange(std::min(start, end), std::max(start, end), format);
}

void RichEditWidget::SetRangeFormats(const std::vector<CHARFORMATRANGE>& ranges) {
    // The ranges as SetRangeFormat and FormatRange take them; the empty ones they pass over go.
    const int length = TextLength();
    m_rangeScratch.clear();
    bool inOrder = true;
    for (const CHARFORMATRANGE& range : ranges) {
        int end = range.end < 0 || range.end > length ? length : static_cast<int>(range.end);
        int start = static_cast<int>(std::clamp(range.start, 0L, static_cast<long>(length)));
        if (start > end) {
            std::swap(start, end);
        }
        if (start == end) {
            if (start != length) {
                continue;
            }
            end = start + 1;
        }
        inOrder = inOrder && (m_rangeScratch.empty() || start >= m_rangeScratch.back().end);
        m_rangeScratch.push_back({start, end, range.format});
    }
    if (m_rangeScratch.empty()) {
        return;
    }
    if (!inOrder) {
        for (const CHARFORMATRANGE& range : m_rangeScratch) {
            FormatRange(static_cast<int>(range.start), static_cast<int>(range.end), *range.format);
        }
        return;
    }
    // The translations of the changes looked up, by the formats' addresses in ascending order:
    // a colorizer gives the same formats over and over (a keyword list one for each word). They
    // stand while no translation is added.
    std::vector<KnownTranslation>& known = m_knownScratch;
    known.clear();
    std::uint64_t knownAdded = m_translationsAdded;
    const CHARFORMAT* lastChange = nullptr;
    std::vector<int>* translation = nullptr;
    auto map = [&](int change, int old) {
        const CHARFORMAT* format = m_rangeScratch[static_cast<std::size_t>(change)].format;
        if (format != lastChange) {
            auto place = std::lower_bound(known.begin(), known.end(), format,
                                          [](const KnownTranslation& each, const CHARFORMAT* key) {
                                              return std::less<>()(each.format, key);
                                          });
            if (place != known.end() && place->format == format) {
                translation = place->translation;
            } else {
                translation = &TranslationOf(*format);
                if (knownAdded != m_translationsAdded) {
                    knownAdded = m_translationsAdded;
                    known.clear();
                    place = known.end();
                }
                known.insert(place, {format, translation});
            }
            lastChange = format;
        }
        if (static_cast<std::size_t>(old) >= translation->size()) {
            translation->resize(static_cast<std::size_t>(old) + 1, -1);
        }
        int& translated = (*translation)[static_cast<std::size_t>(old)];
        if (translated < 0) {
            translated = Intern(Merge(m_formats[static_cast<std::size_t>(old)], *format));
        }
        return translated;
    };
    int lineStart = 0;
    int line = LocateLine(static_cast<int>(m_rangeScratch.front().start), &lineStart);
    const int lineCount = m_runs.LineCount();
    const std::size_t count = m_rangeScratch.size();
    std::size_t next = 0;
    for (;;) {
        const int lineLength = m_runs.LineLength(line);
        const int lineEnd = lineStart + lineLength;
        const bool lastLine = line + 1 >= lineCount;
        m_pieceScratch.clear();
        while (next < count && (lastLine || m_rangeScratch[next].start < lineEnd)) {
            const CHARFORMATRANGE& range = m_rangeScratch[next];
            m_pieceScratch.push_back(
                {std::max(static_cast<int>(range.start) - lineStart, 0),
                 static_cast<int>(std::min<long>(range.end, lineEnd)) - lineStart,
                 static_cast<int>(next)});
            if (!lastLine && range.end > lineEnd) {
                // It goes on in the next line.
                break;
            }
            ++next;
        }
        if (!m_pieceScratch.empty()) {
            m_runs.ApplyPieces(line, m_pieceScratch, map);
        }
        if (next >= count || lastLine) {
            break;
        }
        lineStart = lineEnd;
        ++line;
    }
    m_lookupLine = line;
    m_lookupStart = lineStart;
    ScheduleFlush();
}

bool RichEditWidget::SameChange(const CHARFORMAT& one, const CHARFORMAT& other) {
    // The cheap attributes first: the face, compared last, is mostly the same.
    const DWORD mask = one.dwMask;
    if (mask != other.dwMask || ((one.dwEffects ^ other.dwEffects) & mask & kEffectBits) != 0) {
        return false;
    }
    if ((mask & CFM_COLOR) != 0 && (((one.crTextColor ^ other.crTextColor) & 0x00FFFFFF) != 0 ||
                                    ((one.dwEffects ^ other.dwEffects) & CFE_AUTOCOLOR) != 0)) {
        return false;
    }
    if (((mask & CFM_SIZE) != 0 && one.yHeight != other.yHeight) ||
        ((mask & CFM_OFFSET) != 0 && one.yOffset != other.yOffset) ||
        ((mask & CFM_CHARSET) != 0 && one.bCharSet != other.bCharSet)) {
        return false;
    }
    return (mask & CFM_FACE) == 0 ||
           (one.bPitchAndFamily == other.bPitchAndFamily &&
            std::strncmp(one.szFaceName, other.szFaceName, LF_FACESIZE) == 0);
}

std::vector<int>& RichEditWidget::TranslationOf(const CHARFORMAT& change) {
    // A colorizer gives a handful of formats over and over, often one several times running;
    // others come and go.
    if (m_lastTranslation < m_translations.size() &&
        SameChange(m_translations[m_lastTranslation].change, change)) {
        return m_translations[m_lastTranslation].formats;
    }
    for (std::size_t i = 0; i < m_translations.size(); ++i) {
        if (SameChange(m_translations[i].change, change)) {
            m_lastTranslation = i;
            return m_translations[i].formats;
        }
    }
    constexpr std::size_t kKept = 16;
    if (m_translations.size() == kKept) {
        m_translations.erase(m_translations.begin());
    }
    m_translations.push_back({change, {}});
    ++m_translationsAdded;
    m_lastTranslation = m_translations.size() - 1;
    return m_translations.back().formats;
}

void RichEditWidget::FormatRange(int start, int end, const CHARFORMAT& format) {
    if (start == end) {
        if (start != TextLength()) {
            return;
        }
        end = start + 1;
    }
    // A format number stands for the same attributes for good: what a change makes of it is
    // worked out once.
    std::vector<int>& translation = TranslationOf(format);
    auto map = [&](int old) {
        if (static_cast<std::size_t>(old) >= translation.size()) {
            translation.resize(static_cast<std::size_t>(old) + 1, -1);
        }
        int& translated = translation[static_cast<std::size_t>(old)];
        if (translated < 0) {
            translated = Intern(Merge(m_formats[static_cast<std::size_t>(old)], format));
        }
        return translated;
    };
    int lineStart = 0;
    int line = LocateLine(start, &lineStart);
    int lineCount = m_runs.LineCount();
    for (;;) {
        int length = m_runs.LineLength(line);
        m_runs.Apply(line, start - lineStart, end - lineStart, map);
        if (end <= lineStart + length || line + 1 >= lineCount) {
            break;
        }
        lineStart += length;
        ++line;
    }
    m_lookupLine = line;
    m_lookupStart = lineStart;
    ScheduleFlush();
}

DWORD RichEditWidget::GetSelectionFormat(CHARFORMAT* format) const {
    int start = 0;
    int end = 0;
    GetSelection(&start, &end);
    int lineStart = 0;
    int line = LocateLine(start, &lineStart);
    std::vector<int> formats;
    if (start == end) {
        formats.push_back(FormatOfInsertion(line, start - lineStart));
    } else {
        int lineCount = m_runs.LineCount();
        for (;;) {
            m_runs.ForEachRun(
                line, start - lineStart, end - lineStart,
                [&](int /*runStart*/, int /*runEnd*/, int runFormat) {
                    if (std::find(formats.begin(), formats.end(), runFormat) == formats.end()) {
                        formats.push_back(runFormat);
                    }
                });
            int length = m_runs.LineLength(line);
            if (end <= lineStart + length || line + 1 >= lineCount) {
                break;
            }
            lineStart += length;
            ++line;
        }
    }

    const RunFormat& first = m_formats[static_cast<std::size_t>(formats.front())];
    DWORD mask = CFM_ALL;
    for (int other : formats) {
        const RunFormat& run = m_formats[static_cast<std::size_t>(other)];
        if (run.face != first.face || run.pitchAndFamily != first.pitchAndFamily) {
            mask &= ~CFM_FACE;
        }
        if (run.height != first.height) {
            mask &= ~CFM_SIZE;
        }
        if (run.color != first.color || ((run.effects ^ first.effects) & CFE_AUTOCOLOR) != 0) {
            mask &= ~CFM_COLOR;
        }
        mask &= ~((run.effects ^ first.effects) & kEffectBits);
        if (run.offset != first.offset) {
            mask &= ~CFM_OFFSET;
        }
        if (run.charSet != first.charSet) {
            mask &= ~CFM_CHARSET;
        }
    }
    *format = CHARFORMAT{};
    format->cbSize = sizeof(CHARFORMAT);
    format->dwMask = mask;
    format->dwEffects = first.effects;
    format->yHeight = first.height;
    format->yOffset = first.offset;
    format->crTextColor = first.color;
    format->bCharSet = first.charSet;
    format->bPitchAndFamily = first.pitchAndFamily;
    // The face is cut to the record's size, never inside a character.
    std::size_t faceLength = std::min<std::size_t>(first.face.size(), LF_FACESIZE - 1);
    while (faceLength > 0 && faceLength < first.face.size() &&
           (static_cast<unsigned char>(first.face[faceLength]) & 0xC0) == 0x80) {
        --faceLength;
    }
    std::memcpy(format->szFaceName, first.face.data(), faceLength);
    return mask;
}

int RichEditWidget::LineIndex(int line) const {
    if (line < 0) {
        int lineStart = 0;
        LocateLine(CaretPosition(), &lineStart);
        return lineStart;
    }
    if (line >= document()->blockCount()) {
        return -1;
    }
    return document()->findBlockByNumber(line).position();
}

int RichEditWidget::LineLength(int position) const {
    if (position > TextLength()) {
        return 0;
    }
    int lineStart = 0;
    int line = LocateLine(position < 0 ? CaretPosition() : position, &lineStart);
    return m_runs.LineLength(line) - 1;
}

int RichEditWidget::LineCount() const {
    return document()->blockCount();
}

void RichEditWidget::SetRedraw(bool redraw) {
    if (redraw) {
        Flush();
    }
    setUpdatesEnabled(redraw);
}

void RichEditWidget::Redraw(bool now) {
    Flush();
    if (now) {
        repaint();
    } else {
        update();
    }
}

void RichEditWidget::ScheduleFlush() {
    if (m_depth > 0 || m_flushScheduled) {
        return;
    }
    m_flushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushScheduled = false;
            Flush();
        },
        Qt::QueuedConnection);
}

void RichEditWidget::Flush() {
    // The end-of-text mark's format changes only with its line, which is then marked.
    if (m_runs.HasDirtyLines()) {
        FollowEndFormat();
    }
    FlushFormats();
    FlushSelection();
}

void RichEditWidget::FlushSelection() {
    if (!m_selectionPending) {
        return;
    }
    m_selectionPending = false;
    int length = TextLength();
    int anchor = std::min(m_anchor, length);
    int caret = std::min(m_caret, length);
    QTextCursor cursor = textCursor();
    if (std::min(anchor, caret) == cursor.selectionStart() &&
        std::max(anchor, caret) == cursor.selectionEnd()) {
        return;
    }
    PlaceCaret(anchor, caret);
}

void RichEditWidget::FollowEndFormat() {
    // Qt sizes an empty line by the document's font, not by the format of its line break: the
    // document's font follows the end of the text, whose format new text in an empty control
    // takes.
    int last = m_runs.LineCount() - 1;
    int endFormat = m_runs.FormatAt(last, m_runs.LineLength(last) - 1);
    const QFont& font = m_shown[static_cast<std::size_t>(endFormat)].baseFont;
    if (font == m_documentFont) {
        return;
    }
    m_documentFont = font;
    std::fill(m_plain.begin(), m_plain.end(), -1);
    m_runs.MarkAllDirty();
    m_pushing = true;
    document()->setDefaultFont(font);
    m_pushing = false;
}

void RichEditWidget::FlushFormats() {
    if (!m_runs.HasDirtyLines()) {
        return;
    }
    m_pushing = true;
    QTextDocument* doc = document();
    QTextBlock block;
    int blockLine = -1;
    int blockStart = 0;
    int dirtyFrom = -1;
    int dirtyTo = -1;
    int lastPushed = -2;
    m_runs.TakeDirtyLines([&](int line) {
        if (line == blockLine + 1 && block.isValid()) {
            blockStart += block.length();
            block = block.next();
        } else {
            block = doc->findBlockByNumber(line);
            blockStart = block.position();
        }
        blockLine = line;
        if (!block.isValid()) {
            return;
        }
        if (!IsLaidOut(block)) {
            // Its formats go to its layout when it is laid out: in a big text few lines ever are.
            block.setUserState(kFormatsWaiting);
            return;
        }
        if (!PushLine(line, block)) {
            return;
        }
        // Neighbouring lines are laid out again in one go.
        if (line != lastPushed + 1 && dirtyFrom >= 0) {
            doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
            dirtyFrom = -1;
        }
        if (dirtyFrom < 0) {
            dirtyFrom = blockStart;
        }
        dirtyTo = blockStart + block.length();
        lastPushed = line;
    });
    if (dirtyFrom >= 0) {
        doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
    }
    m_pushing = false;
}

bool RichEditWidget::PushLine(int line, const QTextBlock& constBlock) {
    QTextBlock block = constBlock;
    if (RichEditLayout::IsLong(block)) {
        // A long line is painted with its formats from the runs: its layout holds none. Its
        // cells are those of the font of its first character.
        const int first = m_runs.FormatAt(line, 0);
        static_cast<RichEditLayout*>(document()->documentLayout())
            ->SetCellFont(IsPlain(first)
                              ? m_documentFont
                              : m_shown[static_cast<std::size_t>(first)].format.font().resolve(
                                    m_documentFont));
        if (block.userState() == kHasOverlay || block.userState() == kFormatsWaiting) {
            block.layout()->setFormats({});
            block.setUserState(kShowsPlain);
        }
        return true;
    }
    int textLength = block.length() - 1;
    QList<QTextLayout::FormatRange> ranges;
    int uniform = 0;
    if (m_runs.IsUniform(line, &uniform)) {
        if (!IsPlain(uniform) && textLength > 0) {
            ranges.append({0, textLength, m_shown[static_cast<std::size_t>(uniform)].format});
        }
    } else {
        m_runs.GetRuns(line, m_runScratch);
        int start = 0;
        for (const FormatRuns::Run& run : m_runScratch) {
            int end = std::min(run.end, textLength);
            if (end > start && !IsPlain(run.format)) {
                ranges.append(
                    {start, end - start, m_shown[static_cast<std::size_t>(run.format)].format});
            }
            start = run.end;
            if (start >= textLength) {
                break;
            }
        }
    }
    const int state = block.userState();
    if (ranges.isEmpty() ? state == kShowsPlain
                         : state == kHasOverlay && block.layout()->formats() == ranges) {
        // The line shows these formats already: laying it out again would change nothing.
        return false;
    }
    block.layout()->setFormats(ranges);
    block.setUserState(ranges.isEmpty() ? kShowsPlain : kHasOverlay);
    return true;
}

bool RichEditWidget::IsLaidOut(const QTextBlock& block) {
    // A long line's formats are painted from the runs: it is always up to date.
    if (RichEditLayout::IsLong(block)) {
        return true;
    }
    // Only a block of one of these states has a layout to ask (asking makes one).
    const int state = block.userState();
    return (state == kHasOverlay || state == kShowsPlain) && block.layout()->lineCount() > 0;
}

bool RichEditWidget::GiveWaitingFormats(const QTextBlock& block) {
    const int state = block.userState();
    if (state == kHasOverlay || state == kShowsPlain || RichEditLayout::IsLong(block)) {
        return false;
    }
    // Inside an edit not yet reported (Qt measures lines while it sets a new text) the runs
    // are those of the old text: the block waits, and the view gives it its formats when it
    // paints it.
    const QTextDocument* doc = document();
    if (m_runs.LineCount() != doc->blockCount() || m_runs.TotalLength() != doc->characterCount()) {
        return false;
    }
    return PushLine(block.blockNumber(), block);
}

void RichEditWidget::GiveFormatsInView() {
    const int viewHeight = viewport()->height();
    qreal top = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top < viewHeight;
         block = block.next()) {
        const int state = block.userState();
        if (state != kHasOverlay && state != kShowsPlain && !RichEditLayout::IsLong(block) &&
            block.layout()->lineCount() > 0 && GiveWaitingFormats(block)) {
            // Laid out without its formats: laid out again with them.
            document()->markContentsDirty(block.position(), block.length());
        }
        top += blockBoundingRect(block).height();
    }
}

void RichEditWidget::OnContentsChange(int position, int removed, int added) {
    if (m_pushing) {
        return;
    }
    QTextDocument* doc = document();
    long long oldTotal = m_runs.TotalLength();
    int newTotal = doc->characterCount();
    int oldLines = m_runs.LineCount();
    int newLines = doc->blockCount();
    int delta = static_cast<int>(newTotal - oldTotal);
    // Qt counts the end-of-text mark into a change that replaces the whole text; the mark stays.
    added = std::clamp(added, 0, newTotal - 1 - position);
    removed = std::clamp(removed, 0, static_cast<int>(oldTotal) - 1 - position);
    if (added - removed != delta) {
        removed = added - delta;
        if (removed < 0) {
            removed = 0;
            added = delta;
        }
    }
    if (added == 0 && removed == 0 && newLines == oldLines) {
        return;
    }
    ++m_revision;
    m_lastChange = {position, removed, added, m_revision};
    m_lookupValid = false;

    QTextBlock firstBlock = doc->findBlock(position);
    int first = firstBlock.blockNumber();
    int firstStart = firstBlock.position();
    // The old lines run to the one holding the first character after the removed text.
    int oldLast = first;
    long long oldLineEnd = firstStart + m_runs.LineLength(first);
    while (position + removed >= oldLineEnd && oldLast + 1 < oldLines) {
        ++oldLast;
        oldLineEnd += m_runs.LineLength(oldLast);
    }
    const QTextBlock newLastBlock = doc->findBlock(position + added);
    int newLast = newLastBlock.blockNumber();
    if (newLast < first || newLast - oldLast != newLines - oldLines) {
        // Not the change Qt described: take everything from the first line on as changed.
        oldLast = oldLines - 1;
        newLast = newLines - 1;
    } else {
        // Qt reports the change reaching over the lines whose formats are shown with it; it ends
        // in the line holding the first character after it, or in the line before when that
        // character starts a line of the old text and of the new. The lines after are old lines,
        // moved.
        const bool endsWithLineBreaks =
            newLast > first && newLastBlock.position() == position + added &&
            position + removed == oldLineEnd - m_runs.LineLength(oldLast);
        static_cast<RichEditLayout*>(doc->documentLayout())
            ->LimitNextChange(endsWithLineBreaks ? newLast - 1 : newLast);
    }
    std::vector<int> lengths;
    lengths.reserve(static_cast<std::size_t>(newLast - first + 1));
    QTextBlock block = firstBlock;
    for (int i = first; i <= newLast && block.isValid(); ++i, block = block.next()) {
        lengths.push_back(block.length());
    }
    int prefix = position - firstStart;
    int insertedFormat =
        removed > 0 ? m_runs.FormatAt(first, prefix) : FormatOfInsertion(first, prefix);
    m_runs.ReplaceLines(first, oldLast - first + 1, prefix, removed, added, insertedFormat,
                        lengths);

    if (m_selectionPending) {
        for (int* kept : {&m_anchor, &m_caret}) {
            if (*kept >= position + removed) {
                *kept += added - removed;
            } else if (*kept > position) {
                *kept = position;
            }
        }
    }
    // Show the changed lines' formats before Qt lays them out.
    FlushFormats();

    if ((m_eventMask & ENM_CHANGE) == 0) {
        return;
    }
    if (m_depth > 0) {
        m_changed = true;
    } else if (m_changeListener) {
        m_changeListener();
        FlushFormats();
        ScheduleFlush();
    }
}

void RichEditWidget::PaintInBands(QPaintEvent& event) {
    // Qt's view paints every line within the bounding rectangle of what is to be repainted: the
    // rows of the region are painted band by band, so that a repaint at the top and one at the
    // bottom do not paint every line between them.
    std::vector<std::pair<int, int>> bands;
    for (const QRect& rect : event.region()) {
        bands.emplace_back(rect.top(), rect.bottom() + 1);
    }
    std::sort(bands.begin(), bands.end());
    std::size_t merged = 0;
    for (std::size_t i = 1; i < bands.size(); ++i) {
        if (bands[i].first <= bands[merged].second) {
            bands[merged].second = std::max(bands[merged].second, bands[i].second);
        } else {
            bands[++merged] = bands[i];
        }
    }
    if (bands.size() <= 1 || merged == 0) {
        QPlainTextEdit::viewportEvent(&event);
        return;
    }
    bands.resize(merged + 1);
    const QRect bounds = event.rect();
    for (const auto& [top, bottom] : bands) {
        QPaintEvent band(QRect(bounds.left(), top, bounds.width(), bottom - top));
        QPlainTextEdit::viewportEvent(&band);
    }
}

void RichEditWidget::RecordPaintedLines() {
    // The lines are summed up from the first one shown, as the view paints them.
    QTextBlock block = firstVisibleBlock();
    m_painted.first = block.isValid() ? block.blockNumber() : -1;
    m_painted.offset = contentOffset().y();
    m_painted.offsetX = contentOffset().x();
    m_painted.viewHeight = viewport()->height();
    m_painted.bottoms.clear();
    m_painted.rights.clear();
    for (qreal y = m_painted.offset; block.isValid() && y < m_painted.viewHeight;
         block = block.next()) {
        y += blockBoundingRect(block).height();
        m_painted.bottoms.push_back(y);
        m_painted.rights.push_back(TextRight(block));
    }
}

qreal RichEditWidget::TextRight(const QTextBlock& block) const {
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) {
        return std::numeric_limits<qreal>::infinity();
    }
    qreal right = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // The text may stand aligned in its line; spaces at its end count for the caret after them.
        right =
            std::max({right, line.naturalTextRect().right(), line.x() + line.horizontalAdvance()});
    }
    return right;
}

int RichEditWidget::TextWidthBelow(const PaintedLines& painted, std::size_t from,
                                   const QTextBlock& after, qreal top) const {
    const int width = viewport()->width();
    // A selection or a highlighted line may be painted past the text of its line; the text may
    // have been moved sideways since it was painted.
    if (textCursor().hasSelection() || !extraSelections().isEmpty() ||
        contentOffset().x() != painted.offsetX) {
        return width;
    }
    qreal right = 0;
    for (std::size_t i = from; i < painted.rights.size(); ++i) {
        right = std::max(right, painted.rights[i]);
    }
    // The lines below may have changed since they were painted, their new text waiting to be
    // painted where they are moved to, and lines come into view at the bottom: Qt repaints what
    // comes into view only in the part moved.
    const int viewHeight = viewport()->height();
    for (QTextBlock block = after; block.isValid() && top < viewHeight; block = block.next()) {
        right = std::max(right, TextRight(block));
        top += blockBoundingRect(block).height();
    }
    // Room for the caret and for glyphs reaching past their advance (italics, a wide caret).
    right += painted.offsetX + 2 * fontMetrics().height() + cursorWidth();
    return right >= width ? width : static_cast<int>(std::ceil(right));
}

bool RichEditWidget::MoveLinesInView(const QTextBlock& first, const QTextBlock& last,
                                     int addedLines) {
    // What was painted is no guide after this change, until the view paints again.
    const PaintedLines painted = std::exchange(m_painted, PaintedLines{});
    const int viewHeight = viewport()->height();
    const QTextBlock shown = firstVisibleBlock();
    if (painted.first < 0 || !viewport()->updatesEnabled() || !shown.isValid() ||
        viewHeight != painted.viewHeight || first.blockNumber() < painted.first ||
        first.blockNumber() < shown.blockNumber()) {
        return false;
    }
    const auto firstLine = static_cast<std::size_t>(first.blockNumber() - painted.first);
    if (firstLine >= painted.bottoms.size()) {
        // Below the lines painted: nothing shown moves.
        return true;
    }
    // The lines above the change must stand where their pixels are (Qt's view may have scrolled
    // since, moving the pixels with it).
    const qreal top = firstLine == 0 ? painted.offset : painted.bottoms[firstLine - 1];
    qreal shownTop = contentOffset().y();
    for (QTextBlock block = shown; block != first && shownTop <= top; block = block.next()) {
        shownTop += blockBoundingRect(block).height();
    }
    if (shownTop != top) {
        return false;
    }
    qreal newBottom = top;
    for (QTextBlock block = first; block.isValid() && newBottom < viewHeight;
         block = block.next()) {
        newBottom += blockBoundingRect(block).height();
        if (block == last) {
            break;
        }
    }
    // The old text had the changed lines less the added ones (none when whole lines were put in);
    // below them its lines are the same.
    const int oldLines = last.blockNumber() - first.blockNumber() + 1 - addedLines;
    const std::size_t oldEnd = firstLine + static_cast<std::size_t>(std::max(oldLines, 0));
    const int width = viewport()->width();
    const int changedTop = static_cast<int>(std::floor(top));
    if (oldLines < 0 || oldEnd > painted.bottoms.size() || newBottom >= viewHeight) {
        // The change reaches past the view: everything from its first line down is new.
        viewport()->update(QRect(0, changedTop, width, viewHeight - changedTop));
        return true;
    }
    const qreal oldBottom = oldLines == 0 ? top : painted.bottoms[oldEnd - 1];
    const qreal moved = newBottom - oldBottom;
    if (moved != std::round(moved) || top != std::round(top)) {
        // Pixels move by whole rows only.
        viewport()->update(QRect(0, changedTop, width, viewHeight - changedTop));
        return true;
    }
    // The lines below the change show what they showed, moved; the changed lines are painted
    // anew, once the move is done, so that their repaint is not moved with it. Only the part of
    // the rows that holds text is moved: the rest is blank before and after.
    const int below = static_cast<int>(std::min(oldBottom, newBottom));
    const int textWidth = TextWidthBelow(painted, firstLine, last.next(), newBottom);
    viewport()->scroll(0, static_cast<int>(moved), QRect(0, below, textWidth, viewHeight - below));
    viewport()->update(QRect(0, changedTop, width, static_cast<int>(newBottom) - changedTop));
    return true;
}

int RichEditWidget::PositionAt(const QPoint& point) const {
    // The line under the point among those in view (the last one below them): Qt's hit test
    // places a cursor in it, which in a long line shapes the whole line.
    const QPointF offset = contentOffset();
    qreal top = offset.y();
    QTextBlock under;
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= point.y();
         block = block.next()) {
        under = block;
        top += blockBoundingRect(block).height();
        if (point.y() < top) {
            break;
        }
    }
    if (under.isValid() && RichEditLayout::IsLong(under) &&
        (point.y() < top || !under.next().isValid())) {
        return under.position() + ColumnAt(under, point.x() - offset.x());
    }
    const QTextCursor cursor = cursorForPosition(point);
    const QTextBlock block = cursor.block();
    if (!RichEditLayout::IsLong(block)) {
        return cursor.position();
    }
    return block.position() + ColumnAt(block, point.x() - offset.x());
}

void RichEditWidget::ShowCaretInLongLine() {
    const QTextCursor cursor = textCursor();
    const int caret = cursor.position();
    if (caret == m_caretShown && m_revision == m_caretShownRevision) {
        return;
    }
    m_caretShown = caret;
    m_caretShownRevision = m_revision;
    RestartCaretBlink();
    const QTextBlock block = cursor.block();
    if (!RichEditLayout::IsLong(block)) {
        return;
    }
    const auto* layout = static_cast<const RichEditLayout*>(document()->documentLayout());
    const qreal cell = layout->CellWidth();
    const qreal x = document()->documentMargin() + (caret - block.position()) * cell;
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    // As Qt's view does for a short line: the caret a little inside the view.
    const int left = static_cast<int>(std::floor(x));
    const int right = static_cast<int>(std::ceil(x + cell)) + cursorWidth();
    if (left < bar->value() || right > bar->value() + width) {
        const int value = right > bar->value() + width && left >= bar->value()
                              ? right - width + width / 4
                              : left - width / 4;
        bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    }
}

void RichEditWidget::RestartCaretBlink() {
    m_caretBlinkOff = false;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime >= 2 && RichEditLayout::IsLong(textCursor().block())) {
        m_caretBlink.start(flashTime / 2, this);
    } else {
        m_caretBlink.stop();
    }
    UpdateLongLineCaret();
}

void RichEditWidget::UpdateLongLineCaret() {
    // Qt's view repaints the caret's place in a long line at the line's start: the place it left
    // and the one it stands at are repainted here.
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    QRect now;
    if (RichEditLayout::IsLong(block)) {
        const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
        const qreal x = contentOffset().x() + ColumnX(cursor.position() - block.position());
        now = QRectF(x - 2, line.top(), cursorWidth() + 4, line.height()).toAlignedRect();
    }
    for (const QRect& rect : {m_longLineCaret, now}) {
        if (!rect.isEmpty()) {
            viewport()->update(rect);
        }
    }
    m_longLineCaret = now;
}

bool RichEditWidget::LongLineCaretShown() const {
    return !m_caretBlinkOff && hasFocus() && isEnabled() &&
           (textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard)) != 0;
}

void RichEditWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_caretBlink.timerId()) {
        QPlainTextEdit::timerEvent(event);
        return;
    }
    if (!hasFocus() || !RichEditLayout::IsLong(textCursor().block())) {
        m_caretBlink.stop();
        m_caretBlinkOff = false;
        return;
    }
    m_caretBlinkOff = !m_caretBlinkOff;
    UpdateLongLineCaret();
}

void RichEditWidget::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    RestartCaretBlink();
}

void RichEditWidget::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    m_caretBlink.stop();
    UpdateLongLineCaret();
}

void RichEditWidget::PaintLongLines(const QPaintEvent& event) {
    const QPointF offset = contentOffset();
    const int viewHeight = viewport()->height();
    const auto* layout = static_cast<const RichEditLayout*>(document()->documentLayout());
    QTextBlock block = firstVisibleBlock();
    qreal top = offset.y();
    std::optional<QPainter> painter;
    std::optional<QAbstractTextDocumentLayout::PaintContext> context;
    for (; block.isValid() && top < viewHeight; block = block.next()) {
        const QRectF rect = blockBoundingRect(block).translated(offset.x(), top);
        top = rect.bottom();
        if (!RichEditLayout::IsLong(block) || !block.isVisible() ||
            !event.region().intersects(rect.toAlignedRect())) {
            continue;
        }
        if (!painter) {
            painter.emplace(viewport());
            painter->setClipRegion(event.region());
            context = getPaintContext();
        }
        // The columns of the part to be painted, with a character on either side whose glyph
        // may reach into it, from a whole number of steps so that a small scroll lays out the
        // first columns as before.
        constexpr int kSliceStep = 32;
        const qreal cell = layout->CellWidth();
        const qreal textLeft = offset.x() + document()->documentMargin();
        const int length = block.length() - 1;
        const QRect painted = event.region().boundingRect() & viewport()->rect();
        int from = static_cast<int>(std::floor((painted.left() - textLeft) / cell)) - 1;
        from = std::clamp(from - from % kSliceStep, 0, length);
        int to = static_cast<int>(std::ceil((painted.right() + 1 - textLeft) / cell)) + 1;
        to = std::clamp(to, from, length);
        const QTextDocument* doc = document();
        const int blockStart = block.position();
        if (from > 0 && doc->characterAt(blockStart + from).isLowSurrogate()) {
            --from;
        }
        if (to < length && doc->characterAt(blockStart + to).isLowSurrogate()) {
            ++to;
        }
        QString text;
        text.reserve(to - from);
        for (int i = from; i < to; ++i) {
            // A tab takes one cell, as every character of a long line does.
            const QChar c = doc->characterAt(blockStart + i);
            text += c == u'\t' ? QChar(u' ') : c;
        }

        QList<QTextLayout::FormatRange> formats;
        m_runs.ForEachRun(block.blockNumber(), from, to, [&](int runStart, int runEnd, int format) {
            const int start = std::max(runStart, from);
            const int end = std::min(runEnd, to);
            if (end > start && !IsPlain(format)) {
                formats.append(
                    {start - from, end - start, m_shown[static_cast<std::size_t>(format)].format});
            }
        });
        QTextLayout slice(text, doc->defaultFont());
        slice.setTextOption(doc->defaultTextOption());
        slice.setFormats(formats);
        slice.beginLayout();
        QTextLine line = slice.createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(qreal(INT_MAX));
        line.setPosition({0, 0});
        slice.endLayout();

        QList<QTextLayout::FormatRange> selections;
        for (const auto& selection : context->selections) {
            const int start = std::max(selection.cursor.selectionStart() - blockStart, from);
            const int end = std::min(selection.cursor.selectionEnd() - blockStart, to);
            if (end > start) {
                selections.append({start - from, end - start, selection.format});
            }
        }
        const QPointF at(textLeft + from * cell, rect.top());
        slice.draw(&*painter, at, selections);
        // The caret blinks here by the widget's own timer: Qt's repaints another place for it.
        const int caret =
            (context->cursorPosition >= 0 ? context->cursorPosition : textCursor().position()) -
            blockStart;
        if (caret >= from && caret <= to && LongLineCaretShown()) {
            slice.drawCursor(&*painter, at, caret - from, cursorWidth());
        }
    }
}
