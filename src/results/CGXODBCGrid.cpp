#include "results/CGXODBCGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "db/CDBException.h"
#include "db/CDatabase.h"
#include "db/CODBCFieldInfo.h"
#include "db/CTransaction.h"
#include "platform/CNotSupportedException.h"
#include "platform/CommandDispatcher.h"
#include "platform/LongCall.h"
#include "platform/PromptService.h"
#include "platform/grid/CGXStylesMap.h"
#include "results/CGXBrowseGridArrowRowHeader.h"
#include "results/FieldValueText.h"
#include "results/RedrawLock.h"
#include "results/TypedText.h"

namespace {

// Characters, not bytes, of UTF-8 text.
LONG CharacterCount(const CString& text) {
    LONG count = 0;
    for (char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

void ShowDatabaseError(const CException& error) {
    AfxMessageBox(nullptr, error.GetErrorMessage(), "Quillmar", MB_OK | MB_ICONEXCLAMATION);
}

// Inside a handler of any exception: shows the failure in hand as the general handling of
// commands does, once the grid has put its own state right.
void ShowCurrentError() {
    CommandDispatcher::Run([] { throw; });
}

// A count with a comma between groups of three digits: "32,767".
CString GroupedDigits(std::size_t count) {
    CString digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

// What a statement without a result set did: "3 rows changed.", or that it ran when the driver
// does not say how many rows it changed.
CString RowsChangedText(SQLLEN rows) {
    if (rows < 0) {
        return "The statement ran.";
    }
    return std::to_string(rows) + (rows == 1 ? " row changed." : " rows changed.");
}

// What the grid says when reading on failed: the database's text, or, when Esc cancelled the
// reading, that the records read before stay.
CString FetchFailureText(const CDBException& error, long recordsRead) {
    if (error.m_strStateNativeOrigin.rfind("State:HY008,", 0) != 0) {
        return error.GetErrorMessage();
    }
    return "Reading the records was cancelled: the grid shows the " + std::to_string(recordsRead) +
           (recordsRead == 1 ? " record" : " records") + " read before.";
}

// Shows the wait cursor for its lifetime when asked to.
class WaitCursor {
  public:
    WaitCursor(CGXGridCore& grid, bool show) : m_grid(grid), m_shown(show) {
        if (m_shown) {
            m_grid.BeginWaitCursor();
        }
    }
    ~WaitCursor() {
        if (m_shown) {
            m_grid.EndWaitCursor();
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    CGXGridCore& m_grid;
    bool m_shown;
};

}  // namespace

CGXODBCGrid::CGXODBCGrid() = default;

CGXODBCGrid::~CGXODBCGrid() = default;

CGXDbParam* CGXODBCGrid::GetDbParam() const {
    return dynamic_cast<CGXDbParam*>(GetParam());
}

CGXDbParam& CGXODBCGrid::DbParam() const {
    CGXDbParam* param = GetDbParam();
    if (param == nullptr) {
        throw CNotSupportedException();
    }
    return *param;
}

CRecordset* CGXODBCGrid::GetBoundRecordset() {
    return m_pRecordset;
}

CRecordset* CGXODBCGrid::OpenRecordset() {
    CRecordset* recordset = GetBoundRecordset();
    return recordset != nullptr && recordset->IsOpen() ? recordset : nullptr;
}

const ColumnInfo* CGXODBCGrid::ColumnInfoOf(ROWCOL column) {
    CGXDbParam* param = GetDbParam();
    short field = FieldIndexOfColumn(column);
    if (param == nullptr || field < 0 || field >= param->m_nColumnInfoCount) {
        return nullptr;
    }
    return &param->m_pColumnInfo[static_cast<std::size_t>(field)];
}

// ---- Initialisation
// ------------------------------------------------------------------------------

void CGXODBCGrid::PrepareGrid() {
    BOOL initialisedBefore = FALSE;
    if (!HasParameters()) {
        SetParam(std::make_unique<CGXDbParam>());
    } else {
        initialisedBefore = GetParam()->m_bInitialized;
    }
    CGXBrowserGrid::PrepareGrid();
    SetUpBrowsing();
    CGXDbParam& param = DbParam();
    if (!param.m_pCachedStyle) {
        param.m_pCachedStyle = MakeStyleObject();
    }
    // A boolean cell whose text is "TRUE" shows a ticked box.
    StylesMap().RegisterUserAttribute(kAttrCheckboxChecked);
    StylesMap().RegisterUserAttribute(kAttrCheckboxUnchecked);
    StandardStyle().SetUserAttribute(kAttrCheckboxChecked, "TRUE");
    StandardStyle().SetUserAttribute(kAttrCheckboxUnchecked, "FALSE");
    if (auto* rowHeader = dynamic_cast<CGXBrowseGridArrowRowHeader*>(
            GetRegisteredControl(kControlBrowseRowHeader))) {
        rowHeader->m_nDrawOption = 0;
    }
    CRecordset* recordset = GetBoundRecordset();
    if (initialisedBefore) {
        // Parameters shared with a grid that set them up: only the recordset and the column
        // information are this grid's to prepare.
        if (recordset != nullptr && (!recordset->IsOpen() || recordset->m_nFields == 0) &&
            !OpenBoundRecordset()) {
            return;
        }
        BuildColumnDescriptors();
        return;
    }
    RegisterKindStyles();
    if (recordset != nullptr) {
        ReloadFromRecordset();
    }
}

void CGXODBCGrid::RegisterKindStyles() {
    CGXDbParam& param = DbParam();
    CGXStylesMap& styles = StylesMap();
    CGXStyle boolean;
    boolean.SetControl(kControlCheckBox3d)
        .SetHorizontalAlignment(kAlignCenter)
        .SetVerticalAlignment(kAlignMiddle);
    param.m_wBooleanStyle = styles.RegisterStyle(CGXDbParam::kBooleanStyleName, boolean);
    param.m_wNumericStyle = styles.RegisterStyle(CGXDbParam::kNumericStyleName, CGXStyle());
    param.m_wDateStyle = styles.RegisterStyle(CGXDbParam::kDateStyleName, CGXStyle());
    param.m_wTextStyle = styles.RegisterStyle(CGXDbParam::kTextStyleName, CGXStyle());
    param.m_wBinaryStyle = styles.RegisterStyle(CGXDbParam::kBinaryStyleName, CGXStyle());
    CGXStyle deleted;
    deleted.SetTextColor(RGB(0xC0, 0xC0, 0xC0))
        .SetInterior(CGXBrush{4, RGB(0, 0, 0), RGB(255, 255, 255)})
        .SetEnabled(FALSE);
    param.m_wDeletedRowStyle = styles.RegisterStyle(CGXDbParam::kDeletedRowStyleName, deleted);
}

BOOL CGXODBCGrid::OpenBoundRecordset() {
    CRecordset* recordset = GetBoundRecordset();
    try {
        WaitCursor wait(*this, true);
        recordset->Open(CRecordset::AFX_DB_USE_DEFAULT_TYPE, nullptr, CRecordset::none);
    } catch (const CDBException& error) {
        if (error.m_nRetCode == CDBException::kNoResultSet) {
            // A statement that changes rows worked: that is news, not a warning.
            AfxMessageBox(nullptr, RowsChangedText(error.m_nRowsChanged), "Quillmar",
                          MB_OK | MB_ICONINFORMATION);
        } else if (error.m_strStateNativeOrigin.rfind("State:HY008,", 0) == 0) {
            // Esc stopped the statement before its first row: the user asked for that.
            AfxMessageBox(nullptr, "Running the statement was cancelled.", "Quillmar",
                          MB_OK | MB_ICONINFORMATION);
        } else {
            ShowDatabaseError(error);
        }
        return FALSE;
    } catch (...) {
        // A failure that is no database error ends the open silently: the failed open closed
        // the recordset, and the grid stays empty with nothing changed.
        return FALSE;
    }
    return TRUE;
}

// ---- Columns
// -------------------------------------------------------------------------------------

void CGXODBCGrid::BuildColumnDescriptors() {
    CRecordset* recordset = GetBoundRecordset();
    if (recordset == nullptr) {
        return;
    }
    CGXDbParam& param = DbParam();
    auto count = static_cast<short>(recordset->IsOpen() ? recordset->m_nFields : 0);
    count = std::max<short>(count, 0);
    param.m_pColumnInfo = std::make_unique<ColumnInfo[]>(static_cast<std::size_t>(count));
    param.m_nColumnInfoCount = count;
    const std::vector<BoundField>& bound = recordset->GetBoundFields();
    for (short i = 0; i < count; ++i) {
        ColumnInfo& info = param.m_pColumnInfo[static_cast<std::size_t>(i)];
        CODBCFieldInfo fieldInfo;
        recordset->GetODBCFieldInfo(i, fieldInfo);
        info.fieldNumber = i + 1;
        info.columnName = fieldInfo.m_strName;
        // A binary column shows as binary; any other as the kind the recordset bound it with
        // (dates and times among them, whichever codes the driver describes them with).
        const FieldKind described = FieldKindOfSqlType(fieldInfo.m_nSQLType);
        if (TraitsOf(described).look == FieldLook::Binary) {
            info.fieldKind = described;
        } else if (static_cast<std::size_t>(i) < bound.size()) {
            info.fieldKind = bound[static_cast<std::size_t>(i)].kind;
        }
    }
    for (const BoundField& field : bound) {
        if (field.number >= 1 && field.number <= count) {
            param.m_pColumnInfo[static_cast<std::size_t>(field.number - 1)].valueAddress =
                field.value;
        }
    }
}

void CGXODBCGrid::DescribeColumn(ROWCOL column, const ColumnInfo& info, CString& name, LONG& width,
                                 WORD& baseStyle, BOOL* skip) {
    CGXDbParam& param = DbParam();
    switch (TraitsOf(info.fieldKind).look) {
        case FieldLook::YesNo:
            baseStyle = param.m_wBooleanStyle;
            break;
        case FieldLook::Number:
            baseStyle = param.m_wNumericStyle;
            break;
        case FieldLook::Date:
            baseStyle = param.m_wDateStyle;
            break;
        case FieldLook::Binary:
            baseStyle = param.m_wBinaryStyle;
            break;
        case FieldLook::Text:
            baseStyle = param.m_wTextStyle;
            break;
        case FieldLook::None:
            throw CNotSupportedException();
    }
    CRecordset* recordset = OpenRecordset();
    if (recordset == nullptr) {
        throw CNotSupportedException();
    }
    CODBCFieldInfo described;
    recordset->GetODBCFieldInfo(FieldIndexOfColumn(column), described);
    SQLULEN size = described.m_nPrecision;
    if (described.m_nSQLType == SQL_NUMERIC || described.m_nSQLType == SQL_DECIMAL) {
        size += 2;
    }
    width = GetKindDisplayWidth(info, size);
    name = described.m_strName;
    if (skip != nullptr) {
        *skip = FALSE;
    }
}

LONG CGXODBCGrid::GetKindDisplayWidth(const ColumnInfo& info, SQLULEN columnSize) {
    switch (const std::int32_t width = TraitsOf(info.fieldKind).displayWidth) {
        case kWidthOfColumnSize:
            return static_cast<LONG>(std::min<SQLULEN>(columnSize, 0x7FFFFFFF));
        case kWidthOfLongBinary:
            return GetDbParam() != nullptr && GetDbParam()->m_bLongBinaryAsText ? 0x7FFFFFFF : 0;
        default:
            return width;
    }
}

// ---- Loading
// -------------------------------------------------------------------------------------

void CGXODBCGrid::ReloadFromRecordset() {
    CGXDbParam& param = DbParam();
    EndCurrentCellEdit();
    // A new result starts with nothing selected: rows chosen in the last one must not stand for
    // rows of this one (Delete would remove them).
    ClearSelection(kRedrawNone);
    PlaceCurrentCell(0, 0, kRedrawInvalidate | kScrollIntoView);
    param.SetRecordCount(RecordCount::Unknown, -1);
    param.m_columnToField.Clear();
    param.m_rowToRecord.Clear();
    ScrollTo(FixedHeaderRows() + FrozenRows() + 1, FixedHeaderColumns() + FrozenColumns() + 1);

    CRecordset* recordset = GetBoundRecordset();
    if (recordset != nullptr) {
        if ((!recordset->IsOpen() || recordset->m_nFields == 0) && !OpenBoundRecordset()) {
            return;
        }
        if (recordset->IsOpen() && !recordset->IsEOF()) {
            recordset->Move(1, SQL_FETCH_FIRST);
        }
    }
    StandardStyle().SetReadOnly(RecordsEditable() ? FALSE : TRUE);

    BOOL wasSuspended = SuspendUndoRecording(TRUE);
    EmptyUndoList();
    EmptyRedoList();
    BOOL wasRedrawSuppressed = param.m_bRedrawSuppressed;
    param.m_bRedrawSuppressed = TRUE;
    try {
        ReachRowsUpTo(1, 1);
        std::unique_ptr<CGXStyle> scratch = MakeStyleObject();
        auto fields = static_cast<short>(OpenRecordset() != nullptr ? recordset->m_nFields : 0);
        CellStore().Clear();
        CellStore().SetRowCount(1);
        CellStore().SetColumnCount(FixedHeaderColumns() + static_cast<ROWCOL>(fields));
        param.m_nSourceFieldCount = fields;
        BuildColumnDescriptors();
        // Characters to pixels as the kit measures them: the width of one character of the
        // standard font.
        const int charWidth = std::max(StandardCharWidth(), 1);
        const int perMille = std::max(1000 / charWidth, 1);
        for (short i = 0; i < fields && i < param.m_nColumnInfoCount; ++i) {
            const ROWCOL column = FixedHeaderColumns() + static_cast<ROWCOL>(i) + 1;
            CString name;
            LONG width = 0;
            WORD baseStyle = 0;
            BOOL skip = FALSE;
            DescribeColumn(column, param.m_pColumnInfo[static_cast<std::size_t>(i)], name, width,
                           baseStyle, &skip);
            if (skip) {
                continue;
            }
            SetCellValue(0, column, name, kRedrawNone);
            LONG characters =
                std::min(std::max(width, CharacterCount(name)), param.m_nMaxColumnChars);
            auto pixels = static_cast<int>(static_cast<std::int64_t>(characters) * 1000 / perMille);
            AssignColumnWidths(column, column, pixels, nullptr, kRedrawInvalidate, kCommandDo);
            // The limit is a 16-bit number: a wider column (a long binary, a VARCHAR(65537))
            // takes the widest limit, not what its low 16 bits happen to give. A date's text is
            // as long as the locale writes it (28 characters for en_US's "%c"), so a date keeps
            // no limit: one would cut the AM or PM off the text the cell shows. Nor does a Yes/No
            // field, 4 characters wide, whose "FALSE" and "false" have 5 (its texts are checked
            // when written).
            const FieldKind kind = param.m_pColumnInfo[static_cast<std::size_t>(i)].fieldKind;
            const LONG limit =
                TraitsOf(kind).typingLimited ? std::clamp<LONG>(width, 0, 0xFFFF) : 0;
            scratch->SetMaxLength(static_cast<WORD>(limit)).SetBaseStyle(baseStyle);
            ApplyStyleToRange(CGXRange::Columns(column, column), scratch.get(), kStyleOverride,
                              kCellStyle, nullptr, kRedrawInvalidate, kCommandDo);
        }
        ReachRowsUpTo(FixedHeaderRows() + 2, 0);
        if (FixedHeaderRows() < CurrentRowCount() && FixedHeaderColumns() < CurrentColumnCount()) {
            PlaceCurrentCell(FixedHeaderRows() + 1, FixedHeaderColumns() + 1,
                             kRedrawInvalidate | kScrollIntoView);
        }
    } catch (...) {
        param.m_bRedrawSuppressed = wasRedrawSuppressed;
        SuspendUndoRecording(wasSuspended);
        throw;
    }
    param.m_bRedrawSuppressed = wasRedrawSuppressed;
    SuspendUndoRecording(wasSuspended);
    param.m_nEditMode = 0;
    StepCurrentCell(kMoveFirstRow, 1, TRUE);
    RepaintGrid(kRedrawNow, TRUE);
}

// ---- Reaching records
// ----------------------------------------------------------------------------

LONG CGXODBCGrid::KnownRecordCount() {
    CGXDbParam* param = GetDbParam();
    if (param == nullptr || OpenRecordset() == nullptr) {
        return 0;
    }
    return param->IsRecordCountFinal() ? param->LastSeenRecord() + 1 : kUnknownCount;
}

void CGXODBCGrid::ReachRowsUpTo(ROWCOL row, ROWCOL column) {
    if (LongCall::InProgress()) {
        // Reached from the window while a long call is waited for (a resize moves the scroll
        // bars): the recordset may be reading beside the window and is left alone.
        return;
    }
    CGXDbParam* param = GetDbParam();
    CRecordset* recordset = OpenRecordset();
    if (param == nullptr || param->IsRecordCountFinal() || recordset == nullptr) {
        CGXBrowserGrid::ReachRowsUpTo(row, column);
        return;
    }
    // A row at or past the unknown count's value (kUpToTheEnd among them) asks for every record.
    constexpr std::int64_t kEveryRecord = kUnknownCount;
    std::int64_t target = row >= kEveryRecord ? kEveryRecord : RecordIndexOfRow(row);
    if (KnownRecordCount() != kUnknownCount || target <= param->LastSeenRecord()) {
        return;
    }
    const std::int64_t block = param->m_nFetchBlockSize;
    if (target != kEveryRecord && block > 1 && target >= 0) {
        // Whole blocks that go past the target, so that its own record is among those known.
        target = std::min(block * (target / block + 1), kEveryRecord);
    }
    if (recordset->IsBOF() && recordset->IsEOF()) {
        param->SetRecordCount(RecordCount::Final, -1);
        return;
    }
    std::int64_t seen = param->LastSeenRecord();
    const ROWCOL firstNewRow = FixedHeaderRows() + static_cast<ROWCOL>(seen + 1);
    if (recordset->IsWholeSetSeen()) {
        param->SetRecordCount(RecordCount::Final, recordset->GetRecordCount() - 1);
        RowsAddedFrom(firstNewRow);
        return;
    }
    WaitCursor wait(*this, std::llabs(seen - target) > param->m_nWaitCursorThreshold);
    try {
        const std::int64_t current = recordset->GetCurrentRecordIndex();
        if (seen != current) {
            recordset->Move(static_cast<long>(seen - current), SQL_FETCH_RELATIVE);
        }
        // One move: the recordset fetches the rows on the way as its cursor needs (a static
        // cursor jumps), without a move of the grid's for each.
        if (seen < target && !recordset->IsEOF()) {
            recordset->Move(static_cast<long>(target - seen), SQL_FETCH_RELATIVE);
        }
        seen =
            recordset->IsEOF() ? recordset->GetRecordCount() : recordset->GetCurrentRecordIndex();
        param->SetRecordCount(recordset->IsEOF() ? RecordCount::Final : RecordCount::Partial,
                              static_cast<LONG>(seen - 1));
    } catch (const CDBException& error) {
        // The records read so far stay; the result ends where the fetch failed (or was
        // cancelled), and the user is told why (once, as the count is final now).
        param->SetRecordCount(RecordCount::Final,
                              static_cast<LONG>(recordset->GetRecordCount() - 1));
        SetWarningText(FetchFailureText(error, recordset->GetRecordCount()));
    }
    RowsAddedFrom(firstNewRow);
}

BOOL CGXODBCGrid::RecordExistsAtRow(ROWCOL row) {
    CGXDbParam* param = GetDbParam();
    CRecordset* recordset = OpenRecordset();
    if (param == nullptr || recordset == nullptr || LongCall::InProgress()) {
        return FALSE;
    }
    const std::int64_t known = KnownRecordCount();
    if (static_cast<std::int64_t>(row) - FixedHeaderRows() > known) {
        return FALSE;
    }
    try {
        if (recordset->IsEOF()) {
            if (recordset->IsBOF()) {
                param->SetRecordCount(RecordCount::Final, -1);
                return FALSE;
            }
            recordset->Move(-1, SQL_FETCH_PRIOR);
        }
        if (recordset->IsBOF()) {
            recordset->Move(1, SQL_FETCH_NEXT);
        }
    } catch (const CDBException&) {
        return FALSE;
    }
    const std::int64_t target = RecordIndexOfRow(row);
    std::int64_t current = recordset->GetCurrentRecordIndex();
    if (recordset->IsWholeSetSeen() && !param->IsRecordCountFinal()) {
        param->SetRecordCount(RecordCount::Final, recordset->GetRecordCount() - 1);
    }
    try {
        if (current > param->LastSeenRecord()) {
            recordset->Move(1, SQL_FETCH_FIRST);
            current = 0;
        }
        if (target == 0 && current == 0) {
            recordset->Move(1, SQL_FETCH_FIRST);
            return TRUE;
        }
    } catch (const CDBException&) {
        return FALSE;
    }
    if (target == current) {
        return TRUE;
    }
    if ((target > current && !recordset->IsEOF()) || (target < current && !recordset->IsBOF())) {
        try {
            WaitCursor wait(*this, std::llabs(target - current) > param->m_nWaitCursorThreshold);
            recordset->Move(static_cast<long>(target - current), SQL_FETCH_RELATIVE);
        } catch (const CDBException&) {
        }
    }
    if (recordset->IsEOF()) {
        // The end was met beyond the records reached so far (the rows went after a requery
        // began counting again): the count is the records the recordset has seen.
        param->SetRecordCount(RecordCount::Final, recordset->IsWholeSetSeen()
                                                      ? recordset->GetRecordCount() - 1
                                                      : param->LastSeenRecord());
        return FALSE;
    }
    return TRUE;
}

BOOL CGXODBCGrid::LoadCellFromRecord(ROWCOL row, ROWCOL column, CGXStyle& style,
                                     const CString* pendingText) {
    CGXDbParam* param = GetDbParam();
    if (param == nullptr) {
        return FALSE;
    }
    BOOL handled = FALSE;
    CRecordset* recordset = GetBoundRecordset();
    if (recordset != nullptr && pendingText == nullptr && row != kNoRowCol &&
        row > FixedHeaderRows()) {
        short field = FieldIndexOfColumn(column);
        if (!IsProbingCells() && field >= 0 && field < recordset->m_nFields &&
            RecordExistsAtRow(row)) {
            if (recordset->IsDeleted()) {
                style.SetBaseStyle(param->m_wDeletedRowStyle);
                if (const CGXStyle* deleted = BaseStyle(param->m_wDeletedRowStyle)) {
                    style.ChangeStyle(*deleted, kStyleOverride);
                }
            }
            CString text;
            GetFieldText(column, text);
            style.SetValue(text);
        } else if (param->IsRecordCountFinal() && row > DisplayedRowCount()) {
            style.SetEnabled(FALSE);
        }
        handled = TRUE;
    }
    if (const ColumnInfo* info = ColumnInfoOf(column);
        info != nullptr && TraitsOf(info->fieldKind).number) {
        style.SetValueType(kValueNumber);
    }
    return handled;
}

CString CGXODBCGrid::CellTipText(ROWCOL row, ROWCOL column) {
    CString tip = CGXBrowserGrid::CellTipText(row, column);
    CRecordset* recordset = OpenRecordset();
    const ColumnInfo* info = ColumnInfoOf(column);
    if (tip.empty() || recordset == nullptr || info == nullptr || row <= FixedHeaderRows() ||
        !RecordExistsAtRow(row)) {
        return tip;
    }
    const BoundField* field = recordset->GetBoundField(info->valueAddress);
    if (field != nullptr && field->wasCut) {
        tip += "\n(cut at " + GroupedDigits(field->maxLength) + " characters)";
    }
    return tip;
}

void CGXODBCGrid::GetFieldText(ROWCOL column, CString& text) {
    text.clear();
    CRecordset* recordset = OpenRecordset();
    const ColumnInfo* info = ColumnInfoOf(column);
    if (recordset == nullptr || info == nullptr || info->valueAddress == nullptr) {
        return;
    }
    FormatFieldValue(text, recordset, info->valueAddress, info->fieldKind,
                     DbParam().m_bLongBinaryAsText);
}

// ---- Other hooks
// ---------------------------------------------------------------------------------

BOOL CGXODBCGrid::RecordsEditable() {
    CRecordset* recordset = OpenRecordset();
    return recordset != nullptr && recordset->CanUpdate() ? TRUE : FALSE;
}

BOOL CGXODBCGrid::NewRecordsAllowed() {
    CRecordset* recordset = OpenRecordset();
    return CGXBrowserGrid::NewRecordsAllowed() && recordset != nullptr && recordset->CanAppend()
               ? TRUE
               : FALSE;
}

void CGXODBCGrid::RefetchRecords() {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr) {
        return;
    }
    SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE);
    param->SetRecordCount(RecordCount::Unknown, -1);
    if ((recordset->GetOptions() & CRecordset::executeDirect) == 0) {
        WaitCursor wait(*this, true);
        recordset->Requery();
    }
    BuildColumnDescriptors();
    // The current cell's cached style holds a value of the records before.
    DropDrawingCache();
    SyncCurrentCellEdit(FALSE, kRedrawInvalidate, TRUE);
}

void CGXODBCGrid::OnBeforeRecordUpdate(ROWCOL) {}

// ---- Writing records ----------------------------------------------------------------------------

const CString CGXODBCGrid::kReadOnlyText = "Update failed because recordset is readonly.";
const CString CGXODBCGrid::kUnboundFieldText =
    "You have tried to modify the value of an unbound field!";

void CGXODBCGrid::WriteFieldText(ROWCOL, ROWCOL column, const CString& text) {
    CRecordset* recordset = GetBoundRecordset();
    short field = FieldIndexOfColumn(column);
    if (recordset == nullptr || field < 0 || field >= recordset->m_nFields) {
        SetWarningText(kUnboundFieldText);
        throw CNotSupportedException();
    }
    StoreFieldText(field, text);
}

void CGXODBCGrid::StoreFieldText(short field, const CString& text) {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr) {
        return;
    }
    const ColumnInfo* info = field >= 0 && field < param->m_nColumnInfoCount
                                 ? &param->m_pColumnInfo[static_cast<std::size_t>(field)]
                                 : nullptr;
    if (info == nullptr || info->valueAddress == nullptr) {
        SetWarningText(kUnboundFieldText);
        throw CNotSupportedException();
    }
    CString error;
    // A number or date field would take the leading digits of any text (0 for none): a text that
    // is no whole value of the field's kind is refused instead.
    if (TypedTextFits(info->fieldKind, text, error) &&
        ParseFieldValue(&text, recordset, info->valueAddress, info->fieldKind, &error,
                        param->m_bLongBinaryAsText) != 0) {
        return;
    }
    if (!error.empty()) {
        SetWarningText(error);
        throw CNotSupportedException();
    }
}

void CGXODBCGrid::LeaveFailedEdit(CRecordset& recordset) {
    try {
        if (!recordset.IsEOF()) {
            recordset.SetFieldDirty(nullptr, FALSE);
            recordset.Move(1, SQL_FETCH_NEXT);
        } else if (!recordset.IsBOF()) {
            recordset.SetFieldDirty(nullptr, FALSE);
            recordset.Move(-1, SQL_FETCH_PRIOR);
        }
    } catch (const CDBException&) {
        // The next hook that needs a record moves the recordset again.
    }
}

BOOL CGXODBCGrid::WriteRecordFields(ROWCOL row, CString* errorText) {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr || !RecordsEditable()) {
        if (errorText == nullptr) {
            throw CNotSupportedException();
        }
        *errorText = kReadOnlyText;
        return FALSE;
    }
    try {
        if (param->m_nEditMode == 2) {
            recordset->AddNew();
        } else {
            if (!RecordExistsAtRow(row)) {
                throw CNotSupportedException();
            }
            recordset->Edit();
        }
        CGXBrowserGrid::WriteRecordFields(row, nullptr);
        OnBeforeRecordUpdate(row);
        recordset->Update();
        return TRUE;
    } catch (const CDBException& error) {
        // Nothing was written (the recordset changes one record or none): the record stays
        // pending with its changes.
        CancelMouseMode();
        LeaveFailedEdit(*recordset);
        if (errorText == nullptr) {
            throw;
        }
        *errorText = error.GetErrorMessage();
        return FALSE;
    } catch (...) {
        LeaveFailedEdit(*recordset);
        if (errorText == nullptr) {
            throw;
        }
        errorText->clear();
        return FALSE;
    }
}

void CGXODBCGrid::RequeryRecords(CRecordset& recordset) {
    CGXDbParam& param = DbParam();
    param.SetRecordCount(RecordCount::Unknown, -1);
    if ((recordset.GetOptions() & CRecordset::executeDirect) == 0) {
        WaitCursor wait(*this, true);
        recordset.Requery();
    }
    DropDrawingCache();
}

BOOL CGXODBCGrid::AfterNewRecordSaved() {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr) {
        return FALSE;
    }
    DropDrawingCache();
    const LONG lastSeen = param->LastSeenRecord();
    param->SetRecordCount(RecordCount::Unknown, -1);
    recordset->Requery();
    // One record more than before: the new one is among the rows reached again.
    ReachRowsUpTo(FixedHeaderRows() + static_cast<ROWCOL>(lastSeen + 2), 0);
    ResetCurrentCellMove();
    RepaintGrid(kRedrawNow, TRUE);
    return TRUE;
}

// ---- Deleting records ---------------------------------------------------------------------------

void CGXODBCGrid::DeleteRecordRanges(const std::vector<ROWCOL>& firstRows,
                                     const std::vector<ROWCOL>& lastRows, BOOL& result) {
    result = FALSE;
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr || !recordset->CanUpdate() || firstRows.empty() ||
        firstRows.size() != lastRows.size()) {
        return;
    }
    ROWCOL currentRow = kNoRowCol;
    ROWCOL currentColumn = kNoRowCol;
    const BOOL hadCurrent = GetCurrentCell(currentRow, currentColumn);
    SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE);
    if (param->m_nEditMode != 0) {
        for (std::size_t i = 0; i < firstRows.size(); ++i) {
            if (param->m_nCurrentRecordRow >= firstRows[i] &&
                param->m_nCurrentRecordRow <= lastRows[i]) {
                DiscardRecordChanges();
                break;
            }
        }
        if (param->m_nEditMode != 0 && !SaveRecordShowingError()) {
            return;
        }
    }
    std::vector<LONG> records;
    for (std::size_t i = 0; i < firstRows.size(); ++i) {
        for (ROWCOL row = firstRows[i]; row <= lastRows[i]; ++row) {
            records.push_back(RecordIndexOfRow(row));
        }
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());

    {
        RedrawLock lock(*param);
        EmptyUndoList();
        EmptyRedoList();
        const std::vector<PositionMap::Position> mapBefore = param->m_rowToRecord.Entries();
        // After a failed delete, whose transaction has rolled back every delete, the records are
        // read again: the recordset still marks those it deleted.
        auto showRecordsAgain = [&] {
            try {
                param->m_rowToRecord.Assign(mapBefore);
                RequeryRecords(*recordset);
            } catch (const CDBException&) {
                // The recordset is closed now: the grid shows no records.
            }
        };
        try {
            CTransaction transaction(recordset->m_pDatabase);
            long current = recordset->GetCurrentRecordIndex();
            for (auto record = records.rbegin(); record != records.rend(); ++record) {
                if (*record != current) {
                    recordset->Move(*record - current, SQL_FETCH_RELATIVE);
                }
                recordset->Delete();
                recordset->Move(-1, SQL_FETCH_PRIOR);
                current = *record - 1;
            }
            // The row map follows only once every delete is done: the records after each
            // deleted one move up by one.
            std::vector<PositionMap::Position> map = param->m_rowToRecord.Entries();
            for (auto record = records.rbegin(); record != records.rend(); ++record) {
                const auto deletedPosition =
                    static_cast<PositionMap::Position>(FixedHeaderRows()) + *record + 1;
                for (PositionMap::Position& entry : map) {
                    if (entry > deletedPosition) {
                        --entry;
                    }
                }
            }
            for (std::size_t i = firstRows.size(); i-- > 0;) {
                const auto first = static_cast<std::size_t>(firstRows[i]);
                if (first < map.size()) {
                    const std::size_t last =
                        std::min(static_cast<std::size_t>(lastRows[i]), map.size() - 1);
                    map.erase(map.begin() + static_cast<std::ptrdiff_t>(first),
                              map.begin() + static_cast<std::ptrdiff_t>(last) + 1);
                }
            }
            param->m_rowToRecord.Assign(std::move(map));
            transaction.Commit();
            result = TRUE;
            ClearSelection();
            if (hadCurrent && currentRow >= firstRows.front()) {
                ForgetCurrentCell();
                currentRow = std::min(firstRows.front(), CurrentRowCount());
            }
            // The core's removal alone: the row map is in step already (above), and the browse
            // layer's RemoveDataRows would take the rows out of it a second time.
            for (std::size_t i = firstRows.size(); i-- > 0;) {
                CGXGridCore::RemoveDataRows(  // NOLINT(bugprone-parent-virtual-call)
                    firstRows[i], lastRows[i], FALSE);
            }
            RequeryRecords(*recordset);
        } catch (const CDBException& error) {
            if (!result) {
                showRecordsAgain();
            }
            ShowDatabaseError(error);
        } catch (...) {
            if (!result) {
                showRecordsAgain();
            }
            ShowCurrentError();
        }
        if (hadCurrent && currentRow != kNoRowCol) {
            ReachRowsUpTo(currentRow, 0);
            currentRow = std::min(currentRow, CurrentRowCount());
            PlaceCurrentCell(currentRow, currentColumn, kRedrawInvalidate | kScrollIntoView);
        }
    }
    RepaintGrid(kRedrawInvalidate, TRUE);
    if (hadCurrent) {
        SyncCurrentCellEdit(FALSE, kRedrawInvalidate, TRUE);
    }
}

// ---- Sorting ------------------------------------------------------------------------------------

CString CGXODBCGrid::SortText(const std::vector<CGXSortKey>& keys) {
    // By the column's position in the result: a name can be a label that the statement gives a
    // computed column ("upper(name)"), which quoted would be a constant to some databases.
    CString text;
    for (const CGXSortKey& key : keys) {
        const short field = FieldIndexOfColumn(key.key);
        if (ColumnInfoOf(key.key) == nullptr || field < 0) {
            continue;
        }
        if (!text.empty()) {
            text.append(", ");
        }
        text.append(std::to_string(field + 1));
        if (key.order == 1) {
            text.append(" DESC");
        }
    }
    return text;
}

BOOL CGXODBCGrid::SortRowRange(const CGXRange&, const std::vector<CGXSortKey>& keys, UINT flags) {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr || keys.empty()) {
        return FALSE;
    }
    StepCurrentCell(kMoveFirstRow, 1, TRUE);
    SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE);
    EmptyUndoList();
    EmptyRedoList();
    // A pending record that cannot be written keeps the grid unsorted: after the requery its row
    // would show another record.
    if (param->m_nEditMode != 0 && !SaveRecordShowingError()) {
        return FALSE;
    }
    const CString sortBefore = recordset->m_strSort;
    recordset->m_strSort = SortText(keys);
    ClearSelection();
    try {
        RefetchRecords();
    } catch (const CDBException& error) {
        // The requery closed the result: it opens again as it was, and the user learns why.
        recordset->m_strSort = sortBefore;
        AfxMessageBox(nullptr, "The rows cannot be sorted so.\n" + error.GetErrorMessage(),
                      "Quillmar", MB_OK | MB_ICONEXCLAMATION);
        try {
            ReloadFromRecordset();
        } catch (const CDBException& reopen) {
            ShowDatabaseError(reopen);
        }
        RepaintGrid(flags, TRUE);
        return FALSE;
    }
    RepaintGrid(flags, TRUE);
    param->m_nSortedRow = -1;
    param->m_nSortColumn = keys.front().key;
    param->m_bSortAscending = keys.front().order != 1 ? TRUE : FALSE;
    return StepCurrentCell(kMoveFirstRow, 1, TRUE);
}

// ---- Replacing and undo groups ------------------------------------------------------------------

void CGXODBCGrid::ReplaceAll(const CGXFindReplace& request, ROWCOL row, ROWCOL column) {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr || !RecordsEditable()) {
        return;
    }
    EmptyUndoList();
    EmptyRedoList();
    const BOOL allowedNew = std::exchange(param->m_bAllowNewRecords, FALSE);
    param->m_bSaveEachChange = TRUE;
    SyncCurrentCellEdit(TRUE, kRedrawInvalidate, TRUE);
    ROWCOL currentRow = kNoRowCol;
    ROWCOL currentColumn = kNoRowCol;
    const BOOL hadCurrent = GetCurrentCell(currentRow, currentColumn);
    BeginUndoGroup(GridKit::Text(kTextUndoReplaceAll));
    {
        RedrawLock lock(*param);
        auto takeBack = [&] {
            RollbackUndoGroup();
            DiscardRecordChanges();
            try {
                RefetchRecords();
            } catch (const CDBException&) {
                // The recordset is closed now: the grid shows no records.
            }
        };
        try {
            CGXBrowserGrid::ReplaceAll(request, row, column);
            if (param->m_nEditMode != 0) {
                SaveRecordChanges(nullptr);
            }
            EndUndoGroup();
            RefetchRecords();
        } catch (const CDBException& error) {
            takeBack();
            AfxMessageBox(nullptr, error.GetErrorMessage(), "Quillmar", MB_OK);
        } catch (...) {
            takeBack();
            ShowCurrentError();
        }
        param->m_bSaveEachChange = FALSE;
        param->m_bAllowNewRecords = allowedNew;
    }
    RepaintGrid(kRedrawInvalidate, TRUE);
    if (hadCurrent) {
        PlaceCurrentCell(currentRow, currentColumn, kRedrawInvalidate | kScrollIntoView);
    }
}

void CGXODBCGrid::BeginUndoGroup(const CString&) {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr) {
        return;
    }
    // The group counts once its transaction has begun: a BeginTrans that throws leaves the depth
    // at 0, so that the next group begins one again.
    if (param->m_nTransactionDepth == 0) {
        param->m_pUndoGroupTransaction = std::make_unique<CTransaction>(recordset->m_pDatabase);
    }
    ++param->m_nTransactionDepth;
}

void CGXODBCGrid::EndUndoGroup() {
    CRecordset* recordset = OpenRecordset();
    CGXDbParam* param = GetDbParam();
    if (recordset == nullptr || param == nullptr || param->m_nTransactionDepth == 0) {
        return;
    }
    if (--param->m_nTransactionDepth == 0) {
        if (const std::unique_ptr<CTransaction> group = std::move(param->m_pUndoGroupTransaction)) {
            group->Commit();
        }
    }
}

void CGXODBCGrid::RollbackUndoGroup() {
    std::unique_ptr<CTransaction> group;
    if (CGXDbParam* param = GetDbParam()) {
        param->m_nTransactionDepth = 0;
        group = std::move(param->m_pUndoGroupTransaction);
    }
    CRecordset* recordset = OpenRecordset();
    if (recordset != nullptr && recordset->CanTransact()) {
        if (group != nullptr) {
            group->Rollback();
        }
        RefetchRecords();
    }
}
