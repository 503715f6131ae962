#include "results/CGXODBCGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "db/CDBException.h"
#include "db/CODBCFieldInfo.h"
#include "db/OdbcCheck.h"
#include "platform/CNotSupportedException.h"
#include "platform/PromptService.h"
#include "platform/grid/CGXStylesMap.h"
#include "results/CGXBrowseGridArrowRowHeader.h"
#include "results/FieldValueText.h"

namespace {

constexpr std::int64_t kAllRecords = 0x7FFFFFFF;
constexpr std::size_t kNameBufferSize = 255;

bool IsNumberKind(FieldKind kind) {
    switch (kind) {
        case kFieldBool:
        case kFieldByte:
        case kFieldInt:
        case kFieldLong:
        case kFieldSingle:
        case kFieldDouble:
            return true;
        default:
            return false;
    }
}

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
        ShowDatabaseError(error);
        return FALSE;
    } catch (...) {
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
        switch (fieldInfo.m_nSQLType) {
            case SQL_LONGVARBINARY:
                info.fieldKind = kFieldLongBinary;
                break;
            case SQL_VARBINARY:
            case SQL_BINARY:
                info.fieldKind = kFieldBinary;
                break;
            default:
                // The kind the recordset bound the field with: also for dates and times that
                // drivers describe with the ODBC 3 codes (SQL_TYPE_TIMESTAMP and its kin).
                if (static_cast<std::size_t>(i) < bound.size()) {
                    info.fieldKind = bound[static_cast<std::size_t>(i)].kind;
                }
                break;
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
    switch (info.fieldKind) {
        case kFieldBool:
            baseStyle = param.m_wBooleanStyle;
            break;
        case kFieldByte:
        case kFieldInt:
        case kFieldLong:
        case kFieldSingle:
        case kFieldDouble:
            baseStyle = param.m_wNumericStyle;
            break;
        case kFieldDate:
        case kFieldTimestamp:
        case kFieldOleDate:
            baseStyle = param.m_wDateStyle;
            break;
        case kFieldBinary:
        case kFieldLongBinary:
            baseStyle = param.m_wBinaryStyle;
            break;
        case kFieldText:
            baseStyle = param.m_wTextStyle;
            break;
        default:
            throw CNotSupportedException();
    }
    CRecordset* recordset = OpenRecordset();
    if (recordset == nullptr) {
        throw CNotSupportedException();
    }
    SQLCHAR described[kNameBufferSize] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT scale = 0;
    SQLSMALLINT nullable = 0;
    const SQLRETURN rc = SQLDescribeCol(
        recordset->GetHstmt(), static_cast<SQLUSMALLINT>(FieldIndexOfColumn(column) + 1), described,
        sizeof described, &nameLength, &sqlType, &size, &scale, &nullable);
    if (OdbcFailed(rc)) {
        recordset->ThrowDBException(rc);
    }
    if (sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL) {
        size += 2;
    }
    width = GetKindDisplayWidth(info, size);
    name = reinterpret_cast<const char*>(described);
    if (skip != nullptr) {
        *skip = FALSE;
    }
}

LONG CGXODBCGrid::GetKindDisplayWidth(const ColumnInfo& info, SQLULEN columnSize) {
    switch (info.fieldKind) {
        case kFieldBool:
            return 4;
        case kFieldByte:
            return 3;
        case kFieldInt:
            return 6;
        case kFieldLong:
            return 11;
        case kFieldSingle:
        case kFieldDouble:
            return 29;
        case kFieldDate:
        case kFieldTimestamp:
        case kFieldOleDate:
            return 24;
        case kFieldText:
            return static_cast<LONG>(std::min<SQLULEN>(columnSize, 0x7FFFFFFF));
        case kFieldLongBinary:
            return GetDbParam() != nullptr && GetDbParam()->m_bLongBinaryAsText ? 0x7FFFFFFF : 0;
        default:
            return 0;
    }
}

// ---- Loading
// -------------------------------------------------------------------------------------

void CGXODBCGrid::ReloadFromRecordset() {
    CGXDbParam& param = DbParam();
    EndCurrentCellEdit();
    PlaceCurrentCell(0, 0, kRedrawInvalidate | kScrollIntoView);
    param.m_bRecordCountFinal = FALSE;
    param.m_nLastSeenRecord = -1;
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
            scratch->SetMaxLength(static_cast<WORD>(width)).SetBaseStyle(baseStyle);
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
    return param->m_bRecordCountFinal ? param->m_nLastSeenRecord + 1 : kUnknownCount;
}

void CGXODBCGrid::ReachRowsUpTo(ROWCOL row, ROWCOL column) {
    CGXDbParam* param = GetDbParam();
    CRecordset* recordset = OpenRecordset();
    if (param == nullptr || param->m_bRecordCountFinal || recordset == nullptr) {
        CGXBrowserGrid::ReachRowsUpTo(row, column);
        return;
    }
    std::int64_t target = row >= kAllRecords ? kAllRecords : RecordIndexOfRow(row);
    if (KnownRecordCount() != kUnknownCount || target <= param->m_nLastSeenRecord) {
        return;
    }
    param->m_nRecordCount = 0;
    const std::int64_t block = param->m_nFetchBlockSize;
    if (target != kAllRecords && block > 1 && target >= 0) {
        // Whole blocks that go past the target, so that its own record is among those known.
        target = std::min(block * (target / block + 1), kAllRecords);
    }
    if (recordset->IsBOF() && recordset->IsEOF()) {
        param->m_nLastSeenRecord = -1;
        param->m_bRecordCountFinal = TRUE;
        return;
    }
    std::int64_t seen = param->m_nLastSeenRecord;
    const ROWCOL firstNewRow = FixedHeaderRows() + static_cast<ROWCOL>(seen + 1);
    if (recordset->IsWholeSetSeen()) {
        param->m_bRecordCountFinal = TRUE;
        param->m_nRecordCount = recordset->GetRecordCount();
        param->m_nLastSeenRecord = recordset->GetRecordCount() - 1;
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
        param->m_nLastSeenRecord = static_cast<LONG>(seen - 1);
        param->m_bRecordCountFinal = recordset->IsEOF();
    } catch (const CDBException& error) {
        // The records read so far stay; the result ends where the fetch failed, and the user is
        // told why (once, as the count is final now).
        param->m_nLastSeenRecord = static_cast<LONG>(recordset->GetRecordCount() - 1);
        param->m_bRecordCountFinal = TRUE;
        SetWarningText(error.GetErrorMessage());
    }
    RowsAddedFrom(firstNewRow);
}

BOOL CGXODBCGrid::RecordExistsAtRow(ROWCOL row) {
    CGXDbParam* param = GetDbParam();
    CRecordset* recordset = OpenRecordset();
    if (param == nullptr || recordset == nullptr) {
        return FALSE;
    }
    const std::int64_t known = KnownRecordCount();
    if (static_cast<std::int64_t>(row) - FixedHeaderRows() > known) {
        return FALSE;
    }
    try {
        if (recordset->IsEOF()) {
            if (recordset->IsBOF()) {
                param->m_nLastSeenRecord = -1;
                param->m_bRecordCountFinal = TRUE;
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
    if (recordset->IsWholeSetSeen() && !param->m_bRecordCountFinal) {
        param->m_bRecordCountFinal = TRUE;
        param->m_nRecordCount = recordset->GetRecordCount();
        param->m_nLastSeenRecord = recordset->GetRecordCount() - 1;
    }
    try {
        if (current > param->m_nLastSeenRecord) {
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
        param->m_bRecordCountFinal = TRUE;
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
        } else if (param->m_bRecordCountFinal && row > DisplayedRowCount()) {
            style.SetEnabled(FALSE);
        }
        handled = TRUE;
    }
    if (const ColumnInfo* info = ColumnInfoOf(column);
        info != nullptr && IsNumberKind(info->fieldKind)) {
        style.SetValueType(kValueNumber);
    }
    return handled;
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
    param->m_bRecordCountFinal = FALSE;
    param->m_nLastSeenRecord = -1;
    if ((recordset->GetOptions() & CRecordset::executeDirect) == 0) {
        WaitCursor wait(*this, true);
        recordset->Requery();
    }
    BuildColumnDescriptors();
    SyncCurrentCellEdit(FALSE, kRedrawInvalidate, TRUE);
}

void CGXODBCGrid::OnBeforeRecordUpdate(ROWCOL) {}
