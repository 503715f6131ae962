#include "platform/grid/CGXGridCore.h"

#include <algorithm>
#include <set>

#include "platform/grid/CGXGridHost.h"

// ---- Keys and clipboard ----

namespace {

// Keys that an active editor leaves to the grid: they move to another row or leave the cell.
BOOL IsCellLeavingKey(const MSG& message) {
    switch (message.virtualKey) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
            return TRUE;
        case VK_HOME:
        case VK_END:
            return message.control;
        default:
            return FALSE;
    }
}

}  // namespace

BOOL CGXGridCore::GridKeyMessage(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return FALSE;
    }
    if (HasMouseCapture()) {
        if (message.virtualKey == VK_ESCAPE) {
            CancelMouseMode();
        }
        return TRUE;
    }
    BOOL control = message.control && !message.alt;
    // An active editor takes its own keys before the grid: all but the keys that move the
    // current cell to another row or leave the cell.
    CGXControl* editor = CurrentCellControl();
    if (editor != nullptr && editor->IsActive() && !IsCellLeavingKey(message) &&
        editor->KeyPressed(message)) {
        return TRUE;
    }
    switch (message.virtualKey) {
        case VK_UP:
            StepCurrentCell(control ? kMoveFirstRow : kMoveUp, 1, TRUE);
            return TRUE;
        case VK_DOWN:
            StepCurrentCell(control ? kMoveLastRow : kMoveDown, 1, TRUE);
            return TRUE;
        case VK_LEFT:
            StepCurrentCell(control ? kMoveFirstColumn : kMoveLeft, 1, TRUE);
            return TRUE;
        case VK_RIGHT:
            StepCurrentCell(control ? kMoveLastColumn : kMoveRight, 1, TRUE);
            return TRUE;
        case VK_PRIOR:
            StepCurrentCell(kMovePageUp, 1, TRUE);
            return TRUE;
        case VK_NEXT:
            StepCurrentCell(kMovePageDown, 1, TRUE);
            return TRUE;
        case VK_HOME:
            StepCurrentCell(control ? kMoveFirstCell : kMoveFirstColumn, 1, TRUE);
            return TRUE;
        case VK_END:
            StepCurrentCell(control ? kMoveLastCell : kMoveLastColumn, 1, TRUE);
            return TRUE;
        case VK_TAB:
            if (message.shift) {
                if (!StepCurrentCell(kMoveLeft, 1, TRUE) && StepCurrentCell(kMoveUp, 1, TRUE)) {
                    StepCurrentCell(kMoveLastColumn, 1, TRUE);
                }
            } else if (!StepCurrentCell(kMoveRight, 1, TRUE) &&
                       StepCurrentCell(kMoveDown, 1, TRUE)) {
                StepCurrentCell(kMoveFirstColumn, 1, TRUE);
            }
            return TRUE;
        case VK_ESCAPE:
            return EscapePressed();
        case VK_DELETE:
            if (!message.shift && !message.control && !m_selection.IsEmpty()) {
                ClearCellRanges(m_selection, FALSE);
                return TRUE;
            }
            break;
        case VK_INSERT:
            if (control && !message.shift) {
                CopyToClipboard();
                return TRUE;
            }
            if (message.shift && !message.control) {
                if (CanPasteFromClipboard()) {
                    PasteFromClipboard();
                }
                return TRUE;
            }
            break;
        case VK_RETURN: {
            if (message.control || message.alt || message.shift) {
                return FALSE;
            }
            int action = Param().m_nEnterKeyAction;
            if (action == 0) {
                // Without an Enter-key move, Enter ends the editor; otherwise it is the
                // dialog's.
                if (editor != nullptr && editor->IsActive()) {
                    EndCurrentCellEdit();
                    return TRUE;
                }
                return FALSE;
            }
            if (SyncCurrentCellEdit(TRUE)) {
                MoveCurrentCellBy(action);
            }
            return TRUE;
        }
        default:
            break;
    }
    if (control && !message.shift) {
        switch (message.virtualKey) {
            case 'C':
                CopyToClipboard();
                return TRUE;
            case 'X':
                if (CanCutToClipboard()) {
                    CutToClipboard();
                }
                return TRUE;
            case 'V':
                if (CanPasteFromClipboard()) {
                    PasteFromClipboard();
                }
                return TRUE;
            case 'A':
                SelectRange(CGXRange::Table());
                return TRUE;
            case 'Z':
                if (CanEditCells() && CanUndo()) {
                    UndoLastChange();
                    return TRUE;
                }
                break;
            case 'Y':
                if (CanEditCells() && CanRedo()) {
                    RedoLastChange();
                    return TRUE;
                }
                break;
            case 'F':
            case 'H':
                if (CanEditCells() && m_pHost != nullptr) {
                    m_pHost->OpenFindReplace(message.virtualKey == 'H');
                    return TRUE;
                }
                break;
            default:
                break;
        }
    }
    return CurrentCellKey(message);
}

BOOL CGXGridCore::CurrentCellKey(const MSG& message) {
    CGXControl* control = CurrentCellControl();
    if (control != nullptr && control->KeyPressed(message)) {
        return TRUE;
    }
    if (message.virtualKey == VK_DELETE && !message.control && m_currentRow != kNoRowCol) {
        if (message.shift) {
            if (CanCutToClipboard()) {
                CutToClipboard();
            }
        } else {
            StoreCellText(m_currentRow, m_currentColumn, CString());
        }
        return TRUE;
    }
    // Typed characters belong to the current cell even where it cannot take them.
    BOOL typed = !message.text.empty() && static_cast<unsigned char>(message.text[0]) >= 0x20 &&
                 !message.control && !message.alt;
    return typed && m_currentRow != kNoRowCol;
}

BOOL CGXGridCore::EscapePressed() {
    CGXControl* control = CurrentCellControl();
    if (control != nullptr && (control->IsModified() || control->IsActive())) {
        if (control->IsModified()) {
            SyncCurrentCellEdit(FALSE, kRedrawInvalidate, TRUE);
        }
        control->SetActive(FALSE);
        return TRUE;
    }
    if (CanEditCells() && CanUndo()) {
        UndoLastChange();
        return TRUE;
    }
    return FALSE;
}

namespace {

// A cell's text as a spreadsheet reads it from tab-separated lines.
CString ClipboardValue(const CString& text) {
    if (text.find_first_of("\t\r\n\"") == CString::npos) {
        return text;
    }
    CString quoted = "\"";
    for (char c : text) {
        quoted.push_back(c);
        if (c == '"') {
            quoted.push_back('"');
        }
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace

CString CGXGridCore::SelectionText() {
    if (m_selection.IsEmpty()) {
        return m_currentRow != kNoRowCol ? ClipboardValue(CellText(m_currentRow, m_currentColumn))
                                         : CString();
    }
    if (m_selection.AnyColumnSelection() || m_selection.AnyRows()) {
        ReachRowsUpTo(kUpToTheEnd, 0);
    }
    const ROWCOL rowCount = CurrentRowCount();
    ROWCOL columnCount = CurrentColumnCount();
    // The rows and columns that hold selected cells, headers left out.
    std::set<ROWCOL> rows;
    std::set<ROWCOL> columns;
    for (const CGXRange& range : m_selection.Ranges()) {
        CGXRange bounds = range.Bounds(rowCount, columnCount);
        if (!bounds.IsValid()) {
            continue;
        }
        for (ROWCOL row = std::max(bounds.top, FirstDataRow()); row <= bounds.bottom; ++row) {
            rows.insert(row);
        }
        for (ROWCOL column = std::max(bounds.left, FirstDataColumn()); column <= bounds.right;
             ++column) {
            columns.insert(column);
        }
    }
    // One rule for every kind of selection: values only, no line of headers, so that what is
    // copied pastes back into the grid as the same cells.
    CString text;
    for (ROWCOL row : rows) {
        if (row != *rows.begin()) {
            text += '\n';
        }
        BOOL firstCell = TRUE;
        for (ROWCOL column : columns) {
            if (!firstCell) {
                text += '\t';
            }
            firstCell = FALSE;
            if (m_selection.Contains(row, column)) {
                text += ClipboardValue(CellText(row, column));
            }
        }
    }
    return text;
}

CString CGXGridCore::CellTipText(ROWCOL row, ROWCOL column) {
    CGXStyle style;
    LookupStyle(row, column, style);
    const CString text = CellText(row, column);
    if (text.empty()) {
        return text;
    }
    // The cell shows one line, between margins of two pixels.
    const RECT rect = CellRect(row, column);
    if (text.find_first_of("\r\n") == CString::npos &&
        TextWidth(style.GetFont(), text) <= rect.Width() - 4) {
        return CString();
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
            characters++ == kTipCharacters) {
            return text.substr(0, i) + "\u2026";
        }
    }
    return text;
}

BOOL CGXGridCore::CopyToClipboard() {
    if (m_pHost == nullptr || (m_dwClipboardFlags & kClipboardText) == 0) {
        return FALSE;
    }
    m_pHost->SetClipboardText(SelectionText());
    return TRUE;
}
