#include "platform/grid/CGXControl.h"

#include <algorithm>

#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/GridKit.h"
#include "platform/grid/GridTextSearch.h"

namespace {

// Space between a cell's text and its left and right edges.
constexpr int kTextMargin = 2;

// The text a cell can show: its first line, and no more characters than the cell has pixels
// (a long memo must not be laid out whole on every paint).
CString ShownText(const CString& text, int width) {
    size_t end = text.find_first_of("\r\n");
    size_t limit = static_cast<size_t>(std::max(width, 0)) + 1;
    size_t characters = 0;
    size_t i = 0;
    for (; i < text.size() && i < end; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == limit) {
                break;
            }
            ++characters;
        }
    }
    return text.substr(0, i);
}

}  // namespace

CGXControl::CGXControl(CGXGridCore& grid) : m_grid(grid) {}

CGXControl::~CGXControl() = default;

BOOL CGXControl::IsDrawnSelected(ROWCOL row, ROWCOL column) const {
    return row > m_grid.FixedHeaderRows() && column > m_grid.FixedHeaderColumns() &&
           m_grid.IsCellSelected(row, column) && !m_grid.IsCurrentCell(row, column);
}

void CGXControl::DrawBackground(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                                const CGXStyle& style) {
    if (IsDrawnSelected(row, column)) {
        painter.FillRect(rect, GridKit::SysColor(COLOR_HIGHLIGHT));
        return;
    }
    CGXBrush brush = style.GetInterior();
    if (brush.pattern == CGXBrush::kSolid) {
        painter.FillRect(rect, brush.foreground);
    } else if (brush.pattern != CGXBrush::kNone) {
        painter.FillPattern(rect, brush.pattern, brush.foreground, brush.background);
    }
}

void CGXControl::DrawStyleText(CGXPainter& painter, const RECT& rect, const CString& text,
                               const CGXStyle& style, BOOL selected) {
    if (text.empty()) {
        return;
    }
    RECT inner{rect.left + kTextMargin, rect.top, rect.right - kTextMargin, rect.bottom - 1};
    UINT format = DT_SINGLELINE | DT_NOPREFIX;
    switch (style.GetHorizontalAlignment()) {
        case kAlignCenter:
            format |= DT_CENTER;
            break;
        case kAlignRight:
            format |= DT_RIGHT;
            break;
        default:
            break;
    }
    switch (style.GetVerticalAlignment()) {
        case kAlignTop:
            break;
        case kAlignBottom:
            format |= DT_BOTTOM;
            break;
        default:
            format |= DT_VCENTER;
            break;
    }
    COLORREF color = selected ? GridKit::SysColor(COLOR_HIGHLIGHTTEXT) : style.GetTextColor();
    painter.DrawText(inner, ShownText(text, inner.Width()), style.GetFont(), color, format);
}

void CGXControl::Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                      const CGXStyle& style) {
    DrawBackground(painter, rect, row, column, style);
    CString text = IsCurrentEditCell(row, column) ? m_text : DisplayText(row, column, style);
    DrawStyleText(painter, rect, text, style, IsDrawnSelected(row, column));
}

CString CGXControl::DisplayText(ROWCOL, ROWCOL, const CGXStyle& style) const {
    return style.GetValue();
}

BOOL CGXControl::IsCurrentEditCell(ROWCOL row, ROWCOL column) const {
    return m_modified && row == m_row && column == m_column && m_grid.IsCurrentCell(row, column);
}

void CGXControl::Init(ROWCOL row, ROWCOL column) {
    m_row = row;
    m_column = column;
    CGXStyle style;
    m_grid.LookupStyle(row, column, style);
    m_loadedText = style.GetValue();
    m_text = m_loadedText;
    m_modified = FALSE;
}

void CGXControl::Relocate(ROWCOL row, ROWCOL column) {
    if (!m_modified && !IsActive()) {
        Init(row, column);
        return;
    }
    m_row = row;
    m_column = column;
}

void CGXControl::SetActive(BOOL active) {
    m_active = active;
}

void CGXControl::SetCurrentText(const CString& text) {
    m_text = text;
    if (!m_modified && text != m_loadedText) {
        m_modified = TRUE;
        m_grid.CellModified(m_row, m_column);
    }
}

BOOL CGXControl::Store() {
    if (!m_modified) {
        return TRUE;
    }
    ROWCOL row = m_row;
    ROWCOL column = m_column;
    if (!m_grid.StoreCellText(row, column, m_text)) {
        return FALSE;
    }
    m_modified = FALSE;
    m_loadedText = m_text;
    // The grid may keep the value otherwise (cut to the cell's length); a hook that moved the
    // current cell meanwhile has loaded another cell already.
    if (row == m_row && column == m_column) {
        CGXStyle style;
        m_grid.LookupStyle(row, column, style);
        m_loadedText = style.GetValue();
        m_text = m_loadedText;
    }
    return TRUE;
}

void CGXControl::Reset() {
    if (m_row != kNoRowCol) {
        Init(m_row, m_column);
    }
}

void CGXControl::Refresh() {
    m_grid.RepaintCells(CGXRange(m_row, m_column));
}

namespace {

BOOL CellIsReadOnly(CGXGridCore& grid, ROWCOL row, ROWCOL column) {
    CGXStyle style;
    grid.LookupStyle(row, column, style);
    return style.GetReadOnly() || grid.WholeGridReadOnly();
}

}  // namespace

BOOL CGXControl::CanCut() const {
    return m_row != kNoRowCol && !m_text.empty() && !CellIsReadOnly(m_grid, m_row, m_column);
}

BOOL CGXControl::Cut() {
    if (!CanCut()) {
        return FALSE;
    }
    if (CGXGridHost* host = m_grid.Host()) {
        host->SetClipboardText(m_text);
    }
    SetCurrentText(CString());
    SetActive(TRUE);
    return TRUE;
}

BOOL CGXControl::CanPaste() const {
    return m_row != kNoRowCol && !CellIsReadOnly(m_grid, m_row, m_column);
}

BOOL CGXControl::Paste(const CString& text) {
    if (!CanPaste()) {
        return FALSE;
    }
    SetCurrentText(text);
    SetActive(TRUE);
    Refresh();
    return TRUE;
}

BOOL CGXControl::Replace(const CGXFindReplace& request, ROWCOL row, ROWCOL column) {
    BOOL current = row == m_row && column == m_column && m_grid.IsCurrentCell(row, column);
    CString value = current ? m_text : m_grid.CellText(row, column);
    if (!GridTextSearch::ReplaceMatches(value, request)) {
        return FALSE;
    }
    if (current) {
        SetCurrentText(value);
        return Store();
    }
    return m_grid.StoreCellText(row, column, value);
}

BOOL CGXControl::KeyPressed(const MSG&) {
    return FALSE;
}

BOOL CGXControl::Clicked(ROWCOL, ROWCOL, const RECT&, int, int) {
    return FALSE;
}

BOOL CGXControl::ClickedWhenCurrent(ROWCOL, ROWCOL, const RECT&, int, int) {
    return FALSE;
}
