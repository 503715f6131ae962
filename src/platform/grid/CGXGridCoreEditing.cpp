#include "platform/grid/CGXGridCore.h"

#include <algorithm>

#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXProgressDisplay.h"
#include "platform/grid/GridTextSearch.h"

namespace {

// Cuts a text to at most `limit` characters (UTF-8 sequences stay whole).
CString LimitCharacters(const CString& text, size_t limit) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == limit) {
                return text.substr(0, i);
            }
            ++characters;
        }
    }
    return text;
}

std::vector<CString> SplitText(const CString& text, char separator) {
    std::vector<CString> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == CString::npos ? CString::npos : end - start));
        if (end == CString::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace

// ---- Editing hooks ----

void CGXGridCore::CellModified(ROWCOL, ROWCOL) {}

void CGXGridCore::CellEditCanceled(ROWCOL, ROWCOL) {}

BOOL CGXGridCore::CellBeingLeft(ROWCOL, ROWCOL, ROWCOL, ROWCOL) {
    return TRUE;
}

BOOL CGXGridCore::CanSelectCell(ROWCOL, ROWCOL, ROWCOL, ROWCOL) {
    return TRUE;
}

void CGXGridCore::CurrentCellMovedTo(ROWCOL, ROWCOL, ROWCOL, ROWCOL) {}

BOOL CGXGridCore::BeforeSelectionChange(const CGXRange*) {
    return TRUE;
}

BOOL CGXGridCore::StoreCellText(ROWCOL row, ROWCOL column, const CString& text, UINT flags,
                                int commandType) {
    CGXStyle style;
    LookupStyle(row, column, style);
    if (style.GetReadOnly() || WholeGridReadOnly()) {
        return FALSE;
    }
    CString value = style.GetMaxLength() > 0 ? LimitCharacters(text, style.GetMaxLength()) : text;
    CGXStyle change;
    change.SetValue(value);
    return ApplyStyleToRange(CGXRange(row, column), &change, kStyleOverride, kCellStyle, nullptr,
                             flags, commandType);
}

namespace {

// Suspends painting for the length of an operation that changes many cells; one repaint follows.
class PaintSuspension {
  public:
    explicit PaintSuspension(CGXGridCore& grid) : m_grid(grid) { m_grid.SuspendPainting(); }
    ~PaintSuspension() { m_grid.ResumePainting(); }
    PaintSuspension(const PaintSuspension&) = delete;
    PaintSuspension& operator=(const PaintSuspension&) = delete;

  private:
    CGXGridCore& m_grid;
};

// Shows a progress display for the length of an operation.
class ProgressScope {
  public:
    ProgressScope(CGXProgressDisplay* display, const CString& caption) : m_display(display) {
        if (m_display != nullptr) {
            m_display->BeginProgress(caption);
        }
    }
    ~ProgressScope() {
        if (m_display != nullptr) {
            m_display->EndProgress();
        }
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // Reports the part done; answers whether the user asked to stop.
    BOOL Report(DWORD done, DWORD toDo) {
        if (m_display == nullptr) {
            return FALSE;
        }
        std::uint64_t percent = toDo == 0 ? 100 : std::uint64_t{100} * done / toDo;
        m_display->ReportProgress(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
        return m_display->AbortRequested();
    }

  private:
    CGXProgressDisplay* m_display;
};

}  // namespace

BOOL CGXGridCore::ReplaceOne(const CGXFindReplace& request, ROWCOL row, ROWCOL column) {
    CGXControl* control = CellControl(row, column);
    return control != nullptr && control->Replace(request, row, column);
}

void CGXGridCore::ReplaceAll(const CGXFindReplace& request, ROWCOL row, ROWCOL column) {
    if (request.findText.empty() || !SyncCurrentCellEdit(TRUE)) {
        return;
    }
    ROWCOL startRow = kNoRowCol;
    ROWCOL startColumn = kNoRowCol;
    BOOL hadCurrent = GetCurrentCell(startRow, startColumn);
    const DWORD interval = std::max<DWORD>(GridKit::CurrentTimingSettings().progressRows, 1);
    size_t replaced = 0;
    {
        ProgressScope progress(ProgressDisplay(), GridKit::Text(kTextUndoReplaceAll));
        PaintSuspension suspension(*this);
        BeginUndoGroup(GridKit::Text(kTextUndoReplaceAll));
        try {
            ROWCOL first = std::max(row, FirstDataRow());
            DWORD done = 0;
            for (ROWCOL current = first;; ++current) {
                ReachRowsUpTo(current, column);
                if (current > CurrentRowCount()) {
                    break;
                }
                ROWCOL left = request.allColumns ? FirstDataColumn() : column;
                ROWCOL right = request.allColumns ? CurrentColumnCount() : column;
                for (ROWCOL cell = left; cell <= right && cell != kNoRowCol; ++cell) {
                    CGXControl* control = CellControl(current, cell);
                    if (control != nullptr && control->Replace(request, current, cell)) {
                        ++replaced;
                    }
                }
                ++done;
                if (done % interval == 0 && progress.Report(done, CurrentRowCount() - first + 1)) {
                    break;
                }
            }
        } catch (...) {
            RollbackUndoGroup();
            throw;
        }
        EndUndoGroup();
    }
    if (replaced == 0) {
        Beep();
    }
    if (hadCurrent) {
        PlaceCurrentCell(startRow, startColumn, kRedrawInvalidate);
    }
    RepaintGrid();
}

BOOL CGXGridCore::CellMatchesSearch(ROWCOL row, ROWCOL column, const CGXFindReplace& request) {
    if (IsCurrentCell(row, column)) {
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && control->IsModified()) {
            return GridTextSearch::Matches(control->GetCurrentText(), request);
        }
    }
    return GridTextSearch::Matches(CellText(row, column), request);
}

BOOL CGXGridCore::FindNext(const CGXFindReplace& request) {
    if (request.findText.empty()) {
        return FALSE;
    }
    ROWCOL row = FirstDataRow();
    ROWCOL column = FirstDataColumn();
    BOOL fromCurrent = GetCurrentCell(row, column);
    ROWCOL firstColumn = request.allColumns ? FirstDataColumn() : column;
    // The cells after the current one in reading order (before it, searching up), within the
    // columns searched; without a current cell the search starts at the first cell.
    auto found = [&](ROWCOL r, ROWCOL c) {
        if (!CellMatchesSearch(r, c, request)) {
            return FALSE;
        }
        return PlaceCurrentCell(r, c);
    };
    if (!request.searchUp) {
        ROWCOL c = fromCurrent ? column + 1 : firstColumn;
        for (ROWCOL r = row;; ++r) {
            ReachRowsUpTo(r, 0);
            if (r > CurrentRowCount()) {
                break;
            }
            ROWCOL lastColumn = request.allColumns ? CurrentColumnCount() : column;
            for (; c <= lastColumn; ++c) {
                if (found(r, c)) {
                    return TRUE;
                }
            }
            c = firstColumn;
        }
    } else if (fromCurrent) {
        ROWCOL lastColumn = request.allColumns ? CurrentColumnCount() : column;
        ROWCOL c = column;
        for (ROWCOL r = row; r >= FirstDataRow(); --r) {
            while (c > firstColumn) {
                --c;
                if (found(r, c)) {
                    return TRUE;
                }
            }
            c = lastColumn + 1;
            if (r == FirstDataRow()) {
                break;
            }
        }
    }
    Beep();
    return FALSE;
}

BOOL CGXGridCore::ClearCellRanges(const CGXRangeList& ranges, BOOL stylesToo) {
    if (WholeGridReadOnly() && !stylesToo) {
        return FALSE;
    }
    BOOL cleared = FALSE;
    {
        PaintSuspension suspension(*this);
        BeginUndoGroup(GridKit::Text(kTextUndoClear));
        try {
            for (const CGXRange& range : ranges.Ranges()) {
                CGXRange bounds = range.Bounds(CurrentRowCount(), CurrentColumnCount());
                if (!bounds.IsValid()) {
                    continue;
                }
                for (ROWCOL row = std::max(bounds.top, FirstDataRow()); row <= bounds.bottom;
                     ++row) {
                    for (ROWCOL column = std::max(bounds.left, FirstDataColumn());
                         column <= bounds.right; ++column) {
                        if (stylesToo) {
                            cleared |=
                                ApplyStyleToRange(CGXRange(row, column), nullptr, kStyleRemove,
                                                  kCellStyle, nullptr, kRedrawNone);
                        } else {
                            cleared |= StoreCellText(row, column, CString(), kRedrawNone);
                        }
                    }
                }
            }
        } catch (...) {
            // An open group would take every later change and keep undo off for good.
            RollbackUndoGroup();
            throw;
        }
        EndUndoGroup();
    }
    RepaintGrid();
    return cleared;
}

BOOL CGXGridCore::PasteTextIntoCells(const CString& text, const CGXRange& target, BOOL addRows) {
    ROWCOL top = m_currentRow;
    ROWCOL left = m_currentColumn;
    if (target.IsValid()) {
        CGXRange bounds = target.Bounds(CurrentRowCount(), CurrentColumnCount());
        if (!bounds.IsValid()) {
            return FALSE;
        }
        top = std::max(bounds.top, FirstDataRow());
        left = std::max(bounds.left, FirstDataColumn());
    }
    if (top == kNoRowCol || left == kNoRowCol) {
        return FALSE;
    }
    std::vector<CString> lines = SplitText(text, '\n');
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    BOOL stored = FALSE;
    {
        PaintSuspension suspension(*this);
        BeginUndoGroup(GridKit::Text(kTextUndoPaste));
        try {
            for (size_t i = 0; i < lines.size(); ++i) {
                ROWCOL row = top + static_cast<ROWCOL>(i);
                ReachRowsUpTo(row, left);
                if (row > CurrentRowCount() && addRows) {
                    // The rows still missing, in one insertion.
                    ROWCOL end = CurrentRowCount();
                    InsertRows(end + 1, top + static_cast<ROWCOL>(lines.size()) - 1 - end,
                               kRedrawNone);
                }
                if (row > CurrentRowCount()) {
                    break;
                }
                CString& line = lines[i];
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                std::vector<CString> cells = SplitText(line, '\t');
                for (size_t j = 0; j < cells.size(); ++j) {
                    ROWCOL column = left + static_cast<ROWCOL>(j);
                    if (column > CurrentColumnCount()) {
                        break;
                    }
                    stored |= StoreCellText(row, column, cells[j], kRedrawNone);
                }
            }
        } catch (...) {
            RollbackUndoGroup();
            throw;
        }
        EndUndoGroup();
    }
    RepaintGrid();
    return stored;
}

BOOL CGXGridCore::SelectionIsCurrentCellOnly() const {
    return m_selection.IsEmpty() ||
           (m_selection.Count() == 1 && m_selection[0].IsOneCell() && m_currentRow != kNoRowCol &&
            m_selection[0].Contains(m_currentRow, m_currentColumn));
}

BOOL CGXGridCore::CanCutToClipboard() {
    if (!SelectionIsCurrentCellOnly()) {
        return !WholeGridReadOnly() && m_pHost != nullptr &&
               (m_dwClipboardFlags & kClipboardText) != 0;
    }
    CGXControl* control = CurrentCellControl();
    return control != nullptr && control->CanCut();
}

BOOL CGXGridCore::CutToClipboard() {
    if (!SelectionIsCurrentCellOnly()) {
        if (!CopyToClipboard()) {
            return FALSE;
        }
        CGXRangeList selection = m_selection;
        return ClearCellRanges(selection, FALSE);
    }
    CGXControl* control = CurrentCellControl();
    return control != nullptr && control->Cut();
}

BOOL CGXGridCore::CanPasteFromClipboard() {
    return !WholeGridReadOnly() && m_pHost != nullptr &&
           (m_currentRow != kNoRowCol || !m_selection.IsEmpty()) && m_pHost->ClipboardHasText();
}

BOOL CGXGridCore::PasteFromClipboard() {
    if (m_pHost == nullptr) {
        return FALSE;
    }
    CString text = m_pHost->ClipboardText();
    CGXRange target = m_selection.IsEmpty() ? CGXRange() : m_selection[m_selection.Count() - 1];
    BOOL oneValue = text.find_first_of("\t\r\n") == CString::npos;
    if (oneValue && SelectionIsCurrentCellOnly()) {
        CGXControl* control = CurrentCellControl();
        if (control == nullptr) {
            return FALSE;
        }
        // Pasted on a cell, the value is stored at once, as a range paste stores its values.
        BOOL wasActive = control->IsActive();
        BOOL pasted = control->Paste(text) && control->Store();
        if (!wasActive) {
            control->SetActive(FALSE);
        }
        return pasted;
    }
    return PasteTextIntoCells(text, target, m_bPasteAddsRows);
}
