#include "results/CGXBrowserGrid.h"

#include <algorithm>
#include <typeinfo>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXStylesMap.h"
#include "results/CGXBrowseGridArrowRowHeader.h"

namespace {

// Shown in place of a pending value that is an object.
const CString kBinaryText = "Binary";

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
    LONG records = known == kUnknownCount ? param->m_nLastSeenRecord + 1 : known;
    ROWCOL extra = 0;
    if (param->m_bRecordCountFinal && !IsPrinting() && NewRecordsAllowed()) {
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
        known = param != nullptr ? param->m_nLastSeenRecord + 1 : 0;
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
            SaveRecordChanges(nullptr);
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
        if (field >= param->m_nEditBufferSize) {
            param->ResetEditBuffer(std::max<ROWCOL>(CurrentColumnCount(), field));
        }
        FieldEdit& entry = param->m_pEditBuffer[static_cast<std::size_t>(field)];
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
        param->m_nLastSeenRecord = -1;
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

// ---- The record being edited
// -----------------------------------------------------------------------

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

BOOL CGXBrowserGrid::SavePendingChanges() {
    return EditBufferHasChanges() ? SaveRecordChanges(nullptr) : TRUE;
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
    SuspendPainting();
    AfterRowsInserted(row + 1, 1, kRedrawNone);
    RepaintRowHeader(row);
    ResumePainting(kRedrawInvalidate);
    return row;
}

BOOL CGXBrowserGrid::SaveRecordChanges(CString* errorText) {
    CGXBrowseParam& param = BrowseParam();
    if (param.m_nEditMode != 1 && param.m_nEditMode != 2) {
        if (errorText != nullptr) {
            *errorText = "Error: must enter Edit or AddNew mode before updating.";
        }
        return FALSE;
    }
    if (!SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE)) {
        return FALSE;
    }
    if (EditBufferHasChanges()) {
        if (!WriteRecordFields(param.m_nCurrentRecordRow, errorText)) {
            return FALSE;
        }
        param.ResetEditBuffer(CurrentColumnCount());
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
    if (mode == 2) {
        SuspendPainting();
        AfterRowsRemoved(row + 1, row + 1, kRedrawNone);
        SyncCurrentCellEdit(FALSE);
        RepaintRow(row);
        ResumePainting(kRedrawNone);
        RefreshGrid();
    } else if (mode == 1) {
        SyncCurrentCellEdit(FALSE);
        RepaintRow(row);
    }
}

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
    SyncCurrentCellEdit(TRUE);
    if (IsUndoEnabled()) {
        EmptyUndoList();
        EmptyRedoList();
    }
    BeginUndoGroup(GridKit::Text(kTextUndoDeleteRows));
    CGXGridParam& param = *GetParam();
    BOOL wasSuppressed = param.m_bRedrawSuppressed;
    param.m_bRedrawSuppressed = TRUE;
    for (std::size_t i = firstRows.size(); i-- > 0;) {
        DeleteGridRows(firstRows[i], lastRows[i], kRedrawInvalidate, kCommandDo);
    }
    param.m_bRedrawSuppressed = wasSuppressed;
    EndUndoGroup();
    RepaintGrid();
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
