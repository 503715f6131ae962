#include "platform/grid/GridWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "platform/CommandDispatcher.h"
#include "platform/KeyTranslation.h"
#include "platform/PromptService.h"
#include "platform/WindowStyles.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXGridWnd.h"
#include "platform/grid/GridFindReplaceDialog.h"
#include "platform/grid/GridProgressDialog.h"
#include "platform/grid/QtGridPainter.h"

namespace {

// Rows scrolled by one notch of the mouse wheel, and a notch's angle in eighths of a degree.
constexpr int kWheelRows = 3;
constexpr int kWheelNotch = 120;

UINT KeysOf(Qt::KeyboardModifiers modifiers) {
    UINT keys = 0;
    if ((modifiers & Qt::ShiftModifier) != 0) {
        keys |= kKeyShift;
    }
    if ((modifiers & Qt::ControlModifier) != 0) {
        keys |= kKeyControl;
    }
    return keys;
}

Qt::ScrollBarPolicy PolicyOf(int mode) {
    if (mode == kScrollbarOff) {
        return Qt::ScrollBarAlwaysOff;
    }
    return (mode & kScrollbarAuto) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
}

}  // namespace

GridWidget::GridWidget(QWidget* parent, DWORD style) : QAbstractScrollArea(parent), m_style(style) {
    setFrameStyle((style & WS_BORDER) != 0 ? (QFrame::StyledPanel | QFrame::Sunken)
                                           : QFrame::NoFrame);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
}

GridWidget::~GridWidget() {
    while (m_waitCursors > 0) {
        EndWaitCursor();
    }
    if (CGXGridCore* core = std::exchange(m_core, nullptr)) {
        core->SetHost(nullptr);
    }
    if (m_window != nullptr) {
        m_window->WidgetDestroyed();
    }
}

void GridWidget::Bind(CGXGridCore* core, CGXGridWnd* window) {
    if (m_core != nullptr && m_core != core) {
        std::exchange(m_core, nullptr)->SetHost(nullptr);
    }
    m_core = core;
    m_window = window;
    if (m_core != nullptr) {
        m_core->SetViewSize(viewport()->width(), viewport()->height());
        m_core->SetHost(this);
    }
    viewport()->update();
}

void GridWidget::InvalidateRect(const RECT& rect, BOOL now) {
    QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (now) {
        viewport()->repaint(area);
    } else {
        viewport()->update(area);
    }
}

void GridWidget::UpdateScrollbars() {
    if (m_core == nullptr || m_updatingBars) {
        return;
    }
    // Finding the rows in view may fail (reaching them reads records): the bars must not stay
    // marked as being updated, which would leave them deaf for good.
    struct UpdatingMark {
        bool& updating;
        explicit UpdatingMark(bool& flag) : updating(flag) { updating = true; }
        ~UpdatingMark() { updating = false; }
        UpdatingMark(const UpdatingMark&) = delete;
        UpdatingMark& operator=(const UpdatingMark&) = delete;
    } mark(m_updatingBars);
    ROWCOL firstRow = m_core->FixedHeaderRows() + m_core->FrozenRows() + 1;
    ROWCOL firstColumn = m_core->FixedHeaderColumns() + m_core->FrozenColumns() + 1;
    CGXGridParam* param = m_core->GetParam();
    bool tracking = param == nullptr || param->m_bScrollFollowsThumb;

    // The rows in view first: finding them may reach further rows, which the range must hold.
    ROWCOL lastShownRow = m_core->LastVisibleRow(TRUE);
    ROWCOL lastShownColumn = m_core->LastVisibleColumn(TRUE);
    QScrollBar* vertical = verticalScrollBar();
    ROWCOL lastTop = std::max(m_core->LastTopRow(), firstRow);
    ROWCOL shownRows = lastShownRow >= m_core->TopRow() ? lastShownRow - m_core->TopRow() + 1 : 1;
    vertical->setTracking(tracking);
    vertical->setRange(0, static_cast<int>(std::min<ROWCOL>(lastTop - firstRow, 0x7FFFFFFF)));
    vertical->setPageStep(static_cast<int>(std::clamp<ROWCOL>(shownRows, 1, 0x7FFFFFFF)));
    // A thumb being dragged stays where the mouse holds it.
    if (!vertical->isSliderDown()) {
        vertical->setValue(static_cast<int>(m_core->TopRow() - firstRow));
    }

    QScrollBar* horizontal = horizontalScrollBar();
    ROWCOL lastLeft = std::max(m_core->LastLeftColumn(), firstColumn);
    ROWCOL shownColumns =
        lastShownColumn >= m_core->LeftColumn() ? lastShownColumn - m_core->LeftColumn() + 1 : 1;
    horizontal->setTracking(tracking);
    horizontal->setRange(0, static_cast<int>(std::min<ROWCOL>(lastLeft - firstColumn, 0x7FFFFFFF)));
    horizontal->setPageStep(static_cast<int>(std::clamp<ROWCOL>(shownColumns, 1, 0x7FFFFFFF)));
    if (!horizontal->isSliderDown()) {
        horizontal->setValue(static_cast<int>(m_core->LeftColumn() - firstColumn));
    }
}

void GridWidget::ApplyScrollbarMode(int bar, int mode) {
    if (bar == kVerticalBar) {
        setVerticalScrollBarPolicy(PolicyOf(mode));
    } else if (bar == kHorizontalBar) {
        setHorizontalScrollBarPolicy(PolicyOf(mode));
    }
}

int GridWidget::AverageCharWidth(const CGXFont& font) {
    return QFontMetrics(QtGridPainter::FontOf(font)).averageCharWidth();
}

int GridWidget::LineHeight(const CGXFont& font) {
    return QFontMetrics(QtGridPainter::FontOf(font)).height();
}

void GridWidget::BeginWaitCursor() {
    ++m_waitCursors;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void GridWidget::EndWaitCursor() {
    if (m_waitCursors > 0) {
        --m_waitCursors;
        QApplication::restoreOverrideCursor();
    }
}

void GridWidget::SetClipboardText(const CString& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

BOOL GridWidget::ClipboardHasText() {
    return !QApplication::clipboard()->text().isEmpty();
}

CString GridWidget::ClipboardText() {
    return QApplication::clipboard()->text().toStdString();
}

void GridWidget::WarningPending() {
    // Shown once the operation that set it is over, outside every handler.
    if (!m_warningQueued) {
        m_warningQueued = true;
        QTimer::singleShot(0, this, [this] { ShowPendingWarning(); });
    }
}

void GridWidget::ShowPendingWarning() {
    m_warningQueued = false;
    if (m_core == nullptr) {
        return;
    }
    CString text = m_core->TakeWarningText();
    if (text.empty()) {
        return;
    }
    CWnd* owner = m_window != nullptr ? m_window->GetParent() : nullptr;
    CString caption = window()->windowTitle().toStdString();
    CommandDispatcher::Run(
        [&] { AfxMessageBox(owner, text, caption, MB_OK | MB_ICONEXCLAMATION); });
}

BOOL GridWidget::HasMouseCapture() {
    return m_mouseDown || m_resizing;
}

void GridWidget::CancelMouseMode() {
    if (m_resizing && m_core != nullptr) {
        if (m_resizeColumn) {
            m_core->AssignColumnWidths(m_resizeLine, m_resizeLine, m_resizeOriginal, nullptr,
                                       kRedrawInvalidate, kCommandUndo);
        } else {
            m_core->AssignRowHeights(m_resizeLine, m_resizeLine, m_resizeOriginal, nullptr,
                                     kRedrawInvalidate, kCommandUndo);
        }
    }
    m_resizing = false;
    m_mouseDown = false;
    if (m_core != nullptr) {
        m_core->MouseReleased();
    }
    viewport()->unsetCursor();
}

void GridWidget::Beep() {
    QApplication::beep();
}

void GridWidget::CoreDestroyed() {
    m_core = nullptr;
    m_resizing = false;
    m_mouseDown = false;
    viewport()->update();
}

int GridWidget::TextWidth(const CGXFont& font, const CString& text) {
    return QFontMetrics(QtGridPainter::FontOf(font))
        .horizontalAdvance(QString::fromStdString(text));
}

CGXProgressDisplay* GridWidget::ProgressDisplay() {
    if (!m_progress) {
        m_progress = std::make_unique<GridProgressDialog>(*this);
    }
    return m_progress.get();
}

GridFindReplaceDialog* GridWidget::FindReplaceDialog() const {
    return m_findDialog.data();
}

void GridWidget::OpenFindReplace(BOOL replace) {
    if (m_findDialog == nullptr) {
        m_findDialog = new GridFindReplaceDialog(*this);
    }
    m_findDialog->ShowFor(replace);
}

bool GridWidget::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || m_core == nullptr) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    ROWCOL row = 0;
    ROWCOL column = 0;
    CString tip;
    if (m_core->CellAtPoint(help->pos().x(), help->pos().y(), row, column)) {
        CommandDispatcher::Run([&] { tip = m_core->CellTipText(row, column); });
    }
    if (tip.empty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const RECT cell = m_core->CellRect(row, column);
    // As plain text: a value that looks like markup is shown as it is.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(QString::fromStdString(tip)),
                       viewport(), QRect(cell.left, cell.top, cell.Width(), cell.Height()));
    return true;
}

void GridWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QRect area = event->rect();
    if (m_core == nullptr || !m_core->IsInitialized()) {
        painter.fillRect(area, palette().base());
        return;
    }
    if (m_core->IsPaintingSuspended()) {
        // Cells are changing (a long operation lets events through to show its progress): the
        // view is painted once they are done.
        m_core->RepaintGrid(kRedrawInvalidate, FALSE);
        return;
    }
    QtGridPainter gridPainter(painter);
    RECT rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    CommandDispatcher::Run([&] { m_core->PaintGrid(gridPainter, rect); });
}

void GridWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_core != nullptr) {
        CommandDispatcher::Run(
            [this] { m_core->SetViewSize(viewport()->width(), viewport()->height()); });
    }
}

void GridWidget::keyPressEvent(QKeyEvent* event) {
    if (m_core == nullptr) {
        event->ignore();
        return;
    }
    MSG message = TranslateKeyEvent(*event);
    BOOL handled = FALSE;
    // A key whose handling failed has been dealt with (the user was shown why): a failed Enter
    // or Escape must not go on to close the dialog as well.
    const bool failed = !CommandDispatcher::Run([&] { handled = m_core->GridKeyMessage(message); });
    if (handled || failed) {
        event->accept();
    } else {
        // Escape, Enter and the keys the grid does not take go on to the dialog.
        event->ignore();
    }
}

bool GridWidget::focusNextPrevChild(bool) {
    // Tab moves the current cell: the grid keeps the focus.
    return false;
}

void GridWidget::ClampedCellAt(int x, int y, ROWCOL& row, ROWCOL& column) {
    int width = std::max(viewport()->width() - 1, 0);
    int height = std::max(viewport()->height() - 1, 0);
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    if (!m_core->CellAtPoint(x, y, row, column)) {
        row = std::min(row, m_core->CurrentRowCount());
        column = std::min(column, m_core->CurrentColumnCount());
    }
}

void GridWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Losing the focus ends a drag, as the platform's cancel-mode message does.
    if (m_core != nullptr && HasMouseCapture()) {
        CommandDispatcher::Run([this] { m_core->CancelMouseMode(); });
    }
}

void GridWidget::inputMethodEvent(QInputMethodEvent* event) {
    if (m_core == nullptr || event->commitString().isEmpty()) {
        QAbstractScrollArea::inputMethodEvent(event);
        return;
    }
    // Composed text comes as typed characters for the current cell.
    MSG message;
    message.message = WM_KEYDOWN;
    message.text = event->commitString().toStdString();
    CommandDispatcher::Run([&] { m_core->GridKeyMessage(message); });
    event->accept();
}

QVariant GridWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (query == Qt::ImCursorRectangle && m_core != nullptr &&
        m_core->GetCurrentCell(row, column)) {
        RECT rect = m_core->CellRect(row, column);
        return QRect(rect.left, rect.top, rect.Width(), rect.Height());
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

void GridWidget::mousePressEvent(QMouseEvent* event) {
    ButtonDown(event);
}

void GridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click: on the current cell it starts the editor.
    ButtonDown(event);
}

void GridWidget::ButtonDown(QMouseEvent* event) {
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    if (m_core == nullptr || event->button() != Qt::LeftButton) {
        return;
    }
    QPoint point = event->position().toPoint();
    UINT keys = KeysOf(event->modifiers());
    CommandDispatcher::Run([&] {
        BOOL isColumn = FALSE;
        ROWCOL line = 0;
        if (m_core->BorderAtPoint(point.x(), point.y(), isColumn, line)) {
            m_resizing = true;
            m_resizeColumn = isColumn;
            m_resizeLine = line;
            m_resizeStart = isColumn ? point.x() : point.y();
            m_resizeOriginal = isColumn ? m_core->ColumnWidth(line) : m_core->RowHeight(line);
            return;
        }
        ROWCOL row = 0;
        ROWCOL column = 0;
        if (!m_core->CellAtPoint(point.x(), point.y(), row, column)) {
            return;
        }
        m_mouseDown = true;
        m_core->MouseButtonDown(point.x(), point.y(), keys);
    });
}

void GridWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_core == nullptr) {
        return;
    }
    QPoint point = event->position().toPoint();
    CommandDispatcher::Run([&] {
        if (m_resizing) {
            int position = m_resizeColumn ? point.x() : point.y();
            CGXGridParam* param = m_core->GetParam();
            WORD flags = param == nullptr
                             ? 0
                             : (m_resizeColumn ? param->m_wColumnResize : param->m_wRowResize);
            int smallest = (flags & kResizeToZero) != 0 ? 0 : 1;
            int size = std::max(m_resizeOriginal + position - m_resizeStart, smallest);
            if (m_resizeColumn) {
                m_core->AssignColumnWidths(m_resizeLine, m_resizeLine, size, nullptr,
                                           kRedrawInvalidate, kCommandUndo);
            } else {
                m_core->AssignRowHeights(m_resizeLine, m_resizeLine, size, nullptr,
                                         kRedrawInvalidate, kCommandUndo);
            }
            return;
        }
        if (m_mouseDown && (event->buttons() & Qt::LeftButton) != 0 && m_core->IsMovingColumns()) {
            m_core->DragColumnsTo(point.x());
            return;
        }
        if (m_mouseDown && (event->buttons() & Qt::LeftButton) != 0) {
            ROWCOL row = 0;
            ROWCOL column = 0;
            ClampedCellAt(point.x(), point.y(), row, column);
            m_core->MouseDragged(row, column);
            return;
        }
        BOOL isColumn = FALSE;
        ROWCOL line = 0;
        if (m_core->BorderAtPoint(point.x(), point.y(), isColumn, line)) {
            viewport()->setCursor(isColumn ? Qt::SplitHCursor : Qt::SplitVCursor);
        } else {
            viewport()->unsetCursor();
        }
    });
}

void GridWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (m_core == nullptr || event->button() != Qt::LeftButton) {
        return;
    }
    CommandDispatcher::Run([&] {
        if (m_resizing) {
            m_resizing = false;
            int size = m_resizeColumn ? m_core->ColumnWidth(m_resizeLine)
                                      : m_core->RowHeight(m_resizeLine);
            // A drag that changed nothing (a click on the border) is no change to undo, and
            // leaves what can be redone.
            if (size == m_resizeOriginal) {
                return;
            }
            // One undo step for the whole drag: from the size before it to the size after.
            if (m_resizeColumn) {
                m_core->AssignColumnWidths(m_resizeLine, m_resizeLine, m_resizeOriginal, nullptr,
                                           kRedrawNone, kCommandUndo);
                m_core->AssignColumnWidths(m_resizeLine, m_resizeLine, size);
            } else {
                m_core->AssignRowHeights(m_resizeLine, m_resizeLine, m_resizeOriginal, nullptr,
                                         kRedrawNone, kCommandUndo);
                m_core->AssignRowHeights(m_resizeLine, m_resizeLine, size);
            }
            return;
        }
        m_mouseDown = false;
        m_core->MouseReleased();
    });
}

void GridWidget::wheelEvent(QWheelEvent* event) {
    if (m_core == nullptr) {
        return;
    }
    // Touchpads and smooth wheels send parts of a notch: the parts add up to whole notches.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        return;
    }
    if ((delta > 0 && m_wheelRemainder < 0) || (delta < 0 && m_wheelRemainder > 0)) {
        m_wheelRemainder = 0;
    }
    m_wheelRemainder += delta;
    const int steps = m_wheelRemainder / kWheelNotch;
    m_wheelRemainder -= steps * kWheelNotch;
    event->accept();
    if (steps == 0) {
        return;
    }
    CommandDispatcher::Run([&] {
        m_core->ScrollGrid(steps > 0 ? kMoveUp : kMoveDown,
                           static_cast<ROWCOL>(std::abs(steps) * kWheelRows));
    });
}

void GridWidget::scrollContentsBy(int, int) {
    if (m_updatingBars || m_core == nullptr) {
        return;
    }
    ScrollToBars();
}

void GridWidget::ScrollToBars() {
    ROWCOL firstRow = m_core->FixedHeaderRows() + m_core->FrozenRows() + 1;
    ROWCOL firstColumn = m_core->FixedHeaderColumns() + m_core->FrozenColumns() + 1;
    ROWCOL top = firstRow + static_cast<ROWCOL>(verticalScrollBar()->value());
    ROWCOL left = firstColumn + static_cast<ROWCOL>(horizontalScrollBar()->value());
    CommandDispatcher::Run([&] { m_core->ScrollTo(top, left); });
}
