#include "platform/grid/CGXGridCore.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <set>
#include <utility>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXCheckBoxControl.h"
#include "platform/grid/CGXEditControl.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXHeaderControl.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/CGXProgressDisplay.h"
#include "platform/grid/CGXUndoRecord.h"
#include "platform/grid/GridTextSearch.h"
#include "platform/grid/LineRemap.h"

struct CGXGridCore::StyleCache {
    BOOL valid = FALSE;
    ROWCOL row = kNoRowCol;
    ROWCOL column = kNoRowCol;
    CGXStyle style;
};

// Keeps PlaceCurrentCell from running again while a hook it calls moves the current cell.
class CGXGridCore::MoveGuard {
  public:
    explicit MoveGuard(CGXGridCore& grid) : m_grid(grid) { m_grid.m_bMovingCurrentCell = TRUE; }
    ~MoveGuard() { m_grid.m_bMovingCurrentCell = FALSE; }
    MoveGuard(const MoveGuard&) = delete;
    MoveGuard& operator=(const MoveGuard&) = delete;

  private:
    CGXGridCore& m_grid;
};

namespace {

// Pixels within which a press on a header hits the border between two rows or columns.
constexpr int kBorderGrip = 3;

// Pixels of the bar that shows where columns being moved will land.
constexpr LONG kColumnMoveBarWidth = 3;

// Styles before a change, put back by undo. Entries made through the style hooks go back through
// them (ApplyStyleToRange and SaveCellStyle); entries of the store's own bookkeeping go back into
// the store.
class StyleUndo : public CGXUndoRecord {
  public:
    struct Entry {
        ROWCOL row;
        ROWCOL column;
        int type;
        BOOL direct;
        std::optional<CGXStyle> style;
    };

    StyleUndo(CString description, std::vector<Entry> entries)
        : CGXUndoRecord(std::move(description)), m_entries(std::move(entries)) {}

    static std::optional<CGXStyle> Capture(CGXGridCore& grid, ROWCOL row, ROWCOL column, int type,
                                           BOOL direct) {
        if (direct) {
            const CGXStyle* stored = grid.CellStore().GetStyle(row, column, type);
            return stored != nullptr ? std::optional<CGXStyle>(*stored) : std::nullopt;
        }
        CGXStyle style;
        if (!grid.ComposeCellStyle(row, column, style, kStyleCopy, type) || style.IsEmpty()) {
            return std::nullopt;
        }
        return style;
    }

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        std::vector<Entry> current;
        for (const Entry& entry : m_entries) {
            current.push_back(
                Entry{entry.row, entry.column, entry.type, entry.direct,
                      Capture(grid, entry.row, entry.column, entry.type, entry.direct)});
        }
        for (const Entry& entry : m_entries) {
            const CGXStyle* style = entry.style ? &*entry.style : nullptr;
            int mode = entry.style ? kStyleCopy : kStyleRemove;
            if (entry.direct) {
                grid.CellStore().StoreStyle(entry.row, entry.column, style, mode, entry.type);
            } else if (entry.type == kRowColumnStyle) {
                grid.SaveCellStyle(entry.row, entry.column, style, mode, entry.type);
            } else {
                grid.ApplyStyleToRange(CGXRange(entry.row, entry.column), style, mode, kCellStyle,
                                       nullptr, kRedrawNone, commandType);
            }
        }
        grid.DropDrawingCache();
        return std::make_unique<StyleUndo>(Description(), std::move(current));
    }

  private:
    std::vector<Entry> m_entries;
};

// A named base style before a change.
class NamedStyleUndo : public CGXUndoRecord {
  public:
    NamedStyleUndo(CString description, WORD styleId, CGXStyle style)
        : CGXUndoRecord(std::move(description)), m_styleId(styleId), m_style(std::move(style)) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        CGXStyle* current = grid.BaseStyle(m_styleId);
        if (current == nullptr) {
            return nullptr;
        }
        auto back = std::make_unique<NamedStyleUndo>(Description(), m_styleId, *current);
        grid.ModifyNamedStyle(m_styleId, m_style, kStyleCopy, kRedrawInvalidate, commandType);
        return back;
    }

  private:
    WORD m_styleId;
    CGXStyle m_style;
};

// Row heights or column widths before a change.
class SizesUndo : public CGXUndoRecord {
  public:
    SizesUndo(CString description, BOOL columns, ROWCOL first, std::vector<int> sizes)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_sizes(std::move(sizes)) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        ROWCOL last = m_first + static_cast<ROWCOL>(m_sizes.size()) - 1;
        std::vector<int> current;
        for (ROWCOL line = m_first; line <= last; ++line) {
            current.push_back(m_columns ? grid.ColumnWidth(line) : grid.RowHeight(line));
        }
        if (m_columns) {
            grid.AssignColumnWidths(m_first, last, 0, m_sizes.data(), kRedrawInvalidate,
                                    commandType);
        } else {
            grid.AssignRowHeights(m_first, last, 0, m_sizes.data(), kRedrawInvalidate, commandType);
        }
        return std::make_unique<SizesUndo>(Description(), m_columns, m_first, std::move(current));
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    std::vector<int> m_sizes;
};

// What rows (or columns) held when they were removed: their cells and line styles in the store
// and their sizes, as far as the undo options asked to keep them.
struct RemovedLines {
    struct Cell {
        ROWCOL line;
        ROWCOL other;
        CGXStyle style;
    };
    std::vector<Cell> cells;
    std::vector<std::pair<ROWCOL, CGXStyle>> lineStyles;
    std::vector<int> sizes;
};

class RemovedLinesUndo;

// Lines that were inserted: undo removes them again.
class InsertedLinesUndo : public CGXUndoRecord {
  public:
    InsertedLinesUndo(CString description, BOOL columns, ROWCOL first, ROWCOL count)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_count(count) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override;

  private:
    BOOL m_columns;
    ROWCOL m_first;
    ROWCOL m_count;
};

// Lines that were removed: undo inserts them again with what they held.
class RemovedLinesUndo : public CGXUndoRecord {
  public:
    RemovedLinesUndo(CString description, BOOL columns, ROWCOL first, ROWCOL count,
                     RemovedLines content)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_count(count),
          m_content(std::move(content)) {}

    static RemovedLines Capture(CGXGridCore& grid, BOOL columns, ROWCOL first, ROWCOL last,
                                int options) {
        RemovedLines content;
        CGXCellStore& store = grid.CellStore();
        if ((options & kUndoRemoveCells) != 0) {
            auto cells = columns ? store.StoredCells(0, kNoRowCol, first, last)
                                 : store.StoredCells(first, last, 0, kNoRowCol);
            for (const auto& [row, column] : cells) {
                ROWCOL line = columns ? column : row;
                ROWCOL other = columns ? row : column;
                content.cells.push_back(
                    RemovedLines::Cell{line, other, *store.GetStyle(row, column)});
            }
            for (ROWCOL line :
                 columns ? store.StyledColumns(first, last) : store.StyledRows(first, last)) {
                const CGXStyle* style = columns ? store.GetStyle(0, line, kRowColumnStyle)
                                                : store.GetStyle(line, 0, kRowColumnStyle);
                content.lineStyles.emplace_back(line, *style);
            }
        }
        if ((options & kUndoRemoveSizes) != 0) {
            for (ROWCOL line = first; line <= last; ++line) {
                content.sizes.push_back(columns ? grid.ColumnWidth(line) : grid.RowHeight(line));
            }
        }
        return content;
    }

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        BOOL inserted = m_columns ? grid.InsertColumns(m_first, m_count, kRedrawNone, commandType)
                                  : grid.InsertRows(m_first, m_count, kRedrawNone, commandType);
        if (!inserted) {
            return nullptr;
        }
        CGXCellStore& store = grid.CellStore();
        for (const RemovedLines::Cell& cell : m_content.cells) {
            ROWCOL row = m_columns ? cell.other : cell.line;
            ROWCOL column = m_columns ? cell.line : cell.other;
            store.StoreStyle(row, column, &cell.style, kStyleCopy);
        }
        for (const auto& [line, style] : m_content.lineStyles) {
            if (m_columns) {
                store.StoreStyle(0, line, &style, kStyleCopy, kRowColumnStyle);
            } else {
                store.StoreStyle(line, 0, &style, kStyleCopy, kRowColumnStyle);
            }
        }
        if (!m_content.sizes.empty()) {
            ROWCOL last = m_first + static_cast<ROWCOL>(m_content.sizes.size()) - 1;
            if (m_columns) {
                grid.AssignColumnWidths(m_first, last, 0, m_content.sizes.data(), kRedrawNone,
                                        commandType);
            } else {
                grid.AssignRowHeights(m_first, last, 0, m_content.sizes.data(), kRedrawNone,
                                      commandType);
            }
        }
        grid.RepaintGrid();
        return std::make_unique<InsertedLinesUndo>(Description(), m_columns, m_first, m_count);
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    ROWCOL m_count;
    RemovedLines m_content;
};

std::unique_ptr<CGXUndoRecord> InsertedLinesUndo::Apply(CGXGridCore& grid, int commandType) {
    ROWCOL last = m_first + m_count - 1;
    int options = kUndoRemoveCells | kUndoRemoveSizes;
    RemovedLines content = RemovedLinesUndo::Capture(grid, m_columns, m_first, last, options);
    BOOL removed = m_columns ? grid.DeleteGridColumns(m_first, last, kRedrawInvalidate, commandType)
                             : grid.DeleteGridRows(m_first, last, kRedrawInvalidate, commandType);
    if (!removed) {
        return nullptr;
    }
    return std::make_unique<RemovedLinesUndo>(Description(), m_columns, m_first, m_count,
                                              std::move(content));
}

// Lines that were moved: undo moves them back.
class MovedLinesUndo : public CGXUndoRecord {
  public:
    MovedLinesUndo(CString description, BOOL columns, ROWCOL first, ROWCOL last, ROWCOL destination)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_last(last),
          m_destination(destination) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        // Where the block stands after the move, and where it goes back to.
        ROWCOL count = m_last - m_first + 1;
        ROWCOL movedFirst = m_destination < m_first ? m_destination : m_destination - count;
        ROWCOL back = m_destination < m_first ? m_last + 1 : m_first;
        BOOL moved = m_columns ? grid.MoveColumns(movedFirst, movedFirst + count - 1, back,
                                                  kRedrawInvalidate, commandType)
                               : grid.MoveRows(movedFirst, movedFirst + count - 1, back,
                                               kRedrawInvalidate, commandType);
        if (!moved) {
            return nullptr;
        }
        return std::make_unique<MovedLinesUndo>(Description(), m_columns, movedFirst,
                                                movedFirst + count - 1, back);
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    ROWCOL m_last;
    ROWCOL m_destination;
};

// Lines that were put into a new order: undo puts the old order back.
class OrderUndo : public CGXUndoRecord {
  public:
    OrderUndo(CString description, BOOL columns, ROWCOL first, std::vector<ROWCOL> order)
        : CGXUndoRecord(std::move(description)),
          m_columns(columns),
          m_first(first),
          m_order(std::move(order)) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int) override {
        std::vector<ROWCOL> inverse(m_order.size());
        for (size_t i = 0; i < m_order.size(); ++i) {
            inverse[m_order[i]] = static_cast<ROWCOL>(i);
        }
        if (m_columns) {
            grid.ApplyColumnOrder(m_first, inverse);
        } else {
            grid.ApplyRowOrder(m_first, inverse);
        }
        return std::make_unique<OrderUndo>(Description(), m_columns, m_first, std::move(inverse));
    }

  private:
    BOOL m_columns;
    ROWCOL m_first;
    std::vector<ROWCOL> m_order;
};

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

// ---- Initialisation and the parameter object ----

CGXGridCore::CGXGridCore()
    : m_gridLines(GridKit::CurrentGridLineSettings()),
      m_styleCache(std::make_unique<StyleCache>()) {}

CGXGridCore::~CGXGridCore() {
    if (m_pHost != nullptr) {
        if (m_nWaitCursor > 0) {
            m_pHost->EndWaitCursor();
        }
        m_pHost->CoreDestroyed();
    }
}

CGXGridParam& CGXGridCore::EnsureParam() const {
    if (m_pParam == nullptr) {
        m_ownedParam = std::make_unique<CGXGridParam>();
        m_pParam = m_ownedParam.get();
    }
    if (!m_pParam->m_pStylesMap) {
        m_pParam->m_pStylesMap =
            std::make_unique<CGXStylesMap>(m_gridLines.mode == 1 && m_gridLines.borderlessHeaders);
    }
    return *m_pParam;
}

void CGXGridCore::PrepareGrid() {
    CGXGridParam& param = EnsureParam();
    RegisterKitControls();
    m_bInitialized = TRUE;
    m_topRow = FirstScrollRow();
    m_leftColumn = FirstScrollColumn();
    if (param.m_bPlaceCurrentCellAtInit && param.m_nRememberedRow != kNoRowCol &&
        param.m_nRememberedColumn != kNoRowCol) {
        PlaceCurrentCell(param.m_nRememberedRow, param.m_nRememberedColumn, kRedrawNone);
    }
    param.m_bInitialized = TRUE;
    NotifyScrollbars();
}

void CGXGridCore::RegisterKitControls() {
    if (!m_controls.count(kControlText)) {
        RegisterControl(kControlText, std::make_unique<CGXEditControl>(*this));
    }
    if (!m_controls.count(kControlCheckBox3d)) {
        RegisterControl(kControlCheckBox3d, std::make_unique<CGXCheckBoxControl>(*this));
    }
    if (!m_controls.count(kControlHeader)) {
        RegisterControl(kControlHeader, std::make_unique<CGXHeaderControl>(*this));
    }
}

void CGXGridCore::SetParam(std::unique_ptr<CGXGridParam> param) {
    m_ownedParam = std::move(param);
    m_pParam = m_ownedParam.get();
    InvalidateStyleCache();
}

void CGXGridCore::SetSharedParam(CGXGridParam* param) {
    if (m_ownedParam && m_ownedParam.get() != param) {
        m_ownedParam.reset();
    }
    m_pParam = param;
    InvalidateStyleCache();
}

// ---- Dimensions ----

ROWCOL CGXGridCore::CurrentRowCount() {
    return Param().m_data.RowCount();
}

ROWCOL CGXGridCore::CurrentColumnCount() {
    return Param().m_data.ColumnCount();
}

BOOL CGXGridCore::SetRowCount(ROWCOL count, UINT flags) {
    CGXCellStore& store = Param().m_data;
    ROWCOL old = store.RowCount();
    store.SetRowCount(count);
    if (count < old) {
        AfterRowsRemoved(count + 1, old, flags);
    } else {
        RepaintGrid(flags);
    }
    return TRUE;
}

BOOL CGXGridCore::SetColumnCount(ROWCOL count, UINT flags) {
    CGXCellStore& store = Param().m_data;
    ROWCOL old = store.ColumnCount();
    store.SetColumnCount(count);
    if (count < old) {
        AfterColumnsRemoved(count + 1, old, flags);
    } else {
        RepaintGrid(flags);
    }
    return TRUE;
}

ROWCOL CGXGridCore::FixedHeaderRows() const {
    return Param().m_nHeaderRows;
}

ROWCOL CGXGridCore::FixedHeaderColumns() const {
    return Param().m_nHeaderColumns;
}

void CGXGridCore::SetFixedHeaders(ROWCOL rows, ROWCOL columns) {
    Param().m_nHeaderRows = rows;
    Param().m_nHeaderColumns = columns;
    m_topRow = FirstScrollRow();
    m_leftColumn = FirstScrollColumn();
    RepaintGrid();
}

ROWCOL CGXGridCore::FrozenRows() const {
    return Param().m_nFrozenRows;
}

ROWCOL CGXGridCore::FrozenColumns() const {
    return Param().m_nFrozenColumns;
}

void CGXGridCore::SetFrozen(ROWCOL rows, ROWCOL columns) {
    Param().m_nFrozenRows = rows;
    Param().m_nFrozenColumns = columns;
    m_topRow = FirstScrollRow();
    m_leftColumn = FirstScrollColumn();
    RepaintGrid();
}

ROWCOL CGXGridCore::FirstDataRow() const {
    return FixedHeaderRows() + 1;
}

ROWCOL CGXGridCore::FirstDataColumn() const {
    return FixedHeaderColumns() + 1;
}

ROWCOL CGXGridCore::FirstScrollRow() const {
    return FixedHeaderRows() + FrozenRows() + 1;
}

ROWCOL CGXGridCore::FirstScrollColumn() const {
    return FixedHeaderColumns() + FrozenColumns() + 1;
}

void CGXGridCore::ReachRowsUpTo(ROWCOL, ROWCOL) {}

void CGXGridCore::RowsAddedFrom(ROWCOL firstRow, UINT flags) {
    NotifyScrollbars();
    Invalidate(RangeRect(firstRow, kUpToTheEnd, 0, kUpToTheEnd), flags);
}

void CGXGridCore::ShiftCurrentCell(ROWCOL newRow, ROWCOL newColumn) {
    if (newRow == m_currentRow && newColumn == m_currentColumn) {
        return;
    }
    m_currentRow = newRow;
    m_currentColumn = newColumn;
    InvalidateStyleCache();
    if (CGXControl* control = CurrentCellControl()) {
        control->Relocate(newRow, newColumn);
    }
}

namespace {

// Shifts or drops the selection's ranges as lines are inserted or removed.
void AdjustRanges(CGXRangeList& selection, BOOL columns, const LineMapping& mapping) {
    CGXRangeList adjusted;
    for (const CGXRange& range : selection.Ranges()) {
        BOOL affected =
            columns ? (range.IsColumns() || range.IsCells()) : (range.IsRows() || range.IsCells());
        if (!affected) {
            adjusted.Add(range);
            continue;
        }
        ROWCOL first = columns ? range.left : range.top;
        ROWCOL last = columns ? range.right : range.bottom;
        std::optional<ROWCOL> newFirst;
        std::optional<ROWCOL> newLast;
        for (ROWCOL line = first; line <= last && !newFirst; ++line) {
            newFirst = mapping(line);
        }
        for (ROWCOL line = last; line >= first && !newLast; --line) {
            newLast = mapping(line);
            if (line == 0) {
                break;
            }
        }
        if (!newFirst || !newLast) {
            continue;
        }
        CGXRange moved = range;
        if (columns) {
            moved = range.IsColumns() ? CGXRange::Columns(*newFirst, *newLast)
                                      : CGXRange(range.top, *newFirst, range.bottom, *newLast);
        } else {
            moved = range.IsRows() ? CGXRange::Rows(*newFirst, *newLast)
                                   : CGXRange(*newFirst, range.left, *newLast, range.right);
        }
        adjusted.Add(moved);
    }
    selection = adjusted;
}

// The anchor that Shift extends a selection from goes with its line, or is gone with it.
void RemapAnchor(ROWCOL& anchor, const LineMapping& mapping) {
    if (anchor != kNoRowCol) {
        anchor = mapping(anchor).value_or(kNoRowCol);
    }
}

}  // namespace

void CGXGridCore::AfterRowsInserted(ROWCOL row, ROWCOL count, UINT flags) {
    if (count == 0) {
        return;
    }
    Param().m_rowHeights.InsertLines(row, count);
    if (m_currentRow != kNoRowCol && m_currentRow >= row) {
        ShiftCurrentCell(m_currentRow + count, m_currentColumn);
    }
    AdjustRanges(m_selection, FALSE, InsertMapping(row, count));
    RemapAnchor(m_anchorRow, InsertMapping(row, count));
    InvalidateStyleCache();
    NotifyScrollbars();
    Invalidate(RangeRect(row, kUpToTheEnd, 0, kUpToTheEnd), flags);
}

void CGXGridCore::AfterRowsRemoved(ROWCOL first, ROWCOL last, UINT flags) {
    if (first > last) {
        return;
    }
    Param().m_rowHeights.RemoveLines(first, last);
    if (m_currentRow != kNoRowCol && m_currentRow >= first) {
        if (m_currentRow <= last) {
            ForgetCurrentCell();
        } else {
            ShiftCurrentCell(m_currentRow - (last - first + 1), m_currentColumn);
        }
    }
    AdjustRanges(m_selection, FALSE, RemoveMapping(first, last));
    RemapAnchor(m_anchorRow, RemoveMapping(first, last));
    InvalidateStyleCache();
    ROWCOL lastTop = std::max(FirstScrollRow(), LastTopRow());
    if (m_topRow > lastTop) {
        m_topRow = lastTop;
        Invalidate(ViewRect(), flags);
    }
    NotifyScrollbars();
    Invalidate(RangeRect(first, kUpToTheEnd, 0, kUpToTheEnd), flags);
}

void CGXGridCore::AfterColumnsInserted(ROWCOL column, ROWCOL count, UINT flags) {
    if (count == 0) {
        return;
    }
    Param().m_columnWidths.InsertLines(column, count);
    if (m_currentColumn != kNoRowCol && m_currentColumn >= column) {
        ShiftCurrentCell(m_currentRow, m_currentColumn + count);
    }
    AdjustRanges(m_selection, TRUE, InsertMapping(column, count));
    RemapAnchor(m_anchorColumn, InsertMapping(column, count));
    InvalidateStyleCache();
    NotifyScrollbars();
    Invalidate(RangeRect(0, kUpToTheEnd, column, kUpToTheEnd), flags);
}

void CGXGridCore::AfterColumnsRemoved(ROWCOL first, ROWCOL last, UINT flags) {
    if (first > last) {
        return;
    }
    Param().m_columnWidths.RemoveLines(first, last);
    if (m_currentColumn != kNoRowCol && m_currentColumn >= first) {
        if (m_currentColumn <= last) {
            ForgetCurrentCell();
        } else {
            ShiftCurrentCell(m_currentRow, m_currentColumn - (last - first + 1));
        }
    }
    AdjustRanges(m_selection, TRUE, RemoveMapping(first, last));
    RemapAnchor(m_anchorColumn, RemoveMapping(first, last));
    InvalidateStyleCache();
    ROWCOL lastLeft = std::max(FirstScrollColumn(), LastLeftColumn());
    if (m_leftColumn > lastLeft) {
        m_leftColumn = lastLeft;
    }
    NotifyScrollbars();
    Invalidate(ViewRect(), flags);
}

// ---- Inserting, removing, moving and sorting ----

BOOL CGXGridCore::InsertRows(ROWCOL row, ROWCOL count, UINT flags, int commandType) {
    return InsertGridLines(FALSE, row, count, flags, commandType);
}

BOOL CGXGridCore::InsertColumns(ROWCOL column, ROWCOL count, UINT flags, int commandType) {
    return InsertGridLines(TRUE, column, count, flags, commandType);
}

BOOL CGXGridCore::DeleteGridRows(ROWCOL first, ROWCOL last, UINT flags, int commandType) {
    return RemoveGridLines(FALSE, first, last, flags, commandType);
}

BOOL CGXGridCore::DeleteGridColumns(ROWCOL first, ROWCOL last, UINT flags, int commandType) {
    return RemoveGridLines(TRUE, first, last, flags, commandType);
}

BOOL CGXGridCore::MoveRows(ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags,
                           int commandType) {
    return MoveGridLines(FALSE, first, last, destination, flags, commandType);
}

BOOL CGXGridCore::MoveColumns(ROWCOL first, ROWCOL last, ROWCOL destination, UINT flags,
                              int commandType) {
    return MoveGridLines(TRUE, first, last, destination, flags, commandType);
}

BOOL CGXGridCore::InsertGridLines(BOOL columns, ROWCOL at, ROWCOL count, UINT flags,
                                  int commandType) {
    const ROWCOL lines = columns ? CurrentColumnCount() : CurrentRowCount();
    if (count == 0 || at == 0 || at > lines + 1) {
        return FALSE;
    }
    if (!(columns ? InsertDataColumns(at, count, TRUE) : InsertDataRows(at, count, TRUE))) {
        return FALSE;
    }
    if (commandType == kCommandDo) {
        RecordUndo(std::make_unique<InsertedLinesUndo>(GridKit::Text(kTextUndoInsertRows), columns,
                                                       at, count));
    }
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::RemoveGridLines(BOOL columns, ROWCOL first, ROWCOL last, UINT flags,
                                  int commandType) {
    const ROWCOL lines = columns ? CurrentColumnCount() : CurrentRowCount();
    if (first == 0 || first > last || first > lines) {
        return FALSE;
    }
    last = std::min(last, lines);
    std::unique_ptr<CGXUndoRecord> record;
    if (commandType == kCommandDo && IsRecordingUndo()) {
        const int options = columns ? Param().m_nRemoveColumnsUndo : Param().m_nRemoveRowsUndo;
        record = std::make_unique<RemovedLinesUndo>(
            GridKit::Text(kTextUndoDeleteRows), columns, first, last - first + 1,
            RemovedLinesUndo::Capture(*this, columns, first, last, options));
    }
    if (!(columns ? RemoveDataColumns(first, last, TRUE) : RemoveDataRows(first, last, TRUE))) {
        return FALSE;
    }
    if (record) {
        RecordUndo(std::move(record));
    }
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::MoveGridLines(BOOL columns, ROWCOL first, ROWCOL last, ROWCOL destination,
                                UINT flags, int commandType) {
    const ROWCOL lines = columns ? CurrentColumnCount() : CurrentRowCount();
    if (first == 0 || first > last || last > lines || destination == 0 || destination > lines + 1 ||
        (destination >= first && destination <= last + 1)) {
        return FALSE;
    }
    if (!(columns ? MoveDataColumns(first, last, destination, FALSE)
                  : MoveDataRows(first, last, destination, FALSE))) {
        return FALSE;
    }
    if (commandType == kCommandDo) {
        RecordUndo(std::make_unique<MovedLinesUndo>(GridKit::Text(kTextUndoMoveRows), columns,
                                                    first, last, destination));
    }
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::InsertDataRows(ROWCOL row, ROWCOL count, BOOL updateDisplay) {
    CGXCellStore& store = Param().m_data;
    if (row <= store.RowCount() + 1) {
        store.InsertRows(row, count);
    }
    if (updateDisplay) {
        AfterRowsInserted(row, count, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::InsertDataColumns(ROWCOL column, ROWCOL count, BOOL updateDisplay) {
    CGXCellStore& store = Param().m_data;
    if (column <= store.ColumnCount() + 1) {
        store.InsertColumns(column, count);
    }
    if (updateDisplay) {
        AfterColumnsInserted(column, count, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::RemoveDataRows(ROWCOL first, ROWCOL last, BOOL updateDisplay) {
    if (first > last) {
        return FALSE;
    }
    Param().m_data.RemoveRows(first, last);
    if (updateDisplay) {
        AfterRowsRemoved(first, last, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::RemoveDataColumns(ROWCOL first, ROWCOL last, BOOL updateDisplay) {
    if (first > last) {
        return FALSE;
    }
    Param().m_data.RemoveColumns(first, last);
    if (updateDisplay) {
        AfterColumnsRemoved(first, last, kRedrawInvalidate);
    }
    return TRUE;
}

BOOL CGXGridCore::MoveDataRows(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) {
    BOOL moved = processed;
    CGXGridParam& param = Param();
    if (first <= param.m_data.RowCount()) {
        param.m_data.MoveRows(first, last, destination);
        moved = TRUE;
    }
    param.m_rowHeights.MoveLines(first, last, destination);
    if (m_currentRow != kNoRowCol) {
        if (std::optional<ROWCOL> row = MoveMapping(first, last, destination)(m_currentRow)) {
            ShiftCurrentCell(*row, m_currentColumn);
        }
    }
    RemapAnchor(m_anchorRow, MoveMapping(first, last, destination));
    m_selection.Clear();
    InvalidateStyleCache();
    return moved;
}

BOOL CGXGridCore::MoveDataColumns(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) {
    BOOL moved = processed;
    CGXGridParam& param = Param();
    if (first <= param.m_data.ColumnCount()) {
        param.m_data.MoveColumns(first, last, destination);
        moved = TRUE;
    }
    param.m_columnWidths.MoveLines(first, last, destination);
    if (m_currentColumn != kNoRowCol) {
        if (std::optional<ROWCOL> column = MoveMapping(first, last, destination)(m_currentColumn)) {
            ShiftCurrentCell(m_currentRow, *column);
        }
    }
    RemapAnchor(m_anchorColumn, MoveMapping(first, last, destination));
    m_selection.Clear();
    InvalidateStyleCache();
    return moved;
}

namespace {

// Compares two cell values: as numbers when both cells hold numbers, else as byte strings.
int CompareValues(const CString& a, int typeA, const CString& b, int typeB) {
    if (typeA == kValueNumber && typeB == kValueNumber) {
        double x = std::strtod(a.c_str(), nullptr);
        double y = std::strtod(b.c_str(), nullptr);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.compare(b);
}

// The stable order of `count` lines after their keys: order[i] is the offset of the line that
// comes to position i.
std::vector<ROWCOL> SortOrder(ROWCOL count, const std::vector<CGXSortKey>& keys,
                              const std::function<const CGXStyle&(ROWCOL, size_t)>& keyStyle) {
    std::vector<ROWCOL> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](ROWCOL a, ROWCOL b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const CGXStyle& x = keyStyle(a, k);
            const CGXStyle& y = keyStyle(b, k);
            int result =
                CompareValues(x.GetValue(), x.GetValueType(), y.GetValue(), y.GetValueType());
            if (result != 0) {
                return keys[k].order == 1 ? result > 0 : result < 0;
            }
        }
        return false;
    });
    return order;
}

}  // namespace

BOOL CGXGridCore::SortRowRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                               UINT flags) {
    if (!range.IsValid() || keys.empty()) {
        return FALSE;
    }
    if (range.IsTable() || range.IsColumns()) {
        ReachRowsUpTo(kUpToTheEnd, 0);
    }
    CGXRange bounds = range.Bounds(CurrentRowCount(), CurrentColumnCount());
    if (!bounds.IsValid()) {
        return FALSE;
    }
    ROWCOL first = std::max(bounds.top, FirstDataRow());
    if (first > bounds.bottom) {
        return FALSE;
    }
    ROWCOL count = bounds.bottom - first + 1;
    std::vector<std::vector<CGXStyle>> values(count);
    for (ROWCOL i = 0; i < count; ++i) {
        for (const CGXSortKey& key : keys) {
            CGXStyle style;
            LookupStyle(first + i, key.key, style);
            values[i].push_back(std::move(style));
        }
    }
    std::vector<ROWCOL> order = SortOrder(
        count, keys, [&](ROWCOL line, size_t key) -> const CGXStyle& { return values[line][key]; });
    ApplyRowOrder(first, order);
    CGXGridParam& param = Param();
    param.m_nSortedRow = -1;
    param.m_nSortColumn = keys[0].key;
    param.m_bSortAscending = keys[0].order != 1;
    RecordUndo(std::make_unique<OrderUndo>(GridKit::Text(kTextUndoSort), FALSE, first, order));
    RepaintGrid(flags);
    return TRUE;
}

BOOL CGXGridCore::SortColumnRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                                  UINT flags) {
    if (!range.IsValid() || keys.empty()) {
        return FALSE;
    }
    if (range.IsTable() || range.IsRows()) {
        ReachRowsUpTo(0, kUpToTheEnd);
    }
    CGXRange bounds = range.Bounds(CurrentRowCount(), CurrentColumnCount());
    if (!bounds.IsValid()) {
        return FALSE;
    }
    ROWCOL first = std::max(bounds.left, FirstDataColumn());
    if (first > bounds.right) {
        return FALSE;
    }
    ROWCOL count = bounds.right - first + 1;
    std::vector<std::vector<CGXStyle>> values(count);
    for (ROWCOL i = 0; i < count; ++i) {
        for (const CGXSortKey& key : keys) {
            CGXStyle style;
            LookupStyle(key.key, first + i, style);
            values[i].push_back(std::move(style));
        }
    }
    std::vector<ROWCOL> order = SortOrder(
        count, keys, [&](ROWCOL line, size_t key) -> const CGXStyle& { return values[line][key]; });
    ApplyColumnOrder(first, order);
    CGXGridParam& param = Param();
    param.m_nSortedRow = static_cast<LONG>(keys[0].key);
    param.m_nSortColumn = 0;
    param.m_bSortAscending = keys[0].order != 1;
    RecordUndo(std::make_unique<OrderUndo>(GridKit::Text(kTextUndoSort), TRUE, first, order));
    RepaintGrid(flags);
    return TRUE;
}

void CGXGridCore::ApplyRowOrder(ROWCOL first, const std::vector<ROWCOL>& order) {
    CGXGridParam& param = Param();
    param.m_data.ReorderRows(first, order);
    param.m_rowHeights.ReorderLines(first, order);
    if (m_currentRow != kNoRowCol) {
        if (std::optional<ROWCOL> row = ReorderMapping(first, order)(m_currentRow)) {
            ShiftCurrentCell(*row, m_currentColumn);
        }
    }
    InvalidateStyleCache();
    RepaintGrid();
}

void CGXGridCore::ApplyColumnOrder(ROWCOL first, const std::vector<ROWCOL>& order) {
    CGXGridParam& param = Param();
    param.m_data.ReorderColumns(first, order);
    param.m_columnWidths.ReorderLines(first, order);
    if (m_currentColumn != kNoRowCol) {
        if (std::optional<ROWCOL> column = ReorderMapping(first, order)(m_currentColumn)) {
            ShiftCurrentCell(m_currentRow, *column);
        }
    }
    InvalidateStyleCache();
    RepaintGrid();
}

// ---- Geometry and the view ----

BOOL CGXGridCore::AssignColumnWidths(ROWCOL first, ROWCOL last, int width, const int* widths,
                                     UINT flags, int commandType) {
    AssignLineSizes(TRUE, first, last, width, widths, flags, commandType);
    return TRUE;
}

BOOL CGXGridCore::AssignRowHeights(ROWCOL first, ROWCOL last, int height, const int* heights,
                                   UINT flags, int commandType) {
    AssignLineSizes(FALSE, first, last, height, heights, flags, commandType);
    return TRUE;
}

void CGXGridCore::AssignLineSizes(BOOL columns, ROWCOL first, ROWCOL last, int size,
                                  const int* sizesFromFirst, UINT flags, int commandType) {
    if (last == 0 || last < first) {
        last = first;
    }
    CGXLineSizes& sizes = columns ? Param().m_columnWidths : Param().m_rowHeights;
    if (commandType == kCommandDo && IsRecordingUndo()) {
        std::vector<int> old;
        for (ROWCOL line = first; line <= last; ++line) {
            old.push_back(sizes.Size(line));
        }
        RecordUndo(std::make_unique<SizesUndo>(GridKit::Text(kTextUndoChange), columns, first,
                                               std::move(old)));
    }
    if (sizesFromFirst != nullptr) {
        for (ROWCOL line = first; line <= last; ++line) {
            sizes.SetSize(line, sizesFromFirst[line - first]);
        }
    } else {
        sizes.SetSizes(first, last, size);
    }
    NotifyScrollbars();
    Invalidate(ViewRect(), flags);
}

int CGXGridCore::ColumnWidth(ROWCOL column) const {
    return Param().m_columnWidths.Size(column);
}

int CGXGridCore::RowHeight(ROWCOL row) const {
    return Param().m_rowHeights.Size(row);
}

void CGXGridCore::SetDefaultRowHeight(int height) {
    Param().m_rowHeights.SetDefaultSize(height);
    RepaintGrid();
}

void CGXGridCore::SetDefaultColumnWidth(int width) {
    Param().m_columnWidths.SetDefaultSize(width);
    RepaintGrid();
}

const CGXLineSizes& CGXGridCore::RowSizes() const {
    return Param().m_rowHeights;
}

const CGXLineSizes& CGXGridCore::ColumnSizes() const {
    return Param().m_columnWidths;
}

int CGXGridCore::StandardCharWidth() {
    if (m_pHost == nullptr) {
        return m_nFallbackCharWidth;
    }
    return std::max(1, m_pHost->AverageCharWidth(StandardStyle().GetFont()));
}

int CGXGridCore::TextWidth(const CGXFont& font, const CString& text) {
    if (m_pHost != nullptr) {
        return m_pHost->TextWidth(font, text);
    }
    int characters = 0;
    for (unsigned char c : text) {
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters * m_nFallbackCharWidth;
}

void CGXGridCore::SetViewSize(int width, int height) {
    m_viewWidth = std::max(width, 0);
    m_viewHeight = std::max(height, 0);
    ROWCOL lastTop = std::max(FirstScrollRow(), LastTopRow());
    ROWCOL lastLeft = std::max(FirstScrollColumn(), LastLeftColumn());
    m_topRow = std::clamp(m_topRow, FirstScrollRow(), lastTop);
    m_leftColumn = std::clamp(m_leftColumn, FirstScrollColumn(), lastLeft);
    NotifyScrollbars();
}

RECT CGXGridCore::ViewRect() const {
    return RECT{0, 0, m_viewWidth, m_viewHeight};
}

int CGXGridCore::FixedHeight() const {
    return static_cast<int>(Param().m_rowHeights.Position(FirstScrollRow()));
}

int CGXGridCore::FixedWidth() const {
    return static_cast<int>(Param().m_columnWidths.Position(FirstScrollColumn()));
}

std::int64_t CGXGridCore::RowTop(ROWCOL row) const {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    if (row < FirstScrollRow()) {
        return sizes.Position(row);
    }
    return FixedHeight() + sizes.Position(row) - sizes.Position(m_topRow);
}

std::int64_t CGXGridCore::ColumnLeft(ROWCOL column) const {
    const CGXLineSizes& sizes = Param().m_columnWidths;
    if (column < FirstScrollColumn()) {
        return sizes.Position(column);
    }
    return FixedWidth() + sizes.Position(column) - sizes.Position(m_leftColumn);
}

int CGXGridCore::ScrollRowsPerPage() const {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    std::int64_t space = m_viewHeight - FixedHeight();
    if (space <= 0) {
        return 1;
    }
    ROWCOL last = sizes.LineAt(sizes.Position(m_topRow) + space);
    // Rows wholly in view.
    ROWCOL rows = last - m_topRow;
    if (sizes.Position(last + 1) - sizes.Position(m_topRow) <= space) {
        ++rows;
    }
    return static_cast<int>(std::max<ROWCOL>(rows, 1));
}

std::vector<ROWCOL> CGXGridCore::VisibleRows() {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    std::int64_t space = m_viewHeight - FixedHeight();
    ROWCOL lastCandidate = m_topRow;
    if (space > 0) {
        lastCandidate = sizes.LineAt(sizes.Position(m_topRow) + space - 1);
    }
    ReachRowsUpTo(lastCandidate, 0);
    ROWCOL count = CurrentRowCount();
    std::vector<ROWCOL> rows;
    for (ROWCOL row = 0; row < FirstScrollRow() && row <= count; ++row) {
        if (RowTop(row) >= m_viewHeight) {
            return rows;
        }
        rows.push_back(row);
    }
    for (ROWCOL row = m_topRow; row <= count && RowTop(row) < m_viewHeight; ++row) {
        if (sizes.Size(row) > 0) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<ROWCOL> CGXGridCore::VisibleColumns() {
    const CGXLineSizes& sizes = Param().m_columnWidths;
    std::int64_t space = m_viewWidth - FixedWidth();
    ROWCOL lastCandidate = m_leftColumn;
    if (space > 0) {
        lastCandidate = sizes.LineAt(sizes.Position(m_leftColumn) + space - 1);
    }
    ReachRowsUpTo(0, lastCandidate);
    ROWCOL count = CurrentColumnCount();
    std::vector<ROWCOL> columns;
    for (ROWCOL column = 0; column < FirstScrollColumn() && column <= count; ++column) {
        if (ColumnLeft(column) >= m_viewWidth) {
            return columns;
        }
        columns.push_back(column);
    }
    for (ROWCOL column = m_leftColumn; column <= count && ColumnLeft(column) < m_viewWidth;
         ++column) {
        if (sizes.Size(column) > 0) {
            columns.push_back(column);
        }
    }
    return columns;
}

ROWCOL CGXGridCore::LastVisibleRow(BOOL wholly) {
    std::vector<ROWCOL> rows = VisibleRows();
    while (!rows.empty()) {
        ROWCOL row = rows.back();
        if (!wholly || RowTop(row) + RowHeight(row) <= m_viewHeight || rows.size() == 1) {
            return row;
        }
        rows.pop_back();
    }
    return 0;
}

ROWCOL CGXGridCore::LastVisibleColumn(BOOL wholly) {
    std::vector<ROWCOL> columns = VisibleColumns();
    while (!columns.empty()) {
        ROWCOL column = columns.back();
        if (!wholly || ColumnLeft(column) + ColumnWidth(column) <= m_viewWidth ||
            columns.size() == 1) {
            return column;
        }
        columns.pop_back();
    }
    return 0;
}

BOOL CGXGridCore::RowsFillView() {
    ROWCOL last = LastVisibleRow(FALSE);
    return RowTop(last) + RowHeight(last) >= m_viewHeight;
}

ROWCOL CGXGridCore::LastTopRow() {
    const CGXLineSizes& sizes = Param().m_rowHeights;
    ROWCOL first = FirstScrollRow();
    ROWCOL count = CurrentRowCount();
    if (count < first) {
        return first;
    }
    std::int64_t space = m_viewHeight - FixedHeight();
    std::int64_t end = sizes.Position(count + 1);
    if (end - sizes.Position(first) <= space) {
        return first;
    }
    ROWCOL top = sizes.LineAt(std::max<std::int64_t>(end - space, 0));
    if (end - sizes.Position(top) > space && top < count) {
        ++top;
    }
    return std::clamp(top, first, count);
}

ROWCOL CGXGridCore::LastLeftColumn() {
    const CGXLineSizes& sizes = Param().m_columnWidths;
    ROWCOL first = FirstScrollColumn();
    ROWCOL count = CurrentColumnCount();
    if (count < first) {
        return first;
    }
    std::int64_t space = m_viewWidth - FixedWidth();
    std::int64_t end = sizes.Position(count + 1);
    if (end - sizes.Position(first) <= space) {
        return first;
    }
    ROWCOL left = sizes.LineAt(std::max<std::int64_t>(end - space, 0));
    if (end - sizes.Position(left) > space && left < count) {
        ++left;
    }
    return std::clamp(left, first, count);
}

void CGXGridCore::ScrollTo(ROWCOL topRow, ROWCOL leftColumn, UINT flags) {
    topRow = std::max(topRow, FirstScrollRow());
    leftColumn = std::max(leftColumn, FirstScrollColumn());
    // The rows the view will show must exist before the scroll range can hold them.
    ROWCOL page = static_cast<ROWCOL>(ScrollRowsPerPage());
    ReachRowsUpTo(topRow > kUpToTheEnd - page ? kUpToTheEnd : topRow + page, leftColumn);
    topRow = std::min(topRow, LastTopRow());
    leftColumn = std::min(leftColumn, LastLeftColumn());
    if (topRow == m_topRow && leftColumn == m_leftColumn) {
        NotifyScrollbars();
        return;
    }
    m_topRow = topRow;
    m_leftColumn = leftColumn;
    NotifyScrollbars();
    Invalidate(ViewRect(), flags);
}

void CGXGridCore::ScrollGrid(int direction, ROWCOL count, UINT flags) {
    ROWCOL top = m_topRow;
    ROWCOL left = m_leftColumn;
    switch (direction) {
        case kMoveUp:
            top = top > count ? top - count : 0;
            break;
        case kMoveDown:
            top = top + count < top ? kUpToTheEnd : top + count;
            break;
        case kMoveLeft:
            left = left > count ? left - count : 0;
            break;
        case kMoveRight:
            left = left + count < left ? kUpToTheEnd : left + count;
            break;
        default:
            return;
    }
    ScrollTo(top, left, flags);
}

void CGXGridCore::ScrollCellIntoView(ROWCOL row, ROWCOL column) {
    const CGXLineSizes& rows = Param().m_rowHeights;
    const CGXLineSizes& columns = Param().m_columnWidths;
    ROWCOL top = m_topRow;
    ROWCOL left = m_leftColumn;
    if (row >= FirstScrollRow() && row != kNoRowCol) {
        std::int64_t space = m_viewHeight - FixedHeight();
        if (row < top) {
            top = row;
        } else if (rows.Position(row + 1) - rows.Position(top) > space) {
            // The smallest top row that shows the row wholly.
            top = rows.LineAt(std::max<std::int64_t>(rows.Position(row + 1) - space, 0));
            if (rows.Position(row + 1) - rows.Position(top) > space && top < row) {
                ++top;
            }
        }
    }
    if (column >= FirstScrollColumn() && column != kNoRowCol) {
        std::int64_t space = m_viewWidth - FixedWidth();
        if (column < left) {
            left = column;
        } else if (columns.Position(column + 1) - columns.Position(left) > space) {
            left = columns.LineAt(std::max<std::int64_t>(columns.Position(column + 1) - space, 0));
            if (columns.Position(column + 1) - columns.Position(left) > space && left < column) {
                ++left;
            }
        }
    }
    if (top != m_topRow || left != m_leftColumn) {
        ScrollTo(top, left, kRedrawInvalidate);
    }
}

RECT CGXGridCore::CellRect(ROWCOL row, ROWCOL column) {
    if (row == kNoRowCol || column == kNoRowCol) {
        return RECT{};
    }
    if ((row >= FirstScrollRow() && row < m_topRow) ||
        (column >= FirstScrollColumn() && column < m_leftColumn)) {
        return RECT{};
    }
    std::int64_t top = RowTop(row);
    std::int64_t left = ColumnLeft(column);
    if (top >= m_viewHeight || left >= m_viewWidth) {
        return RECT{};
    }
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                static_cast<LONG>(left + ColumnWidth(column)),
                static_cast<LONG>(top + RowHeight(row))};
}

RECT CGXGridCore::RangeRect(ROWCOL firstRow, ROWCOL lastRow, ROWCOL firstColumn,
                            ROWCOL lastColumn) {
    // The part of the view that lines first..last can cover; rows in the fixed part and the
    // scrolled part are both considered.
    auto span = [](std::int64_t start, std::int64_t end, int limit) {
        return std::pair<LONG, LONG>(static_cast<LONG>(std::clamp<std::int64_t>(start, 0, limit)),
                                     static_cast<LONG>(std::clamp<std::int64_t>(end, 0, limit)));
    };
    auto rowSpan = [&](ROWCOL first, ROWCOL last) {
        const CGXLineSizes& sizes = Param().m_rowHeights;
        std::int64_t start = m_viewHeight;
        std::int64_t end = 0;
        ROWCOL scroll = FirstScrollRow();
        if (first < scroll) {
            start = sizes.Position(first);
            end = sizes.Position(std::min(last, scroll - 1) + 1);
        }
        if (last >= scroll) {
            ROWCOL from = std::max(first, m_topRow);
            if (from <= last) {
                start = std::min(start, RowTop(from));
                end = last >= kUpToTheEnd - 1 ? m_viewHeight : std::max(end, RowTop(last + 1));
            }
        }
        return span(start, end, m_viewHeight);
    };
    auto columnSpan = [&](ROWCOL first, ROWCOL last) {
        const CGXLineSizes& sizes = Param().m_columnWidths;
        std::int64_t start = m_viewWidth;
        std::int64_t end = 0;
        ROWCOL scroll = FirstScrollColumn();
        if (first < scroll) {
            start = sizes.Position(first);
            end = sizes.Position(std::min(last, scroll - 1) + 1);
        }
        if (last >= scroll) {
            ROWCOL from = std::max(first, m_leftColumn);
            if (from <= last) {
                start = std::min(start, ColumnLeft(from));
                end = last >= kUpToTheEnd - 1 ? m_viewWidth : std::max(end, ColumnLeft(last + 1));
            }
        }
        return span(start, end, m_viewWidth);
    };
    auto [top, bottom] = rowSpan(firstRow, lastRow);
    auto [left, right] = columnSpan(firstColumn, lastColumn);
    if (top >= bottom || left >= right) {
        return RECT{};
    }
    return RECT{left, top, right, bottom};
}

BOOL CGXGridCore::CellAtPoint(int x, int y, ROWCOL& row, ROWCOL& column) {
    if (x < 0 || y < 0 || x >= m_viewWidth || y >= m_viewHeight) {
        return FALSE;
    }
    const CGXLineSizes& rows = Param().m_rowHeights;
    const CGXLineSizes& columns = Param().m_columnWidths;
    row = y < FixedHeight() ? rows.LineAt(y)
                            : rows.LineAt(rows.Position(m_topRow) + (y - FixedHeight()));
    column = x < FixedWidth() ? columns.LineAt(x)
                              : columns.LineAt(columns.Position(m_leftColumn) + (x - FixedWidth()));
    return row <= CurrentRowCount() && column <= CurrentColumnCount();
}

BOOL CGXGridCore::BorderAtPoint(int x, int y, BOOL& isColumn, ROWCOL& line) {
    CGXGridParam& param = Param();
    BOOL inHeaderRow = y >= 0 && y < FixedHeight() && y < RowTop(FirstDataRow());
    BOOL inHeaderColumn = x >= 0 && x < FixedWidth() && x < ColumnLeft(FirstDataColumn());
    BOOL columnsAllowed = param.m_wColumnResize != 0 &&
                          (inHeaderRow || (param.m_wColumnResize & kResizeInCells) != 0);
    BOOL rowsAllowed =
        param.m_wRowResize != 0 && (inHeaderColumn || (param.m_wRowResize & kResizeInCells) != 0);
    if (columnsAllowed && !inHeaderColumn) {
        // The rightmost column whose right edge is near: a column dragged to 0 stays reachable.
        std::vector<ROWCOL> visible = VisibleColumns();
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
            std::int64_t edge = ColumnLeft(*it) + ColumnWidth(*it);
            if (std::llabs(edge - x) <= kBorderGrip && *it > 0) {
                isColumn = TRUE;
                line = *it;
                return TRUE;
            }
        }
    }
    if (rowsAllowed && !inHeaderRow) {
        std::vector<ROWCOL> visible = VisibleRows();
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
            std::int64_t edge = RowTop(*it) + RowHeight(*it);
            if (std::llabs(edge - y) <= kBorderGrip && *it > 0) {
                isColumn = FALSE;
                line = *it;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CGXGridCore::ConfigureScrollbar(int bar, int mode, BOOL applyNow) {
    if (bar != kHorizontalBar && bar != kVerticalBar) {
        return;
    }
    m_scrollbarModes[bar] = mode;
    if (applyNow && m_pHost != nullptr) {
        m_pHost->ApplyScrollbarMode(bar, mode);
    }
}

int CGXGridCore::ScrollbarMode(int bar) const {
    return bar == kHorizontalBar || bar == kVerticalBar ? m_scrollbarModes[bar] : 0;
}

void CGXGridCore::NotifyScrollbars() {
    if (m_pHost != nullptr) {
        m_pHost->UpdateScrollbars();
    }
}

// ---- The current cell ----

BOOL CGXGridCore::GetCurrentCell(ROWCOL& row, ROWCOL& column) const {
    if (m_currentRow == kNoRowCol) {
        return FALSE;
    }
    row = m_currentRow;
    column = m_currentColumn;
    return TRUE;
}

BOOL CGXGridCore::IsCurrentCell(ROWCOL row, ROWCOL column) const {
    if (m_currentRow == kNoRowCol || row != m_currentRow) {
        return FALSE;
    }
    return column == kNoRowCol || column == m_currentColumn;
}

BOOL CGXGridCore::PlaceCurrentCell(ROWCOL row, ROWCOL column, UINT flags) {
    if (m_bMovingCurrentCell) {
        return FALSE;
    }
    MoveGuard guard(*this);
    ROWCOL oldRow = m_currentRow;
    ROWCOL oldColumn = m_currentColumn;
    BOOL header = row <= FixedHeaderRows() || column <= FixedHeaderColumns();
    if (!header) {
        ReachRowsUpTo(row, column);
        if (row > CurrentRowCount() || column > CurrentColumnCount()) {
            return FALSE;
        }
        if (row == oldRow && column == oldColumn) {
            if ((flags & kScrollIntoView) != 0) {
                ScrollCellIntoView(row, column);
            }
            return TRUE;
        }
        if (!CanSelectCell(row, column, oldRow, oldColumn)) {
            return FALSE;
        }
    } else if (oldRow == kNoRowCol) {
        return TRUE;
    }
    BOOL repaintOld = TRUE;
    if (oldRow != kNoRowCol) {
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && control->IsModified() && !control->Store()) {
            return FALSE;
        }
        repaintOld =
            CellBeingLeft(oldRow, oldColumn, header ? kNoRowCol : row, header ? kNoRowCol : column);
        if (control != nullptr) {
            control->SetActive(FALSE);
        }
    }
    CGXGridParam& param = Param();
    if (header) {
        ForgetCurrentCell();
    } else {
        m_currentRow = row;
        m_currentColumn = column;
        InvalidateStyleCache();
        if (CGXControl* control = CurrentCellControl()) {
            control->Init(row, column);
        }
        param.m_nRememberedRow = row;
        param.m_nRememberedColumn = column;
        if ((flags & kScrollIntoView) != 0) {
            ScrollCellIntoView(row, column);
        }
    }
    UINT redraw = flags & ~kScrollIntoView;
    if (oldRow != kNoRowCol && repaintOld) {
        RepaintCells(CGXRange(oldRow, oldColumn), redraw);
    }
    if (!header) {
        RepaintCells(CGXRange(row, column), redraw);
    }
    // The headers that mark the current row and column.
    if (param.m_bMarkRowHeader) {
        if (oldRow != kNoRowCol) {
            RepaintCells(CGXRange(oldRow, 0), redraw);
        }
        if (!header) {
            RepaintCells(CGXRange(row, 0), redraw);
        }
    }
    if (param.m_bMarkColumnHeader) {
        if (oldRow != kNoRowCol) {
            RepaintCells(CGXRange(0, oldColumn), redraw);
        }
        if (!header) {
            RepaintCells(CGXRange(0, column), redraw);
        }
    }
    if (!header) {
        CurrentCellMovedTo(row, column, oldRow, oldColumn);
    }
    return TRUE;
}

BOOL CGXGridCore::IsSelectableCell(ROWCOL row, ROWCOL column) {
    if (row < FirstDataRow() || column < FirstDataColumn() || row > CurrentRowCount() ||
        column > CurrentColumnCount() || RowHeight(row) == 0 || ColumnWidth(column) == 0) {
        return FALSE;
    }
    CGXStyle style;
    LookupStyle(row, column, style);
    return style.GetEnabled();
}

BOOL CGXGridCore::FindSelectableCell(int direction, ROWCOL& row, ROWCOL& column) {
    struct ProbeFlag {
        explicit ProbeFlag(BOOL& flag) : m_flag(flag) { m_flag = TRUE; }
        ~ProbeFlag() { m_flag = FALSE; }
        ProbeFlag(const ProbeFlag&) = delete;
        ProbeFlag& operator=(const ProbeFlag&) = delete;
        BOOL& m_flag;
    } probing(m_bProbingCells);
    ROWCOL r = row;
    ROWCOL c = column;
    while (true) {
        ReachRowsUpTo(r, c);
        if (r > CurrentRowCount() || c > CurrentColumnCount() || r < FirstDataRow() ||
            c < FirstDataColumn()) {
            return FALSE;
        }
        if (IsSelectableCell(r, c)) {
            row = r;
            column = c;
            return TRUE;
        }
        switch (direction) {
            case kMoveUp:
                if (r == 0) {
                    return FALSE;
                }
                --r;
                break;
            case kMoveDown:
                ++r;
                break;
            case kMoveLeft:
                if (c == 0) {
                    return FALSE;
                }
                --c;
                break;
            case kMoveRight:
                ++c;
                break;
            default:
                return FALSE;
        }
    }
}

BOOL CGXGridCore::FindFirstSelectable(ROWCOL& row, ROWCOL& column, BOOL backwards) {
    // Row by row from the given cell: first along the row, then on to the next row.
    ROWCOL r = row;
    ROWCOL c = column;
    while (true) {
        ReachRowsUpTo(r, c);
        if (r < FirstDataRow() || r > CurrentRowCount()) {
            return FALSE;
        }
        ROWCOL found = c;
        if (FindSelectableCell(backwards ? kMoveLeft : kMoveRight, r, found)) {
            row = r;
            column = found;
            return TRUE;
        }
        if (backwards) {
            if (r == FirstDataRow()) {
                return FALSE;
            }
            --r;
            c = CurrentColumnCount();
        } else {
            ++r;
            c = FirstDataColumn();
        }
    }
}

BOOL CGXGridCore::FindTarget(int direction, ROWCOL count, ROWCOL& row, ROWCOL& column) {
    ROWCOL firstRow = FirstDataRow();
    ROWCOL firstColumn = FirstDataColumn();
    count = std::max<ROWCOL>(count, 1);
    auto searchBack = [&](int towards, ROWCOL origin) {
        // Nothing selectable at the far end: the nearest one before it, but beyond the origin.
        ROWCOL r = row;
        ROWCOL c = column;
        if (!FindSelectableCell(towards, r, c)) {
            return FALSE;
        }
        BOOL progressed = towards == kMoveDown    ? r < origin
                          : towards == kMoveUp    ? r > origin
                          : towards == kMoveRight ? c < origin
                                                  : c > origin;
        if (!progressed) {
            return FALSE;
        }
        row = r;
        column = c;
        return TRUE;
    };
    ROWCOL origin = 0;
    switch (direction) {
        case kMoveUp:
        case kMovePageUp: {
            ROWCOL step =
                direction == kMovePageUp ? count * static_cast<ROWCOL>(ScrollRowsPerPage()) : count;
            if (row <= firstRow) {
                return FALSE;
            }
            origin = row;
            row = row - firstRow > step ? row - step : firstRow;
            if (FindSelectableCell(kMoveUp, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveDown, origin);
        }
        case kMoveDown:
        case kMovePageDown: {
            ROWCOL step = direction == kMovePageDown
                              ? count * static_cast<ROWCOL>(ScrollRowsPerPage())
                              : count;
            origin = row;
            ROWCOL target = row + step < row ? kUpToTheEnd : row + step;
            ReachRowsUpTo(target, column);
            row = std::min(target, CurrentRowCount());
            if (row <= origin) {
                return FALSE;
            }
            if (FindSelectableCell(kMoveDown, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveUp, origin);
        }
        case kMoveLeft: {
            if (column <= firstColumn) {
                return FALSE;
            }
            origin = column;
            column = column - firstColumn > count ? column - count : firstColumn;
            if (FindSelectableCell(kMoveLeft, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveRight, origin);
        }
        case kMoveRight: {
            origin = column;
            ROWCOL target = column + count < column ? kUpToTheEnd : column + count;
            ReachRowsUpTo(row, target);
            column = std::min(target, CurrentColumnCount());
            if (column <= origin) {
                return FALSE;
            }
            if (FindSelectableCell(kMoveRight, row, column)) {
                return TRUE;
            }
            return searchBack(kMoveLeft, origin);
        }
        case kMoveFirstRow:
            row = firstRow;
            return FindSelectableCell(kMoveDown, row, column);
        case kMoveLastRow:
            ReachRowsUpTo(kUpToTheEnd, column);
            row = CurrentRowCount();
            return FindSelectableCell(kMoveUp, row, column);
        case kMoveFirstColumn:
            column = firstColumn;
            return FindSelectableCell(kMoveRight, row, column);
        case kMoveLastColumn:
            ReachRowsUpTo(row, kUpToTheEnd);
            column = CurrentColumnCount();
            return FindSelectableCell(kMoveLeft, row, column);
        case kMoveFirstCell:
            row = firstRow;
            column = firstColumn;
            return FindFirstSelectable(row, column, FALSE);
        case kMoveLastCell:
            ReachRowsUpTo(kUpToTheEnd, kUpToTheEnd);
            row = CurrentRowCount();
            column = CurrentColumnCount();
            return FindFirstSelectable(row, column, TRUE);
        default:
            return FALSE;
    }
}

BOOL CGXGridCore::StepCurrentCell(int direction, ROWCOL count, BOOL process) {
    ROWCOL row = 0;
    ROWCOL column = 0;
    BOOL hadCurrent = GetCurrentCell(row, column);
    if (!hadCurrent) {
        // Without a current cell every move starts from the first cell.
        row = FirstDataRow();
        column = FirstDataColumn();
        if (!FindFirstSelectable(row, column, FALSE)) {
            return FALSE;
        }
        if (direction != kMoveLastRow && direction != kMoveLastColumn &&
            direction != kMoveLastCell) {
            return PlaceCurrentCell(row, column,
                                    kRedrawInvalidate | (process ? kScrollIntoView : 0));
        }
    }
    ROWCOL oldRow = row;
    ROWCOL oldColumn = column;
    BOOL found = FindTarget(direction, count, row, column);
    if (!found || (hadCurrent && row == oldRow && column == oldColumn)) {
        // The current cell is the target (or the edge is reached): the view still comes to it,
        // as it may have been scrolled away.
        if (hadCurrent && process) {
            ScrollCellIntoView(oldRow, oldColumn);
        }
        return FALSE;
    }
    if ((direction == kMovePageUp || direction == kMovePageDown) && process) {
        // A page move scrolls the view by as many rows as the current cell moves.
        ROWCOL distance = row > oldRow ? row - oldRow : oldRow - row;
        ScrollGrid(row > oldRow ? kMoveDown : kMoveUp, distance, kRedrawInvalidate);
    }
    if (!PlaceCurrentCell(row, column, kRedrawInvalidate | (process ? kScrollIntoView : 0))) {
        return FALSE;
    }
    if (process && !m_selection.IsEmpty()) {
        ClearSelection();
    }
    return TRUE;
}

BOOL CGXGridCore::MoveCurrentCellBy(int enterKeyAction) {
    if (enterKeyAction < kMoveUp || enterKeyAction > kMoveRight) {
        return FALSE;
    }
    return StepCurrentCell(enterKeyAction, 1, TRUE);
}

BOOL CGXGridCore::SyncCurrentCellEdit(BOOL store, UINT flags, BOOL notify) {
    CGXControl* control = CurrentCellControl();
    if (control == nullptr) {
        return TRUE;
    }
    if (store) {
        return control->IsModified() ? control->Store() : TRUE;
    }
    BOOL wasModified = control->IsModified();
    control->Reset();
    if (wasModified && notify) {
        CellEditCanceled(m_currentRow, m_currentColumn);
    }
    RepaintCells(CGXRange(m_currentRow, m_currentColumn), flags);
    return TRUE;
}

BOOL CGXGridCore::EndCurrentCellEdit() {
    if (!SyncCurrentCellEdit(TRUE)) {
        return FALSE;
    }
    if (CGXControl* control = CurrentCellControl()) {
        control->SetActive(FALSE);
    }
    return TRUE;
}

BOOL CGXGridCore::CanEditCells() {
    if (WholeGridReadOnly() || m_currentRow == kNoRowCol) {
        return FALSE;
    }
    CGXStyle style;
    LookupStyle(m_currentRow, m_currentColumn, style);
    return !style.GetReadOnly();
}

void CGXGridCore::ForgetCurrentCell() {
    if (m_currentRow == kNoRowCol) {
        return;
    }
    if (CGXControl* control = CurrentCellControl()) {
        control->SetActive(FALSE);
    }
    RECT old = CellRect(m_currentRow, m_currentColumn);
    m_currentRow = kNoRowCol;
    m_currentColumn = kNoRowCol;
    InvalidateStyleCache();
    Invalidate(old, kRedrawInvalidate);
}

void CGXGridCore::ResetCurrentCellMove() {
    m_bMovingCurrentCell = FALSE;
}

CGXControl* CGXGridCore::CellControl(ROWCOL row, ROWCOL column) {
    CGXStyle style;
    LookupStyle(row, column, style);
    CGXControl* control = GetRegisteredControl(style.GetControl());
    return control != nullptr ? control : GetRegisteredControl(kControlText);
}

CGXControl* CGXGridCore::CurrentCellControl() {
    if (m_currentRow == kNoRowCol) {
        return nullptr;
    }
    return CellControl(m_currentRow, m_currentColumn);
}

// ---- Styles ----

BOOL CGXGridCore::ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                                   int type) {
    const CGXStyle* stored = Param().m_data.GetStyle(row, column, type);
    if (stored == nullptr) {
        if (modifyMode == kStyleCopy) {
            style.Clear();
        }
        return FALSE;
    }
    style.ChangeStyle(*stored, modifyMode == kStyleRemove ? kStyleCopy : modifyMode);
    return TRUE;
}

BOOL CGXGridCore::SaveCellStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                                int type) {
    Param().m_data.StoreStyle(row, column, style, modifyMode, type);
    InvalidateStyleCache();
    return TRUE;
}

void CGXGridCore::InheritBaseStyles(CGXStyle& style, WORD styleId) {
    CGXStylesMap& styles = StylesMap();
    std::set<WORD> visited;
    WORD next = styleId;
    while (next != 0 && visited.insert(next).second) {
        const CGXStyle* base = styles.LookupStyle(next);
        if (base == nullptr) {
            return;
        }
        next = base->HasBaseStyle() ? base->GetBaseStyle() : 0;
        style.InheritFrom(*base);
    }
}

void CGXGridCore::ComposeWithParts(ROWCOL row, ROWCOL column, CGXStyle& style,
                                   const CGXStyle* columnStyle, const CGXStyle* rowStyle,
                                   const CGXStyle* tableStyle) {
    style.Clear();
    ComposeCellStyle(row, column, style, kStyleOverride, kCellStyle);
    // Whole-row, whole-column and table styles hold for the data cells, not for the headers.
    BOOL dataRow = row > FixedHeaderRows();
    BOOL dataColumn = column > FixedHeaderColumns();
    CGXStyle part;
    if (dataRow && dataColumn) {
        if (columnStyle == nullptr) {
            ComposeCellStyle(0, column, part, kStyleCopy, kRowColumnStyle);
            style.InheritFrom(part);
        } else {
            style.InheritFrom(*columnStyle);
        }
        if (rowStyle == nullptr) {
            ComposeCellStyle(row, 0, part, kStyleCopy, kRowColumnStyle);
            style.InheritFrom(part);
        } else {
            style.InheritFrom(*rowStyle);
        }
        if (tableStyle == nullptr) {
            ComposeCellStyle(0, 0, part, kStyleCopy, kRowColumnStyle);
            style.InheritFrom(part);
        } else {
            style.InheritFrom(*tableStyle);
        }
    }
    CGXStylesMap& styles = StylesMap();
    if (style.HasBaseStyle()) {
        InheritBaseStyles(style, style.GetBaseStyle());
    }
    if (!dataRow) {
        InheritBaseStyles(style, styles.ColumnHeaderStyleId());
    } else if (!dataColumn) {
        InheritBaseStyles(style, styles.RowHeaderStyleId());
    }
    InheritBaseStyles(style, styles.StandardStyleId());
}

void CGXGridCore::LookupStyle(ROWCOL row, ROWCOL column, CGXStyle& style) {
    BOOL current = m_bCacheCurrentStyle && IsCurrentCell(row, column);
    if (current && m_styleCache->valid) {
        style = m_styleCache->style;
        return;
    }
    ComposeWithParts(row, column, style, nullptr, nullptr, nullptr);
    if (current && !m_bProbingCells) {
        m_styleCache->valid = TRUE;
        m_styleCache->row = row;
        m_styleCache->column = column;
        m_styleCache->style = style;
    }
}

void CGXGridCore::InvalidateStyleCache() {
    m_styleCache->valid = FALSE;
}

std::unique_ptr<CGXStyle> CGXGridCore::MakeStyleObject() const {
    return std::make_unique<CGXStyle>();
}

void CGXGridCore::ReleaseStyleObject(std::unique_ptr<CGXStyle>& style) const {
    style.reset();
}

BOOL CGXGridCore::ApplyStyleToRange(const CGXRange& range, const CGXStyle* style, int modifyMode,
                                    int type, const std::vector<CGXStyle>* cellStyles, UINT flags,
                                    int commandType) {
    if (!range.IsValid() ||
        (style == nullptr && cellStyles == nullptr && modifyMode != kStyleRemove)) {
        return FALSE;
    }
    CGXCellStore& store = Param().m_data;
    BOOL record = commandType == kCommandDo && IsRecordingUndo();
    std::vector<StyleUndo::Entry> undo;
    BOOL result = TRUE;
    if (range.IsCells()) {
        ROWCOL columns = range.right - range.left + 1;
        for (ROWCOL row = range.top; row <= range.bottom; ++row) {
            for (ROWCOL column = range.left; column <= range.right; ++column) {
                const CGXStyle* cellStyle = style;
                if (cellStyles != nullptr) {
                    size_t index =
                        static_cast<size_t>(row - range.top) * columns + (column - range.left);
                    if (index >= cellStyles->size()) {
                        break;
                    }
                    cellStyle = &(*cellStyles)[index];
                }
                if (record) {
                    undo.push_back(
                        StyleUndo::Entry{row, column, type, FALSE,
                                         StyleUndo::Capture(*this, row, column, type, FALSE)});
                }
                if (!SaveCellStyle(row, column, cellStyle, modifyMode, type)) {
                    result = FALSE;
                }
                if (column == range.right) {
                    break;
                }
            }
            if (row == range.bottom) {
                break;
            }
        }
    } else {
        // A whole-row, whole-column or table style: kept once for its rows or columns. Cells of
        // their own in it give up the attributes the style overrides, so that it shows through.
        std::vector<std::pair<ROWCOL, ROWCOL>> lines;
        if (range.IsColumns()) {
            for (ROWCOL column = range.left; column <= range.right; ++column) {
                lines.emplace_back(0, column);
                if (column == range.right) {
                    break;
                }
            }
        } else if (range.IsRows()) {
            for (ROWCOL row = range.top; row <= range.bottom; ++row) {
                lines.emplace_back(row, 0);
                if (row == range.bottom) {
                    break;
                }
            }
        } else {
            lines.emplace_back(0, 0);
        }
        for (const auto& [row, column] : lines) {
            if (record) {
                undo.push_back(StyleUndo::Entry{
                    row, column, kRowColumnStyle, FALSE,
                    StyleUndo::Capture(*this, row, column, kRowColumnStyle, FALSE)});
            }
            if (!SaveCellStyle(row, column, style, modifyMode, kRowColumnStyle)) {
                result = FALSE;
            }
        }
        if (modifyMode == kStyleOverride && style != nullptr) {
            ROWCOL firstRow = range.IsRows() ? range.top : FirstDataRow();
            ROWCOL lastRow = range.IsRows() ? range.bottom : kNoRowCol;
            ROWCOL firstColumn = range.IsColumns() ? range.left : FirstDataColumn();
            ROWCOL lastColumn = range.IsColumns() ? range.right : kNoRowCol;
            for (const auto& [row, column] :
                 store.StoredCells(firstRow, lastRow, firstColumn, lastColumn)) {
                if (record) {
                    undo.push_back(
                        StyleUndo::Entry{row, column, kCellStyle, TRUE,
                                         StyleUndo::Capture(*this, row, column, kCellStyle, TRUE)});
                }
                store.StoreStyle(row, column, style, kStyleExclude);
            }
        }
    }
    if (record && !undo.empty()) {
        RecordUndo(std::make_unique<StyleUndo>(GridKit::Text(kTextUndoChange), std::move(undo)));
    }
    InvalidateStyleCache();
    if (m_currentRow != kNoRowCol && range.Contains(m_currentRow, m_currentColumn)) {
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && !control->IsModified()) {
            control->Reset();
        }
    }
    CGXRange bounds = range.Bounds(kUpToTheEnd, kUpToTheEnd);
    Invalidate(RangeRect(bounds.top, bounds.bottom, bounds.left, bounds.right), flags);
    return result;
}

BOOL CGXGridCore::ModifyNamedStyle(WORD styleId, const CGXStyle& style, int modifyMode, UINT flags,
                                   int commandType) {
    CGXStyle* base = StylesMap().LookupStyle(styleId);
    if (base == nullptr) {
        return FALSE;
    }
    if (commandType == kCommandDo) {
        RecordUndo(
            std::make_unique<NamedStyleUndo>(GridKit::Text(kTextUndoChange), styleId, *base));
    }
    base->ChangeStyle(style, modifyMode);
    InvalidateStyleCache();
    Invalidate(ViewRect(), flags);
    return TRUE;
}

BOOL CGXGridCore::SetCellValue(ROWCOL row, ROWCOL column, const CString& value, UINT flags,
                               int commandType) {
    CGXStyle style;
    style.SetValue(value);
    return ApplyStyleToRange(CGXRange(row, column), &style, kStyleOverride, kCellStyle, nullptr,
                             flags, commandType);
}

CString CGXGridCore::CellText(ROWCOL row, ROWCOL column) {
    CGXStyle style;
    LookupStyle(row, column, style);
    CGXControl* control = GetRegisteredControl(style.GetControl());
    return control != nullptr ? control->DisplayText(row, column, style) : style.GetValue();
}

CGXStylesMap& CGXGridCore::StylesMap() {
    return *Param().m_pStylesMap;
}

CGXStyle& CGXGridCore::StandardStyle() {
    return *StylesMap().LookupStyle(StylesMap().StandardStyleId());
}

CGXStyle* CGXGridCore::BaseStyle(WORD styleId) {
    return StylesMap().LookupStyle(styleId);
}

CGXCellStore& CGXGridCore::CellStore() {
    return Param().m_data;
}

BOOL CGXGridCore::WholeGridReadOnly() const {
    return Param().m_bReadOnly;
}

void CGXGridCore::SetWholeGridReadOnly(BOOL readOnly) {
    Param().m_bReadOnly = readOnly;
}

// ---- Cell controls ----

void CGXGridCore::RegisterControl(WORD id, std::unique_ptr<CGXControl> control) {
    m_controls[id] = std::move(control);
}

CGXControl* CGXGridCore::GetRegisteredControl(WORD id) const {
    auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second.get() : nullptr;
}

// ---- Painting ----

void CGXGridCore::PaintGrid(CGXPainter& painter, const RECT& area) {
    if (!m_bInitialized) {
        throw CNotSupportedException();
    }
    std::vector<ROWCOL> rows = VisibleRows();
    std::vector<ROWCOL> columns = VisibleColumns();
    auto overlaps = [&](const RECT& rect) {
        return rect.left < area.right && area.left < rect.right && rect.top < area.bottom &&
               area.top < rect.bottom;
    };
    // The row and column styles are composed once for the whole paint.
    std::map<ROWCOL, CGXStyle> columnStyles;
    std::map<ROWCOL, CGXStyle> rowStyles;
    for (ROWCOL column : columns) {
        if (column > FixedHeaderColumns()) {
            ComposeCellStyle(0, column, columnStyles[column], kStyleCopy, kRowColumnStyle);
        }
    }
    for (ROWCOL row : rows) {
        if (row > FixedHeaderRows()) {
            ComposeCellStyle(row, 0, rowStyles[row], kStyleCopy, kRowColumnStyle);
        }
    }
    CGXStyle tableStyle;
    ComposeCellStyle(0, 0, tableStyle, kStyleCopy, kRowColumnStyle);
    LONG bottom = 0;
    LONG right = 0;
    for (ROWCOL row : rows) {
        LONG top = static_cast<LONG>(RowTop(row));
        LONG rowBottom = top + RowHeight(row);
        bottom = std::max(bottom, rowBottom);
        for (ROWCOL column : columns) {
            LONG left = static_cast<LONG>(ColumnLeft(column));
            RECT rect{left, top, left + ColumnWidth(column), rowBottom};
            right = std::max(right, rect.right);
            if (!overlaps(rect)) {
                continue;
            }
            CGXStyle style;
            BOOL current = m_bCacheCurrentStyle && IsCurrentCell(row, column);
            if (current) {
                LookupStyle(row, column, style);
            } else {
                auto columnStyle = columnStyles.find(column);
                auto rowStyle = rowStyles.find(row);
                ComposeWithParts(row, column, style,
                                 columnStyle != columnStyles.end() ? &columnStyle->second : nullptr,
                                 rowStyle != rowStyles.end() ? &rowStyle->second : nullptr,
                                 &tableStyle);
            }
            PaintCell(painter, row, column, rect, style);
        }
    }
    // The view beyond the last row and column.
    COLORREF background = GridKit::SysColor(COLOR_WINDOW);
    if (right < m_viewWidth) {
        painter.FillRect(RECT{right, 0, m_viewWidth, std::min<LONG>(bottom, m_viewHeight)},
                         background);
    }
    if (bottom < m_viewHeight) {
        painter.FillRect(RECT{0, bottom, m_viewWidth, m_viewHeight}, background);
    }
    // Where the columns being moved will land: a bar over the border there.
    if (m_movingColumns && m_moveTarget != kNoRowCol) {
        const ROWCOL last = CurrentColumnCount();
        const LONG x = m_moveTarget <= last
                           ? static_cast<LONG>(ColumnLeft(m_moveTarget))
                           : static_cast<LONG>(ColumnLeft(last)) + ColumnWidth(last);
        painter.FillRect(
            RECT{std::max<LONG>(x - kColumnMoveBarWidth / 2, 0), 0,
                 x + (kColumnMoveBarWidth + 1) / 2, std::min<LONG>(bottom, m_viewHeight)},
            GridKit::SysColor(COLOR_HIGHLIGHT));
    }
}

void CGXGridCore::PaintCell(CGXPainter& painter, ROWCOL row, ROWCOL column, const RECT& rect,
                            const CGXStyle& style) {
    CGXControl* control = GetRegisteredControl(style.GetControl());
    if (control == nullptr) {
        control = GetRegisteredControl(kControlText);
    }
    painter.PushClip(rect);
    if (control != nullptr) {
        control->Draw(painter, rect, row, column, style);
    }
    PaintGridLines(painter, rect, style);
    if (IsCurrentCell(row, column)) {
        RECT frame{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
        painter.DrawFrame(frame, 2, GridKit::SysColor(COLOR_WINDOWTEXT));
    }
    painter.PopClip();
}

CGXPen CGXGridCore::GridLinePen() const {
    if (m_gridLines.mode == 1) {
        return CGXPen{m_gridLines.penStyle, 1, RGB(128, 128, 128)};
    }
    return CGXPen{PS_SOLID, 1, GridKit::SysColor(COLOR_BTNFACE)};
}

void CGXGridCore::PaintGridLines(CGXPainter& painter, const RECT& rect, const CGXStyle& style) {
    // The right and bottom edges carry the grid lines unless the style sets a border there; a
    // border set on the top or left is drawn too.
    CGXPen gridLine = GridLinePen();
    int right = rect.right - 1;
    int bottom = rect.bottom - 1;
    CGXPen rightPen = style.HasBorder(CGXStyle::kBorderRight)
                          ? style.GetBorder(CGXStyle::kBorderRight)
                          : gridLine;
    CGXPen bottomPen = style.HasBorder(CGXStyle::kBorderBottom)
                           ? style.GetBorder(CGXStyle::kBorderBottom)
                           : gridLine;
    painter.DrawLine(right, rect.top, right, bottom, rightPen);
    painter.DrawLine(rect.left, bottom, right, bottom, bottomPen);
    if (style.HasBorder(CGXStyle::kBorderTop)) {
        painter.DrawLine(rect.left, rect.top, right, rect.top,
                         style.GetBorder(CGXStyle::kBorderTop));
    }
    if (style.HasBorder(CGXStyle::kBorderLeft)) {
        painter.DrawLine(rect.left, rect.top, rect.left, bottom,
                         style.GetBorder(CGXStyle::kBorderLeft));
    }
}

void CGXGridCore::Invalidate(const RECT& rect, UINT flags) {
    if (flags == kRedrawNone || rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    if (IsPaintingSuspended()) {
        m_bRepaintPending = TRUE;
        return;
    }
    if (m_pHost != nullptr) {
        m_pHost->InvalidateRect(rect, (flags & kRedrawNow) != 0);
    }
}

void CGXGridCore::RepaintGrid(UINT flags, BOOL recalculate) {
    if (recalculate) {
        NotifyScrollbars();
    }
    Invalidate(ViewRect(), flags);
}

void CGXGridCore::RepaintCells(const CGXRange& range, UINT flags) {
    CGXRange bounds = range.Bounds(kUpToTheEnd, kUpToTheEnd);
    if (!bounds.IsValid()) {
        return;
    }
    Invalidate(RangeRect(bounds.top, bounds.bottom, bounds.left, bounds.right), flags);
}

void CGXGridCore::RepaintRow(ROWCOL row, UINT flags) {
    RepaintCells(CGXRange::Rows(row, row), flags);
}

void CGXGridCore::DropDrawingCache() {
    InvalidateStyleCache();
    Invalidate(ViewRect(), kRedrawInvalidate);
}

void CGXGridCore::RefreshGrid() {
    InvalidateStyleCache();
    RepaintGrid(kRedrawInvalidate, TRUE);
}

void CGXGridCore::ResumePainting(UINT flags) {
    if (m_nPaintSuspended > 0) {
        --m_nPaintSuspended;
    }
    if (!IsPaintingSuspended() && m_bRepaintPending) {
        m_bRepaintPending = FALSE;
        Invalidate(ViewRect(), flags);
    }
}

BOOL CGXGridCore::IsPaintingSuspended() const {
    return m_nPaintSuspended > 0 || Param().m_bRedrawSuppressed;
}

// ---- Selection ----

BOOL CGXGridCore::SelectRange(const CGXRange& range, BOOL addToSelection, UINT flags) {
    if (!range.IsValid() || !BeforeSelectionChange(&range)) {
        return FALSE;
    }
    if (!addToSelection) {
        for (const CGXRange& old : m_selection.Ranges()) {
            RepaintCells(old, flags);
        }
        m_selection.Clear();
    }
    m_selection.Add(range);
    RepaintCells(range, flags);
    return TRUE;
}

void CGXGridCore::ReplaceLastRange(const CGXRange& range) {
    CGXRange* last = m_selection.Last();
    if (last == nullptr) {
        SelectRange(range, TRUE);
        return;
    }
    if (*last == range || !BeforeSelectionChange(&range)) {
        return;
    }
    RepaintCells(*last, kRedrawInvalidate);
    *last = range;
    RepaintCells(range, kRedrawInvalidate);
}

void CGXGridCore::ClearSelection(UINT flags) {
    if (m_selection.IsEmpty() || !BeforeSelectionChange(nullptr)) {
        return;
    }
    for (const CGXRange& old : m_selection.Ranges()) {
        RepaintCells(old, flags);
    }
    m_selection.Clear();
}

BOOL CGXGridCore::IsCellSelected(ROWCOL row, ROWCOL column) const {
    return m_selection.Contains(row, column);
}

size_t CGXGridCore::SelectedRowRanges(std::vector<ROWCOL>& firstRows, std::vector<ROWCOL>& lastRows,
                                      BOOL wholeRowsOnly, BOOL useCurrentCell) {
    firstRows.clear();
    lastRows.clear();
    ROWCOL count = CurrentRowCount();
    std::vector<std::pair<ROWCOL, ROWCOL>> spans;
    for (const CGXRange& range : m_selection.Ranges()) {
        BOOL spansRows = range.IsRows() || range.IsTable() ||
                         (range.IsCells() && (!wholeRowsOnly || range.left == 0));
        if (!spansRows) {
            continue;
        }
        ROWCOL first = range.IsTable() ? FirstDataRow() : std::max(range.top, FirstDataRow());
        ROWCOL last = range.IsTable() ? count : std::min(range.bottom, count);
        if (first <= last) {
            spans.emplace_back(first, last);
        }
    }
    if (spans.empty() && useCurrentCell && m_currentRow != kNoRowCol) {
        spans.emplace_back(m_currentRow, m_currentRow);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [first, last] : spans) {
        if (!lastRows.empty() && first <= lastRows.back() + 1) {
            lastRows.back() = std::max(lastRows.back(), last);
            continue;
        }
        firstRows.push_back(first);
        lastRows.push_back(last);
    }
    return firstRows.size();
}

void CGXGridCore::MousePressed(ROWCOL row, ROWCOL column, UINT keys) {
    m_mouseSelecting = FALSE;
    if (row == kNoRowCol || column == kNoRowCol) {
        return;
    }
    BOOL shift = (keys & kKeyShift) != 0;
    BOOL control = (keys & kKeyControl) != 0;
    BOOL headerRow = row <= FixedHeaderRows();
    BOOL headerColumn = column <= FixedHeaderColumns();
    if (headerRow && headerColumn) {
        if (SelectRange(CGXRange::Table())) {
            m_anchorRow = kNoRowCol;
            m_anchorColumn = kNoRowCol;
        }
        return;
    }
    if (headerColumn) {
        if (shift && m_anchorRow != kNoRowCol && m_dragKind == CGXRange::Kind::Rows) {
            ReplaceLastRange(CGXRange::Rows(m_anchorRow, row));
        } else {
            // The clicked row takes the current cell (its record becomes current), in the
            // column it stood in.
            ROWCOL currentColumn = m_currentRow != kNoRowCol ? m_currentColumn : FirstDataColumn();
            if (!IsCurrentCell(row) && !PlaceCurrentCell(row, currentColumn)) {
                return;
            }
            if (!SelectRange(CGXRange::Rows(row, row), control)) {
                return;
            }
            m_anchorRow = row;
        }
        m_dragKind = CGXRange::Kind::Rows;
        m_mouseSelecting = TRUE;
        return;
    }
    if (headerRow) {
        if (!shift && !control && Param().m_bColumnDragMove) {
            for (size_t i = 0; i < m_selection.Count(); ++i) {
                const CGXRange& range = m_selection[i];
                if (range.IsColumns() && range.ContainsColumn(column)) {
                    m_movingColumns = TRUE;
                    m_moveFirst = std::max(range.left, FirstDataColumn());
                    m_moveLast = std::min(range.right, CurrentColumnCount());
                    m_moveTarget = kNoRowCol;
                    m_movePressedColumn = column;
                    m_moveDragged = FALSE;
                    return;
                }
            }
        }
        if (shift && m_anchorColumn != kNoRowCol && m_dragKind == CGXRange::Kind::Columns) {
            ReplaceLastRange(CGXRange::Columns(m_anchorColumn, column));
        } else {
            if (!SelectRange(CGXRange::Columns(column, column), control)) {
                return;
            }
            m_anchorColumn = column;
        }
        m_dragKind = CGXRange::Kind::Columns;
        m_mouseSelecting = TRUE;
        return;
    }
    if (shift && m_anchorRow != kNoRowCol && m_anchorColumn != kNoRowCol &&
        m_dragKind == CGXRange::Kind::Cells) {
        SelectRange(CGXRange(m_anchorRow, m_anchorColumn, row, column), control);
        return;
    }
    if (!control) {
        ClearSelection();
    }
    if (!PlaceCurrentCell(row, column)) {
        return;
    }
    m_anchorRow = row;
    m_anchorColumn = column;
    m_dragKind = CGXRange::Kind::Cells;
    m_mouseSelecting = TRUE;
}

void CGXGridCore::MouseDragged(ROWCOL row, ROWCOL column) {
    if (!m_mouseSelecting || row == kNoRowCol || column == kNoRowCol) {
        return;
    }
    row = std::min(row, CurrentRowCount());
    column = std::min(column, CurrentColumnCount());
    switch (m_dragKind) {
        case CGXRange::Kind::Rows:
            ReplaceLastRange(CGXRange::Rows(m_anchorRow, std::max(row, FirstDataRow())));
            break;
        case CGXRange::Kind::Columns:
            ReplaceLastRange(
                CGXRange::Columns(m_anchorColumn, std::max(column, FirstDataColumn())));
            break;
        case CGXRange::Kind::Cells: {
            row = std::max(row, FirstDataRow());
            column = std::max(column, FirstDataColumn());
            CGXRange block(m_anchorRow, m_anchorColumn, row, column);
            if (m_selection.IsEmpty()) {
                if (!block.IsOneCell()) {
                    SelectRange(block, TRUE);
                }
            } else {
                ReplaceLastRange(block);
            }
            break;
        }
        case CGXRange::Kind::Table:
            break;
    }
}

void CGXGridCore::DragColumnsTo(int x) {
    if (!m_movingColumns) {
        return;
    }
    m_moveDragged = TRUE;
    ROWCOL target = kNoRowCol;
    const std::vector<ROWCOL> columns = VisibleColumns();
    for (ROWCOL column : columns) {
        if (column < FirstDataColumn()) {
            continue;
        }
        const auto left = static_cast<int>(ColumnLeft(column));
        const int width = ColumnWidth(column);
        if (x < left + width / 2) {
            target = column;
            break;
        }
        target = column + 1;
    }
    if (target != kNoRowCol && target >= m_moveFirst && target <= m_moveLast + 1) {
        target = kNoRowCol;
    }
    if (target != m_moveTarget) {
        m_moveTarget = target;
        RepaintGrid(kRedrawInvalidate, FALSE);
    }
}

void CGXGridCore::MouseReleased() {
    m_mouseSelecting = FALSE;
    if (!m_movingColumns) {
        return;
    }
    m_movingColumns = FALSE;
    const ROWCOL target = std::exchange(m_moveTarget, kNoRowCol);
    if (!m_moveDragged) {
        // A click, not a drag: the clicked column alone is selected, as on any header.
        if (SelectRange(CGXRange::Columns(m_movePressedColumn, m_movePressedColumn))) {
            m_anchorColumn = m_movePressedColumn;
            m_dragKind = CGXRange::Kind::Columns;
        }
        return;
    }
    if (target == kNoRowCol) {
        RepaintGrid(kRedrawInvalidate, FALSE);
        return;
    }
    const ROWCOL count = m_moveLast - m_moveFirst + 1;
    if (MoveColumns(m_moveFirst, m_moveLast, target)) {
        const ROWCOL first = target > m_moveLast ? target - count : target;
        SelectRange(CGXRange::Columns(first, first + count - 1));
    }
}

void CGXGridCore::MouseButtonDown(int x, int y, UINT keys) {
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (!CellAtPoint(x, y, row, column)) {
        return;
    }
    BOOL wasCurrent = IsCurrentCell(row, column);
    MousePressed(row, column, keys);
    if (keys != 0 || !IsCurrentCell(row, column)) {
        return;
    }
    CGXControl* control = CurrentCellControl();
    if (control == nullptr) {
        return;
    }
    RECT rect = CellRect(row, column);
    if (!control->Clicked(row, column, rect, x, y) && wasCurrent) {
        control->ClickedWhenCurrent(row, column, rect, x, y);
    }
}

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

// ---- Undo ----

BOOL CGXGridCore::IsUndoEnabled() const {
    return Param().m_bUndoEnabled;
}

void CGXGridCore::EnableUndo(BOOL enable) {
    Param().m_bUndoEnabled = enable;
    if (!enable) {
        EmptyUndoList();
        EmptyRedoList();
    }
}

BOOL CGXGridCore::SuspendUndoRecording(BOOL suspend) {
    BOOL previous = Param().m_bUndoSuspended;
    Param().m_bUndoSuspended = suspend;
    return previous;
}

BOOL CGXGridCore::IsRecordingUndo() const {
    return Param().m_bUndoEnabled && !Param().m_bUndoSuspended;
}

void CGXGridCore::RecordUndo(std::unique_ptr<CGXUndoRecord> record, int commandType) {
    if (!record || !IsRecordingUndo()) {
        return;
    }
    CGXGridParam& param = Param();
    if (commandType == kCommandUndo) {
        param.m_redoList.push_back(std::move(record));
        return;
    }
    if (commandType == kCommandDo && !m_openGroups.empty()) {
        m_openGroups.back()->Add(std::move(record));
        return;
    }
    if (commandType == kCommandDo) {
        param.m_redoList.clear();
    }
    param.m_undoList.push_back(std::move(record));
    while (param.m_undoList.size() > param.m_nUndoLimit) {
        param.m_undoList.pop_front();
    }
}

size_t CGXGridCore::UndoListSize() const {
    return Param().m_undoList.size();
}

size_t CGXGridCore::RedoListSize() const {
    return Param().m_redoList.size();
}

void CGXGridCore::EmptyUndoList() {
    Param().m_undoList.clear();
}

void CGXGridCore::EmptyRedoList() {
    Param().m_redoList.clear();
}

void CGXGridCore::BeginUndoGroup(const CString& description) {
    m_openGroups.push_back(std::make_unique<CGXUndoGroup>(description));
}

void CGXGridCore::EndUndoGroup() {
    if (m_openGroups.empty()) {
        return;
    }
    std::unique_ptr<CGXUndoGroup> group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    if (group->IsEmpty()) {
        return;
    }
    if (!m_openGroups.empty()) {
        m_openGroups.back()->Add(std::move(group));
        return;
    }
    RecordUndo(std::move(group), kCommandRedo);
    Param().m_redoList.clear();
}

void CGXGridCore::RollbackUndoGroup() {
    while (!m_openGroups.empty()) {
        std::unique_ptr<CGXUndoGroup> group = std::move(m_openGroups.back());
        m_openGroups.pop_back();
        group->Rollback(*this);
    }
    RepaintGrid();
}

BOOL CGXGridCore::UndoLastChange() {
    CGXGridParam& param = Param();
    if (!m_openGroups.empty() || param.m_undoList.empty()) {
        return FALSE;
    }
    std::unique_ptr<CGXUndoRecord> record = std::move(param.m_undoList.back());
    param.m_undoList.pop_back();
    if (std::unique_ptr<CGXUndoRecord> redo = record->Apply(*this, kCommandUndo)) {
        param.m_redoList.push_back(std::move(redo));
    }
    return TRUE;
}

BOOL CGXGridCore::CanUndo() const {
    return IsUndoEnabled() && m_openGroups.empty() && !Param().m_undoList.empty();
}

BOOL CGXGridCore::CanRedo() const {
    return IsUndoEnabled() && m_openGroups.empty() && !Param().m_redoList.empty();
}

BOOL CGXGridCore::RedoLastChange() {
    CGXGridParam& param = Param();
    if (!m_openGroups.empty() || param.m_redoList.empty()) {
        return FALSE;
    }
    std::unique_ptr<CGXUndoRecord> record = std::move(param.m_redoList.back());
    param.m_redoList.pop_back();
    if (std::unique_ptr<CGXUndoRecord> undo = record->Apply(*this, kCommandRedo)) {
        param.m_undoList.push_back(std::move(undo));
    }
    return TRUE;
}

// ---- Feedback for the user ----

void CGXGridCore::SetWarningText(const CString& text) {
    m_warningText = text;
    if (m_pHost != nullptr && !text.empty()) {
        m_pHost->WarningPending();
    }
}

CString CGXGridCore::TakeWarningText() {
    return std::exchange(m_warningText, CString());
}

void CGXGridCore::BeginWaitCursor() {
    if (m_nWaitCursor++ == 0 && m_pHost != nullptr) {
        m_pHost->BeginWaitCursor();
    }
}

void CGXGridCore::EndWaitCursor() {
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0 && m_pHost != nullptr) {
        m_pHost->EndWaitCursor();
    }
}

void CGXGridCore::CancelMouseMode() {
    m_mouseSelecting = FALSE;
    if (std::exchange(m_movingColumns, FALSE)) {
        m_moveTarget = kNoRowCol;
        RepaintGrid(kRedrawInvalidate, FALSE);
    }
    if (m_pHost != nullptr) {
        m_pHost->CancelMouseMode();
    }
}

BOOL CGXGridCore::HasMouseCapture() const {
    return m_pHost != nullptr && m_pHost->HasMouseCapture();
}

void CGXGridCore::Beep() {
    if (m_pHost != nullptr) {
        m_pHost->Beep();
    }
}

CGXProgressDisplay* CGXGridCore::ProgressDisplay() const {
    if (m_pProgress != nullptr) {
        return m_pProgress;
    }
    return m_pHost != nullptr ? m_pHost->ProgressDisplay() : nullptr;
}

// ---- The window ----

void CGXGridCore::SetHost(CGXGridHost* host) {
    if (host == m_pHost) {
        return;
    }
    CGXGridHost* previous = std::exchange(m_pHost, host);
    if (previous != nullptr) {
        if (m_nWaitCursor > 0) {
            previous->EndWaitCursor();
        }
        previous->CoreDestroyed();
    }
    if (m_pHost != nullptr) {
        if (m_nWaitCursor > 0) {
            m_pHost->BeginWaitCursor();
        }
        m_pHost->ApplyScrollbarMode(kHorizontalBar, m_scrollbarModes[kHorizontalBar]);
        m_pHost->ApplyScrollbarMode(kVerticalBar, m_scrollbarModes[kVerticalBar]);
        NotifyScrollbars();
    }
}
