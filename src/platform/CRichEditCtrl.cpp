#include "platform/CRichEditCtrl.h"

#include <QPointer>
#include <QScrollBar>

#include "platform/RichEditWidget.h"
#include "platform/WindowStyles.h"

CRichEditCtrl::CRichEditCtrl() = default;

CRichEditCtrl::~CRichEditCtrl() {
    // The notification goes to this object's parent, which is going too.
    if (m_widget != nullptr && *m_widget != nullptr) {
        (*m_widget)->SetChangeListener(nullptr);
    }
}

QWidget* CRichEditCtrl::CreateWidget(QWidget* parent, DWORD style) {
    auto* widget = new RichEditWidget(parent);
    widget->setVerticalScrollBarPolicy((style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    widget->setHorizontalScrollBarPolicy((style & WS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    widget->setFrameShape((style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    return widget;
}

bool CRichEditCtrl::IsRichEditWidget(const QWidget* widget) {
    return dynamic_cast<const RichEditWidget*>(widget) != nullptr;
}

CString CRichEditCtrl::TextOfWidget(QWidget* widget) {
    return static_cast<RichEditWidget*>(widget)->Text();
}

void CRichEditCtrl::SetTextOfWidget(QWidget* widget, const CString& text) {
    static_cast<RichEditWidget*>(widget)->SetText(text);
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    QWidget* parentWidget = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    QWidget* widget = CreateWidget(parentWidget, style);
    if (parentWidget == nullptr) {
        m_ownWidget.reset(widget);
    }
    widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    Attach(widget, parent, static_cast<int>(id));
    return TRUE;
}

void CRichEditCtrl::Attach(QWidget* widget, CWnd* parent, int id) {
    CWnd::Attach(widget, parent, id);
    m_widget = std::make_unique<QPointer<RichEditWidget>>(Widget());
    Widget()->SetChangeListener([this] {
        if (m_parent != nullptr) {
            m_parent->SendCommand(static_cast<UINT>(m_controlId), EN_CHANGE);
        }
    });
}

CString CRichEditCtrl::GetWindowText() const {
    return Widget()->Text();
}

void CRichEditCtrl::GetWindowText(CString& text) const {
    Widget()->ReadText(text);
}

void CRichEditCtrl::SetWindowText(const CString& text) {
    Widget()->SetText(text);
}

bool CRichEditCtrl::ReplaceWindowText(const CString& text) {
    Widget()->ReplaceText(text);
    return RichEditWidget::ReadsBackAsGiven(text);
}

std::uint64_t CRichEditCtrl::GetTextRevision() const {
    return Widget()->Revision();
}

CRichEditCtrl::TextChange CRichEditCtrl::GetLastChange() const {
    const RichEditWidget::Change& change = Widget()->LastChange();
    return {change.position, change.removed, change.added, change.revision};
}

long CRichEditCtrl::GetTextLength() const {
    return Widget()->TextLength();
}

DWORD CRichEditCtrl::GetEventMask() const {
    return Widget()->EventMask();
}

DWORD CRichEditCtrl::SetEventMask(DWORD mask) {
    DWORD previous = Widget()->EventMask();
    Widget()->SetEventMask(mask);
    return previous;
}

void CRichEditCtrl::SetSel(long start, long end) {
    Widget()->SetSelection(static_cast<int>(start), static_cast<int>(end));
}

void CRichEditCtrl::GetSel(long& start, long& end) const {
    int selectionStart = 0;
    int selectionEnd = 0;
    Widget()->GetSelection(&selectionStart, &selectionEnd);
    start = selectionStart;
    end = selectionEnd;
}

long CRichEditCtrl::GetCaretPosition() const {
    return Widget()->CaretPosition();
}

void CRichEditCtrl::SetSel(const CHARRANGE& range) {
    SetSel(range.cpMin, range.cpMax);
}

void CRichEditCtrl::GetSel(CHARRANGE& range) const {
    long start = 0;
    long end = 0;
    GetSel(start, end);
    range.cpMin = static_cast<LONG>(start);
    range.cpMax = static_cast<LONG>(end);
}

CString CRichEditCtrl::GetSelText() const {
    return Widget()->SelectedText();
}

CString CRichEditCtrl::GetTextRange(long start, long end) const {
    return Widget()->TextBetween(static_cast<int>(start), static_cast<int>(end));
}

void CRichEditCtrl::ReplaceSel(const char* text, BOOL canUndo) {
    Widget()->ReplaceSelection(text != nullptr ? text : "", canUndo != FALSE);
}

BOOL CRichEditCtrl::SetSelectionCharFormat(const CHARFORMAT& format) {
    Widget()->SetSelectionFormat(format);
    return TRUE;
}

void CRichEditCtrl::SetRangeCharFormat(long start, long end, const CHARFORMAT& format) {
    Widget()->SetRangeFormat(static_cast<int>(start), static_cast<int>(end), format);
}

void CRichEditCtrl::SetRangeCharFormats(const std::vector<CHARFORMATRANGE>& ranges) {
    Widget()->SetRangeFormats(ranges);
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& format) const {
    return Widget()->GetSelectionFormat(&format);
}

int CRichEditCtrl::LineIndex(int line) const {
    return Widget()->LineIndex(line);
}

int CRichEditCtrl::LineLength(int position) const {
    return Widget()->LineLength(position);
}

int CRichEditCtrl::GetLineCount() const {
    return Widget()->LineCount();
}

void CRichEditCtrl::SetRedraw(BOOL redraw) {
    Widget()->SetRedraw(redraw != FALSE);
}

BOOL CRichEditCtrl::RedrawWindow(UINT flags) {
    if ((flags & RDW_INVALIDATE) != 0) {
        Widget()->Redraw((flags & RDW_UPDATENOW) != 0);
    }
    return TRUE;
}

void CRichEditCtrl::UpdateWindow() {
    Widget()->Flush();
}

void CRichEditCtrl::GetScrollPos(int& x, int& y) const {
    x = Widget()->horizontalScrollBar()->value();
    y = Widget()->verticalScrollBar()->value();
}

void CRichEditCtrl::SetScrollPos(int x, int y) {
    // The kept selection goes to the widget first: giving it later would scroll to the caret.
    Widget()->Flush();
    Widget()->horizontalScrollBar()->setValue(x);
    Widget()->verticalScrollBar()->setValue(y);
}

RichEditWidget* CRichEditCtrl::Widget() const {
    return static_cast<RichEditWidget*>(m_hWnd);
}
