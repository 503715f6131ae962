#include "results/CGXBrowserGrid.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXStylesMap.h"
#include "results/CGXBrowseGridArrowRowHeader.h"
#include "results/RedrawLock.h"

const CString CGXBrowserGrid::kBinaryText = "Binary";
const CString CGXBrowserGrid::kNoEditModeText =
    "Error: must enter Edit or AddNew mode before updating.";

namespace {

constexpr WORD kRowResizeInHeaders = 1;
constexpr int kRowHeaderWidth = 22;

PositionMap::Position AsPosition(ROWCOL line) {
    return static_cast<PositionMap::Position>(line);
}

}  // namespace

CGXBrowserGrid::CGXBrowserGrid() {
    EnableCurrentCellStyleCache(TRUE);
    // The clipboard takes plain text only: the cells' styles are the grid's, not the data's.
    SetClipboardFlags(kClipboardText);
}

CGXBrowserGrid::~CGXBrowserGrid() = default;

CGXBrowseParam* CGXBrowserGrid::GetBrowseParam() const {
    return dynamic_cast<CGXBrowseParam*>(GetParam());
}

CGXBrowseParam& CGXBrowserGrid::BrowseParam() const {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        throw CNotSupportedException();
    }
    return *param;
}

BOOL CGXBrowserGrid::HasParameters() const {
    const CGXGridParam* param = GetParam();
    if (param == nullptr) {
        return FALSE;
    }
    return param->m_bInitialized || typeid(*param) != typeid(CGXGridParam) ? TRUE : FALSE;
}

void CGXBrowserGrid::PrepareGrid() {
    if (!HasParameters()) {
        SetParam(std::make_unique<CGXBrowseParam>());
    }
    CGXGridCore::PrepareGrid();
}

// ---- Rows, records and the maps ----------------------------------------------------------------

ROWCOL CGXBrowserGrid::CurrentRowCount() {
    return DisplayedRowCount();
}

LONG CGXBrowserGrid::KnownRecordCount() {
    LONG rows = static_cast<LONG>(CellStore().RowCount()) - static_cast<LONG>(FixedHeaderRows());
    return std::max<LONG>(rows, 0);
}

ROWCOL CGXBrowserGrid::DisplayedRowCount() {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::CurrentRowCount();
    }
    LONG known = KnownRecordCount();
    LONG records = known == kUnknownCount ? param->LastSeenRecord() + 1 : known;
    ROWCOL extra = 0;
    if (param->IsRecordCountFinal() && !IsPrinting() && NewRecordsAllowed()) {
        extra = param->m_nEditMode == 2 ? 2 : 1;
    }
    return static_cast<ROWCOL>(std::max<LONG>(records, 0)) + extra + FixedHeaderRows();
}

ROWCOL CGXBrowserGrid::NewRecordRow() {
    if (!NewRecordsAllowed()) {
        return kNoRowCol;
    }
    LONG known = KnownRecordCount();
    if (known == kUnknownCount) {
        return kNoRowCol;
    }
    return static_cast<ROWCOL>(known) + FixedHeaderRows() + 1;
}

BOOL CGXBrowserGrid::RecordExistsAtRow(ROWCOL row) {
    LONG known = KnownRecordCount();
    if (known == kUnknownCount) {
        CGXBrowseParam* param = GetBrowseParam();
        known = param != nullptr ? param->LastSeenRecord() + 1 : 0;
    }
    return static_cast<std::int64_t>(known) + FixedHeaderRows() >= row ? TRUE : FALSE;
}

ROWCOL CGXBrowserGrid::RecordOfRow(ROWCOL row) {
    CGXBrowseParam* param = GetBrowseParam();
    return param != nullptr ? static_cast<ROWCOL>(param->m_rowToRecord.SourceOf(AsPosition(row)))
                            : row;
}

ROWCOL CGXBrowserGrid::FieldOfColumn(ROWCOL column) {
    CGXBrowseParam* param = GetBrowseParam();
    return param != nullptr
               ? static_cast<ROWCOL>(param->m_columnToField.SourceOf(AsPosition(column)))
               : column;
}

LONG CGXBrowserGrid::RecordIndexOfRow(ROWCOL row) {
    return static_cast<LONG>(RecordOfRow(row)) - static_cast<LONG>(FixedHeaderRows()) - 1;
}

short CGXBrowserGrid::FieldIndexOfColumn(ROWCOL column) {
    return static_cast<short>(static_cast<LONG>(FieldOfColumn(column)) -
                              static_cast<LONG>(FixedHeaderColumns()) - 1);
}

BOOL CGXBrowserGrid::InsertDataRows(ROWCOL row, ROWCOL count, BOOL updateDisplay) {
    if (CGXBrowseParam* param = GetBrowseParam()) {
        if (!SavePendingChanges()) {
            return FALSE;
        }
        param->m_rowToRecord.Insert(AsPosition(row), AsPosition(count),
                                    AsPosition(CurrentRowCount()));
    }
    return CGXGridCore::InsertDataRows(row, count, updateDisplay);
}

BOOL CGXBrowserGrid::InsertDataColumns(ROWCOL column, ROWCOL count, BOOL updateDisplay) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::InsertDataColumns(column, count, updateDisplay);
    }
    if (!SavePendingChanges()) {
        return FALSE;
    }
    ROWCOL end = std::max<ROWCOL>(
        static_cast<ROWCOL>(std::max<short>(param->m_nSourceFieldCount, 0)), CurrentColumnCount());
    param->m_columnToField.Insert(AsPosition(column), AsPosition(count), AsPosition(end));
    BOOL done = CGXGridCore::InsertDataColumns(column, count, updateDisplay);
    param->ResetEditBuffer(CurrentColumnCount());
    return done;
}

BOOL CGXBrowserGrid::RemoveDataRows(ROWCOL first, ROWCOL last, BOOL updateDisplay) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::RemoveDataRows(first, last, updateDisplay);
    }
    ROWCOL end = CurrentRowCount();
    if (end < first) {
        return FALSE;
    }
    last = std::min(last, end);
    if (!SavePendingChanges()) {
        return FALSE;
    }
    param->m_rowToRecord.Remove(AsPosition(first), AsPosition(last), AsPosition(end));
    return CGXGridCore::RemoveDataRows(first, last, updateDisplay);
}

BOOL CGXBrowserGrid::RemoveDataColumns(ROWCOL first, ROWCOL last, BOOL updateDisplay) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::RemoveDataColumns(first, last, updateDisplay);
    }
    ROWCOL end = CurrentColumnCount();
    if (end < first) {
        return FALSE;
    }
    last = std::min(last, end);
    if (!SavePendingChanges()) {
        return FALSE;
    }
    param->m_columnToField.Remove(AsPosition(first), AsPosition(last), AsPosition(end));
    BOOL done = CGXGridCore::RemoveDataColumns(first, last, updateDisplay);
    param->ResetEditBuffer(CurrentColumnCount());
    return done;
}

BOOL CGXBrowserGrid::MoveDataRows(ROWCOL first, ROWCOL last, ROWCOL destination, BOOL processed) {
    BOOL changed = FALSE;
    if (CGXBrowseParam* param = GetBrowseParam()) {
        changed =
            param->m_rowToRecord.Move(AsPosition(first), AsPosition(last), AsPosition(destination))
                ? TRUE
                : FALSE;
    }
    return CGXGridCore::MoveDataRows(first, last, destination, changed || processed);
}

BOOL CGXBrowserGrid::MoveDataColumns(ROWCOL first, ROWCOL last, ROWCOL destination,
                                     BOOL processed) {
    BOOL changed = FALSE;
    if (CGXBrowseParam* param = GetBrowseParam()) {
        changed = param->m_columnToField.Move(AsPosition(first), AsPosition(last),
                                              AsPosition(destination))
                      ? TRUE
                      : FALSE;
    }
    return CGXGridCore::MoveDataColumns(first, last, destination, changed || processed);
}

BOOL CGXBrowserGrid::SortRowRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                                  UINT flags) {
    ReachRowsUpTo(kUpToTheEnd, 0);
    if (!range.IsTable()) {
        return CGXGridCore::SortRowRange(range, keys, flags);
    }
    LONG records = KnownRecordCount();
    if (records == kUnknownCount || records <= 0) {
        return FALSE;
    }
    return CGXGridCore::SortRowRange(
        CGXRange::Rows(FixedHeaderRows() + 1, FixedHeaderRows() + static_cast<ROWCOL>(records)),
        keys, flags);
}

BOOL CGXBrowserGrid::SortColumnRange(const CGXRange& range, const std::vector<CGXSortKey>& keys,
                                     UINT flags) {
    ReachRowsUpTo(0, kUpToTheEnd);
    if (!range.IsTable()) {
        return CGXGridCore::SortColumnRange(range, keys, flags);
    }
    if (CurrentColumnCount() <= FixedHeaderColumns()) {
        return FALSE;
    }
    return CGXGridCore::SortColumnRange(
        CGXRange::Columns(FixedHeaderColumns() + 1, CurrentColumnCount()), keys, flags);
}

void CGXBrowserGrid::ApplyRowOrder(ROWCOL first, const std::vector<ROWCOL>& order) {
    if (CGXBrowseParam* param = GetBrowseParam()) {
        param->m_rowToRecord.ApplyOrder(
            AsPosition(first), std::vector<PositionMap::Position>(order.begin(), order.end()));
    }
    CGXGridCore::ApplyRowOrder(first, order);
}

void CGXBrowserGrid::ApplyColumnOrder(ROWCOL first, const std::vector<ROWCOL>& order) {
    if (CGXBrowseParam* param = GetBrowseParam()) {
        param->m_columnToField.ApplyOrder(
            AsPosition(first), std::vector<PositionMap::Position>(order.begin(), order.end()));
    }
    CGXGridCore::ApplyColumnOrder(first, order);
}

BOOL CGXBrowserGrid::DeleteGridRows(ROWCOL first, ROWCOL last, UINT flags, int commandType) {
    BOOL wasSuspended = SuspendUndoRecording(TRUE);
    BOOL done = CGXGridCore::DeleteGridRows(first, last, flags, commandType);
    SuspendUndoRecording(wasSuspended);
    if (done) {
        EmptyUndoList();
        EmptyRedoList();
    }
    return done;
}

BOOL CGXBrowserGrid::DeleteGridColumns(ROWCOL first, ROWCOL last, UINT flags, int commandType) {
    BOOL wasSuspended = SuspendUndoRecording(TRUE);
    BOOL done = CGXGridCore::DeleteGridColumns(first, last, flags, commandType);
    SuspendUndoRecording(wasSuspended);
    if (done) {
        EmptyUndoList();
        EmptyRedoList();
    }
    return done;
}

// ---- The current cell and the current record ---------------------------------------------------

BOOL CGXBrowserGrid::PlaceCurrentCell(ROWCOL row, ROWCOL column, UINT flags) {
    ROWCOL lastHeader = FixedHeaderColumns();
    if (column != kNoRowCol && column <= lastHeader) {
        ROWCOL columns = CurrentColumnCount();
        column = columns > lastHeader ? lastHeader + 1 : columns;
    }
    return CGXGridCore::PlaceCurrentCell(row, column, flags);
}

void CGXBrowserGrid::CurrentCellMovedTo(ROWCOL row, ROWCOL column, ROWCOL oldRow,
                                        ROWCOL oldColumn) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param != nullptr && row != kNoRowCol && row != param->m_nCurrentRecordRow) {
        BOOL marksItself = GetParam()->m_bMarkRowHeader;
        if (!marksItself) {
            RepaintRowHeader(param->m_nCurrentRecordRow);
        }
        if (param->m_nEditMode != 0) {
            // A failed save leaves the record pending; the reason becomes the warning.
            SaveRecordShowingError();
        }
        param->m_nCurrentRecordRow = row;
        if (!marksItself) {
            RepaintRowHeader(row);
        }
    }
    CGXGridCore::CurrentCellMovedTo(row, column, oldRow, oldColumn);
}

void CGXBrowserGrid::RepaintRowHeader(ROWCOL row) {
    if (row != kNoRowCol && row <= CurrentRowCount()) {
        RepaintCells(CGXRange(row, 0), kRedrawInvalidate);
    }
}

// ---- Cell values
// ----------------------------------------------------------------------------------

BOOL CGXBrowserGrid::ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                                      int type) {
    BOOL result = CGXGridCore::ComposeCellStyle(row, column, style, modifyMode, type);
    CGXBrowseParam* param = GetBrowseParam();
    if (modifyMode == kStyleRemove || type == kRowColumnStyle || param == nullptr) {
        return result;
    }
    const CString* pending = nullptr;
    if (row > FixedHeaderRows() && column > FixedHeaderColumns() && param->m_nEditMode != 0 &&
        row == param->m_nCurrentRecordRow) {
        short field = FieldIndexOfColumn(column);
        if (field >= 0 && field < param->m_nEditBufferSize &&
            param->m_pEditBuffer[static_cast<std::size_t>(field)].changed) {
            const FieldEdit& entry = param->m_pEditBuffer[static_cast<std::size_t>(field)];
            pending = entry.object ? &kBinaryText : &entry.text;
            style.SetValue(*pending);
            result = TRUE;
        }
    }
    if (LoadCellFromRecord(row, column, style, pending)) {
        result = TRUE;
    }
    return result;
}

BOOL CGXBrowserGrid::SaveCellStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                                   int type) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::SaveCellStyle(row, column, style, modifyMode, type);
    }
    BOOL dataCell = row > FixedHeaderRows() && column > FixedHeaderColumns() ? TRUE : FALSE;
    BOOL setsValue = (style != nullptr && style->HasValue()) || modifyMode == kStyleCopy;
    if (type != kRowColumnStyle && modifyMode != kStyleRemove && setsValue &&
        param->m_nEditMode != 0 && row == param->m_nCurrentRecordRow && dataCell) {
        short field = FieldIndexOfColumn(column);
        if (style != nullptr && TakeFieldValue(*style, field)) {
            return TRUE;
        }
        if (field < 0) {
            return FALSE;
        }
        FieldEdit& entry = param->EditEntry(field);
        entry.text = style != nullptr && style->HasValue() ? style->GetValue() : CString();
        entry.changed = TRUE;
        return TRUE;
    }
    if (type != kRowColumnStyle && dataCell && !param->m_bStoreCellsInGrid) {
        return FALSE;
    }
    return CGXGridCore::SaveCellStyle(row, column, style, modifyMode, type);
}

BOOL CGXBrowserGrid::LoadCellFromRecord(ROWCOL, ROWCOL, CGXStyle&, const CString*) {
    return FALSE;
}

void CGXBrowserGrid::PaintGrid(CGXPainter& painter, const RECT& area) {
    BeforeGridPaint();
    CGXGridCore::PaintGrid(painter, area);
}

void CGXBrowserGrid::BeforeGridPaint() {}

// ---- The set-up
// ----------------------------------------------------------------------------------

void CGXBrowserGrid::SetUpBrowsing() {
    CGXBrowseParam& param = BrowseParam();
    RegisterControl(kControlBrowseRowHeader, std::make_unique<CGXBrowseGridArrowRowHeader>(*this));
    if (param.m_bBrowseSetUpDone) {
        return;
    }
    BOOL wasSuspended = SuspendUndoRecording(TRUE);
    CGXStyle columnHeader;
    columnHeader.SetEnabled(FALSE).SetReadOnly(FALSE);
    ModifyNamedStyle(StylesMap().ColumnHeaderStyleId(), columnHeader, kStyleOverride, kRedrawNone);
    CGXStyle rowHeader;
    rowHeader.SetEnabled(FALSE).SetControl(kControlBrowseRowHeader);
    ModifyNamedStyle(StylesMap().RowHeaderStyleId(), rowHeader, kStyleOverride, kRedrawNone);
    param.m_bRowDragMove = FALSE;
    param.m_bColumnDragMove = TRUE;
    param.m_wRowResize = kRowResizeInHeaders;
    param.m_bScrollFollowsThumb = FALSE;
    param.m_bRowNumbers = FALSE;
    param.m_bColumnLetters = FALSE;
    param.m_nRemoveRowsUndo = 0;
    param.m_nRemoveColumnsUndo = 0;
    param.m_bMarkColumnHeader = FALSE;
    param.m_bPrintRowHeaders = FALSE;
    AssignColumnWidths(0, 0, kRowHeaderWidth, nullptr, kRedrawInvalidate, kCommandDo);
    param.m_bBrowseSetUpDone = TRUE;
    SuspendUndoRecording(wasSuspended);
}

// ---- Hooks with their browse defaults
// --------------------------------------------------------------

BOOL CGXBrowserGrid::RecordsEditable() {
    return !WholeGridReadOnly();
}

BOOL CGXBrowserGrid::NewRecordsAllowed() {
    CGXBrowseParam* param = GetBrowseParam();
    return param != nullptr && param->m_bAllowNewRecords && !WholeGridReadOnly() ? TRUE : FALSE;
}

void CGXBrowserGrid::RefetchRecords() {
    SyncCurrentCellEdit(FALSE);
    if (CGXBrowseParam* param = GetBrowseParam()) {
        param->SetRecordCount(
            param->IsRecordCountFinal() ? RecordCount::Final : RecordCount::Unknown, -1);
    }
}

void CGXBrowserGrid::SupplyCellObject(ROWCOL, ROWCOL, int, CGXObject*&) {}

BOOL CGXBrowserGrid::AfterNewRecordSaved() {
    DropDrawingCache();
    return TRUE;
}

void CGXBrowserGrid::WriteFieldText(ROWCOL row, ROWCOL column, const CString& text) {
    CGXStyle value;
    value.SetValue(text);
    CellStore().StoreStyle(row, column, &value, kStyleOverride);
}

void CGXBrowserGrid::WriteFieldObject(ROWCOL, ROWCOL, const CGXObject*) {}

BOOL CGXBrowserGrid::TakeFieldValue(const CGXStyle&, short) {
    return FALSE;
}

// ---- The record being edited -------------------------------------------------------------------

// Marks the cell whose text StoreCellText is storing, for the time of the store.
class CGXBrowserGrid::StoringCell {
  public:
    StoringCell(CGXBrowserGrid& grid, ROWCOL row, ROWCOL column)
        : m_grid(grid), m_row(grid.m_storingRow), m_column(grid.m_storingColumn) {
        m_grid.m_storingRow = row;
        m_grid.m_storingColumn = column;
    }
    ~StoringCell() {
        m_grid.m_storingRow = m_row;
        m_grid.m_storingColumn = m_column;
    }
    StoringCell(const StoringCell&) = delete;
    StoringCell& operator=(const StoringCell&) = delete;

  private:
    CGXBrowserGrid& m_grid;
    ROWCOL m_row;
    ROWCOL m_column;
};

BOOL CGXBrowserGrid::IsStoringCurrentCell() const {
    return m_storingRow != kNoRowCol && IsCurrentCell(m_storingRow, m_storingColumn);
}

BOOL CGXBrowserGrid::EditBufferHasChanges() {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr || param->m_nEditMode == 0 || !param->m_pEditBuffer) {
        return FALSE;
    }
    LONG fields =
        std::max<LONG>(static_cast<LONG>(CurrentColumnCount()), param->m_nSourceFieldCount);
    fields = std::min(fields, param->m_nEditBufferSize);
    for (LONG i = 0; i < fields; ++i) {
        if (param->m_pEditBuffer[static_cast<std::size_t>(i)].changed) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CGXBrowserGrid::SaveRecordShowingError() {
    CString error;
    if (SaveRecordChanges(&error)) {
        return TRUE;
    }
    if (!error.empty()) {
        SetWarningText(error);
    }
    return FALSE;
}

BOOL CGXBrowserGrid::SavePendingChanges() {
    return EditBufferHasChanges() ? SaveRecordShowingError() : TRUE;
}

void CGXBrowserGrid::BeginRecordEdit(ROWCOL row) {
    CGXBrowseParam& param = BrowseParam();
    DiscardRecordChanges();
    ReachRowsUpTo(row, 0);
    if (!IsCurrentCell(row)) {
        PlaceCurrentCell(row, FixedHeaderColumns() + 1, kRedrawInvalidate | kScrollIntoView);
    }
    if (param.m_nCurrentRecordRow == row) {
        param.m_nEditMode = 1;
        RepaintRowHeader(row);
    }
}

ROWCOL CGXBrowserGrid::BeginNewRecord() {
    if (!NewRecordsAllowed()) {
        throw CNotSupportedException();
    }
    CGXBrowseParam& param = BrowseParam();
    DiscardRecordChanges();
    ReachRowsUpTo(kUpToTheEnd, 0);
    ROWCOL row = NewRecordRow();
    if (!IsCurrentCell(row)) {
        PlaceCurrentCell(row, FixedHeaderColumns() + 1, kRedrawInvalidate | kScrollIntoView);
    }
    if (param.m_nCurrentRecordRow != row) {
        return kNoRowCol;
    }
    param.m_nEditMode = 2;
    // When the view is full and the new record stands in its last row, the fresh append row
    // would fall below the view: the view moves down one row to show it.
    BOOL scroll = RowsFillView() && row <= LastVisibleRow() + 1;
    SuspendPainting();
    AfterRowsInserted(row + 1, 1, kRedrawNone);
    RepaintRowHeader(row);
    if (scroll) {
        ScrollGrid(kMoveDown, 1, kRedrawNone);
    }
    ResumePainting(kRedrawInvalidate);
    return row;
}

BOOL CGXBrowserGrid::BeginEditAtRow(ROWCOL row) {
    CGXBrowseParam& param = BrowseParam();
    if (param.m_nEditMode == 0) {
        if (RecordExistsAtRow(row)) {
            BeginRecordEdit(row);
        } else if (NewRecordsAllowed() && row == NewRecordRow()) {
            BeginNewRecord();
        }
    }
    return param.m_nEditMode != 0 ? TRUE : FALSE;
}

BOOL CGXBrowserGrid::SaveRecordChanges(CString* errorText) {
    CGXBrowseParam& param = BrowseParam();
    if (param.m_nEditMode != 1 && param.m_nEditMode != 2) {
        if (errorText != nullptr) {
            *errorText = kNoEditModeText;
        }
        return FALSE;
    }
    // A save that the storing of the current cell's own value leads to must not store that value
    // again.
    if (!IsStoringCurrentCell() && !SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE)) {
        ++m_nFailedSaves;
        return FALSE;
    }
    if (param.m_nEditMode == 0) {
        // Storing the editor saved the record already.
        return TRUE;
    }
    if (EditBufferHasChanges()) {
        if (!WriteRecordFields(param.m_nCurrentRecordRow, errorText)) {
            ++m_nFailedSaves;
            return FALSE;
        }
        param.ResetEditBuffer(CurrentColumnCount());
        DropDrawingCache();
        if (param.m_nEditMode == 2) {
            param.m_nEditMode = 0;
            AfterNewRecordSaved();
        }
        m_bRecordSaved = TRUE;
    }
    param.m_nEditMode = 0;
    RepaintRow(param.m_nCurrentRecordRow);
    return TRUE;
}

BOOL CGXBrowserGrid::WriteRecordFields(ROWCOL row, CString* errorText) {
    CGXBrowseParam& param = BrowseParam();
    try {
        for (ROWCOL column = 0; column <= CurrentColumnCount(); ++column) {
            short field = FieldIndexOfColumn(column);
            if (field >= 0 && field < param.m_nEditBufferSize &&
                param.m_pEditBuffer[static_cast<std::size_t>(field)].changed) {
                const FieldEdit& entry = param.m_pEditBuffer[static_cast<std::size_t>(field)];
                if (entry.object) {
                    WriteFieldObject(row, column, entry.object.get());
                } else {
                    WriteFieldText(row, column, entry.text);
                }
                continue;
            }
            // A new record takes the column's own value in every field that was not typed.
            CGXStyle columnStyle;
            ComposeCellStyle(0, column, columnStyle, kStyleCopy, kRowColumnStyle);
            if (columnStyle.HasValue() && param.m_nEditMode == 2) {
                WriteFieldText(row, column, columnStyle.GetValue());
            }
        }
    } catch (...) {
        if (errorText == nullptr) {
            throw;
        }
        errorText->clear();
        return FALSE;
    }
    return TRUE;
}

void CGXBrowserGrid::DiscardChangesAndHistory() {
    DiscardRecordChanges();
    if (IsUndoEnabled()) {
        if (UndoListSize() > 1) {
            EmptyRedoList();
        }
        EmptyUndoList();
    }
}

void CGXBrowserGrid::DiscardRecordChanges() {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return;
    }
    int mode = param->m_nEditMode;
    param->m_nEditMode = 0;
    param->ResetEditBuffer(CurrentColumnCount());
    ROWCOL row = param->m_nCurrentRecordRow;
    if (mode != 0) {
        // The current cell's cached style holds the pending value.
        DropDrawingCache();
    }
    if (mode == 2) {
        // The fresh append row goes again. A view scrolled down would jump while its rows
        // change: it is held still until the end.
        BOOL scrolled = TopRow() > FixedHeaderRows() + FrozenRows() + 1;
        std::optional<RedrawLock> lock;
        if (scrolled) {
            lock.emplace(*GetParam());
        }
        SuspendPainting();
        AfterRowsRemoved(row + 1, row + 1, kRedrawNone);
        SyncCurrentCellEdit(FALSE, kRedrawNone, FALSE);
        RepaintRow(row, kRedrawNone);
        ResumePainting(kRedrawNone);
        if (lock) {
            lock.reset();
            RepaintGrid(kRedrawInvalidate, TRUE);
        } else {
            RefreshGrid();
        }
    } else if (mode == 1) {
        SyncCurrentCellEdit(FALSE, kRedrawInvalidate, FALSE);
        RepaintRow(row);
    }
}

// ---- Storing values into the record ------------------------------------------------------------

void CGXBrowserGrid::RecheckChangedFields(const CGXRange& range) {
    CGXBrowseParam& param = BrowseParam();
    for (ROWCOL column = range.left; column <= range.right; ++column) {
        short field = FieldIndexOfColumn(column);
        if (field >= 0) {
            FieldEdit& entry = param.EditEntry(field);
            entry.changed = FALSE;
            CGXStyle shown;
            ComposeCellStyle(range.top, column, shown, kStyleCopy, kCellStyle);
            if (!TakeFieldValue(shown, field)) {
                entry.changed = shown.GetValue() != entry.text ? TRUE : FALSE;
            }
        }
        if (column == range.right) {
            break;
        }
    }
}

void CGXBrowserGrid::TakeBackFailedStore(ROWCOL row, ROWCOL column) {
    CGXBrowseParam& param = BrowseParam();
    short field = FieldIndexOfColumn(column);
    CString typed = field >= 0 ? param.EditEntry(field).text : CString();
    // The stored change goes first: taking it back may end the edit when it was the only one.
    if (IsUndoEnabled() && UndoListSize() > 0) {
        UndoLastChange();
    }
    if (field >= 0) {
        FieldEdit& entry = param.EditEntry(field);
        entry.text.clear();
        entry.object.reset();
        entry.changed = FALSE;
    }
    // The typed value goes back into the cell's editor, which keeps the record pending.
    if (CGXControl* control = CellControl(row, column)) {
        control->SetCurrentText(typed);
    }
}

BOOL CGXBrowserGrid::ApplyStyleToRange(const CGXRange& range, const CGXStyle* style, int modifyMode,
                                       int type, const std::vector<CGXStyle>* cellStyles,
                                       UINT flags, int commandType) {
    CGXBrowseParam* param = GetBrowseParam();
    BOOL recordCells = param != nullptr && range.IsValid() && range.IsCells() &&
                       range.top == range.bottom && range.top > FixedHeaderRows() &&
                       range.left > FixedHeaderColumns();
    if (!recordCells) {
        return CGXGridCore::ApplyStyleToRange(range, style, modifyMode, type, cellStyles, flags,
                                              commandType);
    }
    const ROWCOL row = range.top;
    if (param->m_nEditMode != 0 && param->m_nCurrentRecordRow != row && !SaveRecordShowingError()) {
        return FALSE;
    }
    BOOL beganNew = FALSE;
    if (param->m_nEditMode == 0) {
        BeginEditAtRow(row);
        beganNew = param->m_nEditMode == 2 ? TRUE : FALSE;
    }
    if (param->m_nEditMode == 0 && commandType != kCommandUndo) {
        return FALSE;
    }
    BOOL result = CGXGridCore::ApplyStyleToRange(range, style, modifyMode, type, cellStyles, flags,
                                                 commandType);
    if (param->m_nEditMode != 0 && (commandType == kCommandUndo || !result)) {
        RecheckChangedFields(range);
        if (!EditBufferHasChanges()) {
            DiscardRecordChanges();
        }
        if (!result) {
            return FALSE;
        }
    }
    if (beganNew) {
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && control->GetCurrentText().empty()) {
            SyncCurrentCellEdit(FALSE, kRedrawInvalidate, FALSE);
        }
    }
    if (param->m_bSaveEachChange) {
        SaveRecordChanges(nullptr);
        return result;
    }
    if (param->m_bSavePending) {
        param->m_bSavePending = FALSE;
        CString error;
        if (!SaveRecordChanges(&error)) {
            CancelMouseMode();
            TakeBackFailedStore(row, range.left);
            if (!error.empty()) {
                SetWarningText(error);
            }
            return FALSE;
        }
    }
    return result;
}

BOOL CGXBrowserGrid::StoreCellText(ROWCOL row, ROWCOL column, const CString& text, UINT flags,
                                   int commandType) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr || row <= FixedHeaderRows() || column <= FixedHeaderColumns()) {
        return CGXGridCore::StoreCellText(row, column, text, flags, commandType);
    }
    CGXStyle style;
    LookupStyle(row, column, style);
    if (style.GetReadOnly() || WholeGridReadOnly()) {
        return FALSE;
    }
    if (param->m_nEditMode != 0 && param->m_nCurrentRecordRow != row && !SaveRecordShowingError()) {
        return FALSE;
    }
    if (!BeginEditAtRow(row)) {
        return FALSE;
    }
    StoringCell storing(*this, row, column);
    return CGXGridCore::StoreCellText(row, column, text, flags, commandType);
}

// ---- The current cell and the record -----------------------------------------------------------

void CGXBrowserGrid::CellModified(ROWCOL row, ROWCOL column) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param != nullptr && param->m_nEditMode == 0 && row > FixedHeaderRows()) {
        if (NewRecordsAllowed() && row == NewRecordRow()) {
            BeginNewRecord();
        } else {
            BeginRecordEdit(row);
        }
    }
    CGXGridCore::CellModified(row, column);
}

void CGXBrowserGrid::CellEditCanceled(ROWCOL row, ROWCOL column) {
    if (GetBrowseParam() != nullptr && !EditBufferHasChanges()) {
        DiscardRecordChanges();
    }
    CGXGridCore::CellEditCanceled(row, column);
}

BOOL CGXBrowserGrid::CellBeingLeft(ROWCOL row, ROWCOL column, ROWCOL newRow, ROWCOL newColumn) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param != nullptr && m_bRecordSaved && newRow != param->m_nCurrentRecordRow) {
        RepaintRow(param->m_nCurrentRecordRow);
        m_bRecordSaved = FALSE;
        return FALSE;
    }
    return CGXGridCore::CellBeingLeft(row, column, newRow, newColumn);
}

BOOL CGXBrowserGrid::CanSelectCell(ROWCOL row, ROWCOL column, ROWCOL oldRow, ROWCOL oldColumn) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::CanSelectCell(row, column, oldRow, oldColumn);
    }
    if (oldRow != kNoRowCol && row != 0 && row != oldRow && param->m_nEditMode != 0) {
        m_bRecordSaved = FALSE;
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && control->IsModified()) {
            // The save follows once the edited value is stored.
            param->m_bSavePending = TRUE;
            return TRUE;
        }
        if (!SaveRecordShowingError()) {
            return FALSE;
        }
    }
    param->m_bSavePending = FALSE;
    return CGXGridCore::CanSelectCell(row, column, oldRow, oldColumn);
}

BOOL CGXBrowserGrid::BeforeSelectionChange(const CGXRange* range) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param != nullptr && range != nullptr && !range->IsColumns() && param->m_nEditMode != 0) {
        if (!SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE)) {
            return FALSE;
        }
        if (param->m_nEditMode != 0 && !SaveRecordShowingError()) {
            return FALSE;
        }
    }
    return CGXGridCore::BeforeSelectionChange(range);
}

BOOL CGXBrowserGrid::SelectionIsCurrentCell() {
    const CGXRangeList& selection = SelectionRanges();
    if (selection.IsEmpty()) {
        return TRUE;
    }
    ROWCOL row = 0;
    ROWCOL column = 0;
    return selection.Count() == 1 && selection[0].IsOneCell() && GetCurrentCell(row, column) &&
                   selection[0].top == row && selection[0].left == column
               ? TRUE
               : FALSE;
}

// ---- Keys ---------------------------------------------------------------------------------------

BOOL CGXBrowserGrid::StepToRowEnd(BOOL last) {
    ROWCOL row = 0;
    ROWCOL column = 0;
    GetCurrentCell(row, column);
    ROWCOL endRow = row;
    ROWCOL endColumn = last ? CurrentColumnCount() : FixedHeaderColumns() + 1;
    if (FindSelectableCell(last ? kMoveLeft : kMoveRight, endRow, endColumn) &&
        endColumn == column) {
        return TRUE;
    }
    return StepCurrentCell(last ? kMoveLastColumn : kMoveFirstColumn, 1, TRUE);
}

BOOL CGXBrowserGrid::StepForward() {
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (!GetCurrentCell(row, column)) {
        return FALSE;
    }
    ROWCOL foundRow = row;
    ROWCOL foundColumn = column + 1;
    if (FindSelectableCell(kMoveRight, foundRow, foundColumn)) {
        return StepCurrentCell(kMoveRight, 1, TRUE);
    }
    if (row < CurrentRowCount()) {
        return StepToRowEnd(FALSE) && StepCurrentCell(kMoveDown, 1, TRUE);
    }
    return StepCurrentCell(kMoveFirstCell, 1, TRUE);
}

BOOL CGXBrowserGrid::StepBackward() {
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (!GetCurrentCell(row, column)) {
        return FALSE;
    }
    ROWCOL leftRow = row;
    ROWCOL leftColumn = column - 1;
    if (column > 0 && FindSelectableCell(kMoveLeft, leftRow, leftColumn)) {
        return StepCurrentCell(kMoveLeft, 1, TRUE);
    }
    ROWCOL upRow = row - 1;
    ROWCOL upColumn = column;
    if (row > 0 && FindSelectableCell(kMoveUp, upRow, upColumn)) {
        return StepToRowEnd(TRUE) && StepCurrentCell(kMoveUp, 1, TRUE);
    }
    return StepCurrentCell(kMoveLastCell, 1, TRUE);
}

BOOL CGXBrowserGrid::GridKeyMessage(const MSG& message) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr || message.message != WM_KEYDOWN) {
        return CGXGridCore::GridKeyMessage(message);
    }
    if (HasMouseCapture()) {
        if (message.virtualKey == VK_ESCAPE) {
            CancelMouseMode();
        }
        return TRUE;
    }
    CGXControl* control = CurrentCellControl();
    BOOL inEditor = control != nullptr && control->IsActive();
    BOOL plain = !message.shift && !message.control && !message.alt;
    switch (message.virtualKey) {
        case VK_ESCAPE:
            return EscapePressed();
        case VK_DELETE:
            if (!inEditor && plain && SelectionRanges().AnyRowSelection()) {
                DeleteSelectedRecords();
                return TRUE;
            }
            break;
        case VK_TAB:
            if (message.control || message.alt) {
                break;
            }
            if (message.shift) {
                StepBackward();
            } else {
                StepForward();
            }
            return TRUE;
        case VK_RETURN: {
            int action = GetParam()->m_nEnterKeyAction;
            if (action == kMoveRight) {
                StepForward();
                return TRUE;
            }
            if (action != 0 && plain) {
                if (SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE)) {
                    MoveCurrentCellBy(action);
                }
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    return CGXGridCore::GridKeyMessage(message);
}

BOOL CGXBrowserGrid::CurrentCellKey(const MSG& message) {
    CGXControl* control = CurrentCellControl();
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (GetBrowseParam() == nullptr || message.virtualKey != VK_DELETE || message.control ||
        message.alt || (control != nullptr && control->IsActive()) ||
        !GetCurrentCell(row, column)) {
        return CGXGridCore::CurrentCellKey(message);
    }
    if (message.shift) {
        if (CanCutToClipboard()) {
            CutToClipboard();
        }
    } else {
        CGXRangeList cell;
        cell.Add(CGXRange(row, column));
        ClearCellRanges(cell, FALSE);
    }
    RepaintCells(CGXRange(row, column), kRedrawNow);
    return TRUE;
}

BOOL CGXBrowserGrid::EscapePressed() {
    CGXBrowseParam* param = GetBrowseParam();
    if (param != nullptr && ((param->m_nEditMode == 2 && UndoListSize() == 0) ||
                             (!IsUndoEnabled() && param->m_nEditMode != 0))) {
        DiscardRecordChanges();
        if (CGXControl* control = CurrentCellControl()) {
            control->SetActive(FALSE);
        }
        return TRUE;
    }
    return CGXGridCore::EscapePressed();
}

// ---- Find and replace, clearing and pasting -----------------------------------------------------

BOOL CGXBrowserGrid::ReplaceOne(const CGXFindReplace& request, ROWCOL row, ROWCOL column) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::ReplaceOne(request, row, column);
    }
    if (!RecordsEditable()) {
        return FALSE;
    }
    param->m_bSavePending = TRUE;
    BOOL replaced = CGXGridCore::ReplaceOne(request, row, column);
    // Nothing stored: the next store is no replacement.
    param->m_bSavePending = FALSE;
    return replaced;
}

void CGXBrowserGrid::ReplaceAll(const CGXFindReplace& request, ROWCOL row, ROWCOL column) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        CGXGridCore::ReplaceAll(request, row, column);
        return;
    }
    ROWCOL currentRow = 0;
    ROWCOL currentColumn = 0;
    if (!RecordsEditable() || CurrentRowCount() <= FixedHeaderRows() ||
        CurrentColumnCount() <= FixedHeaderColumns() ||
        !GetCurrentCell(currentRow, currentColumn)) {
        return;
    }
    // Each replaced value is written at once; the walk ends at the last record, not on the
    // append row.
    const BOOL allowedNew = std::exchange(param->m_bAllowNewRecords, FALSE);
    param->m_bSaveEachChange = TRUE;
    auto restore = [&] {
        param->m_bSaveEachChange = FALSE;
        param->m_bAllowNewRecords = allowedNew;
    };
    try {
        SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE);
        {
            RedrawLock lock(*GetParam());
            CGXGridCore::ReplaceAll(request, row, column);
            if (param->m_nEditMode != 0) {
                SaveRecordChanges(nullptr);
            }
        }
    } catch (...) {
        // The replacements were taken back with the group: the pending record goes too, and the
        // records are read again as the source holds them.
        DiscardRecordChanges();
        restore();
        RefetchRecords();
        RepaintGrid(kRedrawInvalidate, TRUE);
        throw;
    }
    restore();
    RefetchRecords();
    RepaintGrid(kRedrawInvalidate, TRUE);
    PlaceCurrentCell(currentRow, currentColumn, kRedrawInvalidate | kScrollIntoView);
}

BOOL CGXBrowserGrid::ClearCellRanges(const CGXRangeList& ranges, BOOL stylesToo) {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::ClearCellRanges(ranges, stylesToo);
    }
    if (stylesToo && !param->m_bStoreCellsInGrid) {
        return FALSE;
    }
    CGXRangeList cleared = ranges;
    std::optional<std::pair<ROWCOL, ROWCOL>> rows;
    if (ranges.Count() == 1) {
        CGXRange bounds = ranges[0].Bounds(CurrentRowCount(), CurrentColumnCount());
        bounds.top = std::max(bounds.top, FixedHeaderRows() + 1);
        bounds.left = std::max(bounds.left, FixedHeaderColumns() + 1);
        cleared.Clear();
        if (bounds.IsValid() && bounds.top <= bounds.bottom && bounds.left <= bounds.right) {
            cleared.Add(CGXRange(bounds.top, bounds.left, bounds.bottom, bounds.right));
            ROWCOL currentRow = bounds.top;
            ROWCOL currentColumn = 0;
            GetCurrentCell(currentRow, currentColumn);
            rows.emplace(std::min(bounds.top, currentRow), std::max(bounds.bottom, currentRow));
        }
    }
    BOOL result = RunAsOneChange(kTextUndoClear, [&] {
        RedrawLock lock(*GetParam());
        return CGXGridCore::ClearCellRanges(cleared, stylesToo);
    });
    if (!rows) {
        RepaintGrid(kRedrawInvalidate, TRUE);
        return result;
    }
    RepaintCells(CGXRange::Rows(rows->first, rows->second), kRedrawInvalidate);
    RefreshGrid();
    return result;
}

BOOL CGXBrowserGrid::PasteTextIntoCells(const CString& text, const CGXRange& target, BOOL) {
    if (GetBrowseParam() == nullptr) {
        return CGXGridCore::PasteTextIntoCells(text, target, FALSE);
    }
    ROWCOL oldRow = kNoRowCol;
    ROWCOL oldColumn = kNoRowCol;
    GetCurrentCell(oldRow, oldColumn);
    // The core bounds the target by the rows there are: its first row must have been reached.
    if (target.IsValid() && target.IsCells()) {
        ReachRowsUpTo(target.top, target.left);
    }
    BOOL result = RunAsOneChange(kTextUndoPaste, [&] {
        // Rows are records: lines beyond them reach the append row one new record at a time, so
        // the core never inserts rows of its own.
        RedrawLock lock(*GetParam());
        return CGXGridCore::PasteTextIntoCells(text, target, FALSE);
    });
    ROWCOL newRow = kNoRowCol;
    ROWCOL newColumn = kNoRowCol;
    if (GetCurrentCell(newRow, newColumn) && oldRow != kNoRowCol) {
        RepaintCells(CGXRange::Rows(std::min(oldRow, newRow), std::max(oldRow, newRow)),
                     kRedrawInvalidate);
    }
    RefreshGrid();
    return result;
}

BOOL CGXBrowserGrid::RunAsOneChange(WORD description, const std::function<BOOL()>& change) {
    CGXBrowseParam& param = BrowseParam();
    const int failuresBefore = m_nFailedSaves;
    // The record pending before the change, with what was typed into it (the grid's cells hold
    // no objects: the texts are all of it).
    const int modeBefore = param.m_nEditMode;
    const ROWCOL rowBefore = param.m_nCurrentRecordRow;
    ROWCOL currentRow = kNoRowCol;
    ROWCOL columnBefore = kNoRowCol;
    GetCurrentCell(currentRow, columnBefore);
    std::vector<std::pair<BOOL, CString>> typedBefore;
    if (modeBefore != 0) {
        for (LONG i = 0; i < param.m_nEditBufferSize; ++i) {
            const FieldEdit& entry = param.m_pEditBuffer[static_cast<std::size_t>(i)];
            typedBefore.emplace_back(entry.changed, entry.text);
        }
    }
    auto pendAgain = [&] {
        if (modeBefore == 0 || columnBefore == kNoRowCol) {
            return;
        }
        if (!IsCurrentCell(rowBefore, columnBefore)) {
            PlaceCurrentCell(rowBefore, columnBefore, kRedrawInvalidate | kScrollIntoView);
        }
        if (!IsCurrentCell(rowBefore) || !BeginEditAtRow(rowBefore) ||
            param.m_nEditMode != modeBefore || param.m_nCurrentRecordRow != rowBefore) {
            return;
        }
        for (std::size_t i = 0; i < typedBefore.size(); ++i) {
            FieldEdit& entry = param.EditEntry(static_cast<short>(i));
            entry.changed = typedBefore[i].first;
            entry.text = typedBefore[i].second;
        }
        DropDrawingCache();
        SyncCurrentCellEdit(FALSE, kRedrawNone, FALSE);
        RepaintRow(rowBefore);
    };
    auto takeBack = [&] {
        RollbackUndoGroup();
        DiscardRecordChanges();
        pendAgain();
    };
    BeginUndoGroup(GridKit::Text(description));
    BOOL result = FALSE;
    try {
        result = change();
        if (param.m_nEditMode != 0 && m_nFailedSaves == failuresBefore) {
            SaveRecordShowingError();
        }
    } catch (...) {
        takeBack();
        throw;
    }
    if (m_nFailedSaves != failuresBefore) {
        takeBack();
        return FALSE;
    }
    EndUndoGroup();
    return result;
}

// ---- The clipboard ------------------------------------------------------------------------------

BOOL CGXBrowserGrid::CanCutToClipboard() {
    if (GetBrowseParam() == nullptr) {
        return CGXGridCore::CanCutToClipboard();
    }
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (!RecordsEditable() || !SelectionIsCurrentCell() || !GetCurrentCell(row, column)) {
        return FALSE;
    }
    CGXControl* control = CurrentCellControl();
    return control != nullptr && control->CanCut() ? TRUE : FALSE;
}

BOOL CGXBrowserGrid::CutToClipboard() {
    if (GetBrowseParam() == nullptr) {
        return CGXGridCore::CutToClipboard();
    }
    CGXControl* control = CurrentCellControl();
    return control != nullptr ? control->Cut() : TRUE;
}

BOOL CGXBrowserGrid::CanPasteFromClipboard() {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::CanPasteFromClipboard();
    }
    if (!RecordsEditable() || WholeGridReadOnly()) {
        return FALSE;
    }
    if (param->m_bPasteRanges) {
        return CGXGridCore::CanPasteFromClipboard();
    }
    if (!SelectionIsCurrentCell()) {
        return FALSE;
    }
    CGXControl* control = CurrentCellControl();
    BOOL hasText = Host() != nullptr && Host()->ClipboardHasText();
    return control != nullptr && control->CanPaste() && hasText ? TRUE : FALSE;
}

BOOL CGXBrowserGrid::PasteFromClipboard() {
    CGXBrowseParam* param = GetBrowseParam();
    if (param == nullptr) {
        return CGXGridCore::PasteFromClipboard();
    }
    if (param->m_bPasteRanges) {
        if (!SelectionRanges().IsEmpty()) {
            return FALSE;
        }
        ROWCOL row = kNoRowCol;
        ROWCOL column = kNoRowCol;
        GetCurrentCell(row, column);
        BOOL pasted = CGXGridCore::PasteFromClipboard();
        if (param->m_nEditMode != 0) {
            SaveRecordShowingError();
        }
        if (row != kNoRowCol) {
            PlaceCurrentCell(row, column, kRedrawInvalidate | kScrollIntoView);
        }
        return pasted;
    }
    ROWCOL row = 0;
    ROWCOL column = 0;
    if (!SelectionIsCurrentCell() || !GetCurrentCell(row, column) || Host() == nullptr) {
        return FALSE;
    }
    CGXStyle style;
    LookupStyle(row, column, style);
    if (style.GetReadOnly() || WholeGridReadOnly()) {
        return FALSE;
    }
    CGXControl* control = CurrentCellControl();
    return control != nullptr && control->Paste(Host()->ClipboardText()) ? TRUE : FALSE;
}

// ---- Deleting records ---------------------------------------------------------------------------

void CGXBrowserGrid::DeleteSelectedRecords() {
    const CGXRangeList& selection = SelectionRanges();
    if (!RecordsEditable() || WholeGridReadOnly() || !selection.AnyRowSelection() ||
        selection.AnyColumnSelection()) {
        return;
    }
    ROWCOL appendRow = NewRecordRow();
    if (appendRow != kNoRowCol) {
        for (const CGXRange& range : selection.Ranges()) {
            if (range.ContainsRow(appendRow)) {
                return;
            }
        }
    }
    std::vector<ROWCOL> firstRows;
    std::vector<ROWCOL> lastRows;
    if (SelectedRowRanges(firstRows, lastRows, TRUE) == 0) {
        return;
    }
    BOOL deleted = FALSE;
    DeleteRecordRanges(firstRows, lastRows, deleted);
}

void CGXBrowserGrid::DeleteRecordRanges(const std::vector<ROWCOL>& firstRows,
                                        const std::vector<ROWCOL>& lastRows, BOOL& result) {
    SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE);
    if (IsUndoEnabled()) {
        EmptyUndoList();
        EmptyRedoList();
    }
    BeginUndoGroup(GridKit::Text(kTextUndoDeleteRows));
    {
        RedrawLock lock(*GetParam());
        for (std::size_t i = firstRows.size(); i-- > 0;) {
            DeleteGridRows(firstRows[i], lastRows[i], kRedrawInvalidate, kCommandDo);
        }
    }
    EndUndoGroup();
    RepaintGrid(kRedrawInvalidate, TRUE);
    result = TRUE;
}

// ---- Record navigation
// -----------------------------------------------------------------------------

void CGXBrowserGrid::OnRecordFirst() {
    StepCurrentCell(kMoveFirstRow, 1, TRUE);
}

void CGXBrowserGrid::OnRecordLast() {
    StepCurrentCell(kMoveLastRow, 1, TRUE);
}

void CGXBrowserGrid::OnRecordNext() {
    StepCurrentCell(kMoveDown, 1, TRUE);
}

void CGXBrowserGrid::OnRecordPrev() {
    StepCurrentCell(kMoveUp, 1, TRUE);
}

BOOL CGXBrowserGrid::IsRecordCommandEnabled(UINT id) {
    if (GetParam() == nullptr) {
        return FALSE;
    }
    ROWCOL row = 0;
    ROWCOL column = 0;
    BOOL hasCurrent = GetCurrentCell(row, column);
    switch (id) {
        case kRecordFirst:
        case kRecordPrev:
            return !hasCurrent || row > FixedHeaderRows() + 1 ? TRUE : FALSE;
        case kRecordLast:
        case kRecordNext:
            return !hasCurrent || row != DisplayedRowCount() ? TRUE : FALSE;
        default:
            return FALSE;
    }
}

BOOL CGXBrowserGrid::RunRecordCommand(UINT id) {
    if (id < kRecordFirst || id > kRecordPrev) {
        return FALSE;
    }
    if (!IsRecordCommandEnabled(id)) {
        return TRUE;
    }
    switch (id) {
        case kRecordFirst:
            OnRecordFirst();
            return TRUE;
        case kRecordLast:
            OnRecordLast();
            return TRUE;
        case kRecordNext:
            OnRecordNext();
            return TRUE;
        case kRecordPrev:
            OnRecordPrev();
            return TRUE;
        default:
            return FALSE;
    }
}
