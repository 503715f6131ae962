#include "platform/grid/CGXEditControl.h"

#include <algorithm>
#include <utility>

#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/GridKit.h"

namespace {

// Space between the editor's text and the cell's left and right edges.
constexpr int kTextMargin = 2;

BOOL IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t NextCharacter(const CString& text, size_t position) {
    if (position >= text.size()) {
        return text.size();
    }
    ++position;
    while (position < text.size() && IsContinuation(text[position])) {
        ++position;
    }
    return position;
}

size_t PreviousCharacter(const CString& text, size_t position) {
    if (position == 0) {
        return 0;
    }
    --position;
    while (position > 0 && IsContinuation(text[position])) {
        --position;
    }
    return position;
}

size_t CharacterCount(const CString& text, size_t from, size_t to) {
    size_t count = 0;
    for (size_t i = from; i < to && i < text.size(); ++i) {
        count += IsContinuation(text[i]) ? 0 : 1;
    }
    return count;
}

// The byte offset `characters` characters after (or before) a position.
size_t ForwardBy(const CString& text, size_t position, size_t characters) {
    while (characters-- > 0 && position < text.size()) {
        position = NextCharacter(text, position);
    }
    return position;
}

size_t BackBy(const CString& text, size_t position, size_t characters) {
    while (characters-- > 0 && position > 0) {
        position = PreviousCharacter(text, position);
    }
    return position;
}

BOOL IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Word moves as text editors make them: Ctrl+Right to the start of the next word, Ctrl+Left to
// the start of this or the previous word.
size_t NextWord(const CString& text, size_t position) {
    while (position < text.size() && !IsBlank(text[position])) {
        position = NextCharacter(text, position);
    }
    while (position < text.size() && IsBlank(text[position])) {
        ++position;
    }
    return position;
}

size_t PreviousWord(const CString& text, size_t position) {
    while (position > 0 && IsBlank(text[position - 1])) {
        --position;
    }
    while (position > 0 && !IsBlank(text[PreviousCharacter(text, position)])) {
        position = PreviousCharacter(text, position);
    }
    return position;
}

// Typed text: printable characters of a key without Ctrl or Alt.
BOOL IsTyped(const MSG& message) {
    if (message.text.empty() || message.control || message.alt) {
        return FALSE;
    }
    unsigned char first = static_cast<unsigned char>(message.text[0]);
    return first >= 0x20 && first != 0x7F;
}

// The first line of a text: a single-line editor takes no line breaks.
CString FirstLine(const CString& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

BOOL CGXEditControl::CanEdit() const {
    if (m_row == kNoRowCol || !Grid().IsCurrentCell(m_row, m_column) ||
        Grid().WholeGridReadOnly()) {
        return FALSE;
    }
    CGXStyle style;
    Grid().LookupStyle(m_row, m_column, style);
    return !style.GetReadOnly();
}

void CGXEditControl::Init(ROWCOL row, ROWCOL column) {
    CGXControl::Init(row, column);
    m_caret = m_anchor = m_text.size();
    m_firstShown = 0;
}

void CGXEditControl::SetActive(BOOL active) {
    if (active && !CanEdit()) {
        return;
    }
    if (active == m_active) {
        return;
    }
    CGXControl::SetActive(active);
    m_firstShown = 0;
    m_anchor = m_caret;
    Refresh();
}

void CGXEditControl::SetCurrentText(const CString& text) {
    CGXControl::SetCurrentText(text);
    m_caret = m_anchor = m_text.size();
    Refresh();
}

BOOL CGXEditControl::Store() {
    CString stored = m_text;
    if (!CGXControl::Store()) {
        return FALSE;
    }
    if (m_text != stored) {
        m_caret = m_anchor = m_text.size();
    }
    ClampPositions();
    return TRUE;
}

void CGXEditControl::ClampPositions() {
    auto clamp = [this](size_t position) {
        position = std::min(position, m_text.size());
        while (position > 0 && position < m_text.size() && IsContinuation(m_text[position])) {
            --position;
        }
        return position;
    };
    m_caret = clamp(m_caret);
    m_anchor = clamp(m_anchor);
    m_firstShown = std::min(clamp(m_firstShown), m_caret);
}

size_t CGXEditControl::CaretPosition() const {
    return CharacterCount(m_text, 0, m_caret);
}

void CGXEditControl::SetSelection(size_t anchor, size_t caret) {
    m_anchor = ForwardBy(m_text, 0, anchor);
    MoveCaret(ForwardBy(m_text, 0, caret), TRUE);
}

void CGXEditControl::SelectAll() {
    m_anchor = 0;
    m_caret = m_text.size();
    Refresh();
}

CString CGXEditControl::SelectedText() const {
    size_t start = std::min(m_caret, m_anchor);
    size_t end = std::max(m_caret, m_anchor);
    return m_text.substr(start, end - start);
}

BOOL CGXEditControl::Copy() const {
    CGXGridHost* host = Grid().Host();
    if (host == nullptr) {
        return FALSE;
    }
    host->SetClipboardText(m_caret == m_anchor ? m_text : SelectedText());
    return TRUE;
}

CGXFont CGXEditControl::EditorFont() const {
    CGXStyle style;
    Grid().LookupStyle(m_row, m_column, style);
    return style.GetFont();
}

void CGXEditControl::ApplyText(CString text) {
    m_text = std::move(text);
    if (!m_modified) {
        m_modified = TRUE;
        Grid().CellModified(m_row, m_column);
        // The grid may have loaded the value again in answer.
        ClampPositions();
    }
}

BOOL CGXEditControl::ReplaceSelection(const CString& text) {
    if (!CanEdit()) {
        return FALSE;
    }
    size_t start = std::min(m_caret, m_anchor);
    size_t end = std::max(m_caret, m_anchor);
    CString insert = text;
    CGXStyle style;
    Grid().LookupStyle(m_row, m_column, style);
    if (WORD limit = style.GetMaxLength(); limit > 0) {
        size_t kept = CharacterCount(m_text, 0, m_text.size()) - CharacterCount(m_text, start, end);
        size_t room = kept >= limit ? 0 : limit - kept;
        insert.resize(ForwardBy(insert, 0, room));
        if (insert.size() < text.size()) {
            Grid().Beep();
        }
    }
    if (start == end && insert.empty()) {
        return text.empty();
    }
    CString changed = m_text.substr(0, start);
    changed.append(insert).append(m_text, end, CString::npos);
    m_caret = m_anchor = start + insert.size();
    m_firstShown = std::min(m_firstShown, start);
    ApplyText(std::move(changed));
    Refresh();
    return TRUE;
}

BOOL CGXEditControl::CanCut() const {
    return CanEdit() && !m_text.empty();
}

BOOL CGXEditControl::Cut() {
    if (!CanCut() || !Copy()) {
        return FALSE;
    }
    if (!m_active) {
        SetActive(TRUE);
        SelectAll();
    } else if (m_caret == m_anchor) {
        SelectAll();
    }
    return ReplaceSelection(CString());
}

BOOL CGXEditControl::CanPaste() const {
    return CanEdit();
}

BOOL CGXEditControl::Paste(const CString& text) {
    if (!CanEdit()) {
        return FALSE;
    }
    if (!m_active) {
        SetActive(TRUE);
        SelectAll();
    }
    CString line = FirstLine(text);
    if (line.empty() && m_caret == m_anchor) {
        return FALSE;
    }
    return ReplaceSelection(line);
}

BOOL CGXEditControl::PasteClipboard() {
    CGXGridHost* host = Grid().Host();
    return host != nullptr && host->ClipboardHasText() && Paste(host->ClipboardText());
}

void CGXEditControl::MoveCaret(size_t position, BOOL extend) {
    m_caret = position;
    if (!extend) {
        m_anchor = position;
    }
    // A caret that goes left of the view scrolls it at once (Home shows the text's start).
    m_firstShown = std::min(m_firstShown, m_caret);
    Refresh();
}

BOOL CGXEditControl::KeyPressed(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return FALSE;
    }
    if (m_active) {
        return KeyWhileActive(message);
    }
    if (!CanEdit()) {
        return FALSE;
    }
    // Typing into the current cell replaces its value; F2 edits it with the caret at the end;
    // Backspace starts with an empty text.
    if (IsTyped(message) || message.virtualKey == VK_BACK) {
        SetActive(TRUE);
        SelectAll();
        ReplaceSelection(message.virtualKey == VK_BACK ? CString() : message.text);
        return TRUE;
    }
    if (message.virtualKey == VK_F2 && !message.control && !message.alt) {
        SetActive(TRUE);
        return TRUE;
    }
    return FALSE;
}

BOOL CGXEditControl::KeyWhileActive(const MSG& message) {
    BOOL control = message.control && !message.alt;
    BOOL selected = m_caret != m_anchor;
    switch (message.virtualKey) {
        case VK_LEFT:
            if (selected && !message.shift && !control) {
                MoveCaret(std::min(m_caret, m_anchor), FALSE);
            } else {
                MoveCaret(
                    control ? PreviousWord(m_text, m_caret) : PreviousCharacter(m_text, m_caret),
                    message.shift);
            }
            return TRUE;
        case VK_RIGHT:
            if (selected && !message.shift && !control) {
                MoveCaret(std::max(m_caret, m_anchor), FALSE);
            } else {
                MoveCaret(control ? NextWord(m_text, m_caret) : NextCharacter(m_text, m_caret),
                          message.shift);
            }
            return TRUE;
        case VK_HOME:
            if (control) {
                return FALSE;
            }
            MoveCaret(0, message.shift);
            return TRUE;
        case VK_END:
            if (control) {
                return FALSE;
            }
            MoveCaret(m_text.size(), message.shift);
            return TRUE;
        case VK_BACK:
            if (!selected) {
                m_anchor = PreviousCharacter(m_text, m_caret);
            }
            ReplaceSelection(CString());
            return TRUE;
        case VK_DELETE:
            if (message.shift) {
                Cut();
                return TRUE;
            }
            if (!selected) {
                m_anchor = NextCharacter(m_text, m_caret);
            }
            ReplaceSelection(CString());
            return TRUE;
        case VK_INSERT:
            if (control) {
                Copy();
                return TRUE;
            }
            if (message.shift) {
                PasteClipboard();
                return TRUE;
            }
            break;
        default:
            break;
    }
    if (control && !message.shift) {
        switch (message.virtualKey) {
            case 'A':
                SelectAll();
                return TRUE;
            case 'C':
                Copy();
                return TRUE;
            case 'X':
                Cut();
                return TRUE;
            case 'V':
                PasteClipboard();
                return TRUE;
            case 'Z':
                // Takes back the typing in the cell (the grid's undo takes back stored values).
                if (!m_modified) {
                    return FALSE;
                }
                Grid().SyncCurrentCellEdit(FALSE, kRedrawInvalidate, TRUE);
                return TRUE;
            default:
                break;
        }
    }
    if (IsTyped(message)) {
        ReplaceSelection(message.text);
        return TRUE;
    }
    return FALSE;
}

void CGXEditControl::ScrollCaretIntoView(int width) {
    ClampPositions();
    // Every character is at least a pixel wide: no more than `width` characters can stand
    // between the left edge and the caret, whatever the text's length.
    if (CharacterCount(m_text, m_firstShown, m_caret) > static_cast<size_t>(width)) {
        m_firstShown = BackBy(m_text, m_caret, static_cast<size_t>(width));
    }
    CGXFont font = EditorFont();
    while (m_firstShown < m_caret &&
           Grid().TextWidth(font, m_text.substr(m_firstShown, m_caret - m_firstShown)) >= width) {
        m_firstShown = NextCharacter(m_text, m_firstShown);
    }
}

size_t CGXEditControl::PositionAtPixel(int x, int width) const {
    // The characters shown, measured by halving: the one whose left edge is nearest to x.
    CGXFont font = EditorFont();
    size_t shownEnd = ForwardBy(m_text, m_firstShown, static_cast<size_t>(width) + 1);
    size_t low = 0;
    size_t high = CharacterCount(m_text, m_firstShown, shownEnd);
    auto edge = [&](size_t characters) {
        size_t end = ForwardBy(m_text, m_firstShown, characters);
        return Grid().TextWidth(font, m_text.substr(m_firstShown, end - m_firstShown));
    };
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (edge(middle) <= x) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    size_t total = CharacterCount(m_text, m_firstShown, shownEnd);
    if (low < total && x - edge(low) > edge(low + 1) - x) {
        ++low;
    }
    return ForwardBy(m_text, m_firstShown, low);
}

BOOL CGXEditControl::ClickedWhenCurrent(ROWCOL, ROWCOL, const RECT& cellRect, int x, int) {
    if (!CanEdit()) {
        return FALSE;
    }
    SetActive(TRUE);
    int width = std::max<int>(cellRect.Width() - 2 * kTextMargin, 1);
    MoveCaret(PositionAtPixel(x - cellRect.left - kTextMargin, width), FALSE);
    return TRUE;
}

void CGXEditControl::Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                          const CGXStyle& style) {
    if (!m_active || row != m_row || column != m_column || !Grid().IsCurrentCell(row, column)) {
        CGXControl::Draw(painter, rect, row, column, style);
        return;
    }
    DrawBackground(painter, rect, row, column, style);
    RECT inner{rect.left + kTextMargin, rect.top, rect.right - kTextMargin, rect.bottom - 1};
    int width = std::max<int>(inner.Width(), 1);
    ScrollCaretIntoView(width);
    size_t shownEnd = ForwardBy(m_text, m_firstShown, static_cast<size_t>(width) + 1);
    CString shown = m_text.substr(m_firstShown, shownEnd - m_firstShown);
    // The editor's text runs from the left edge, whatever the cell's alignment.
    CGXStyle textStyle = style;
    textStyle.SetHorizontalAlignment(kAlignLeft);
    const CGXFont& font = style.GetFont();
    auto offset = [&](size_t position) {
        position = std::clamp(position, m_firstShown, shownEnd);
        return inner.left +
               Grid().TextWidth(font, m_text.substr(m_firstShown, position - m_firstShown));
    };
    painter.PushClip(inner);
    DrawStyleText(painter, rect, shown, textStyle, FALSE);
    size_t start = std::min(m_caret, m_anchor);
    size_t end = std::max(m_caret, m_anchor);
    if (start < shownEnd && end > m_firstShown && start != end) {
        RECT selection{offset(start), inner.top + 1, std::min<LONG>(offset(end), inner.right),
                       inner.bottom};
        painter.FillRect(selection, GridKit::SysColor(COLOR_HIGHLIGHT));
        painter.PushClip(selection);
        DrawStyleText(painter, rect, shown, textStyle, TRUE);
        painter.PopClip();
    }
    int caret = std::min<int>(offset(m_caret), inner.right - 1);
    painter.DrawLine(caret, inner.top + 2, caret, inner.bottom - 2,
                     CGXPen{PS_SOLID, 1, GridKit::SysColor(COLOR_WINDOWTEXT)});
    painter.PopClip();
}
