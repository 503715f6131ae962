#include "platform/grid/CGXGridParam.h"

#include "platform/grid/ArchiveOptional.h"
#include "platform/grid/CGXArchive.h"

namespace {

template <typename T>
void Exchange(CGXArchive& archive, T& value) {
    SerializeValue(archive, value);
}

void ExchangeFlag(CGXArchive& archive, BOOL& flag) {
    if (archive.IsStoring()) {
        archive << static_cast<BYTE>(flag ? 1 : 0);
    } else {
        BYTE stored = 0;
        archive >> stored;
        flag = stored != 0 ? TRUE : FALSE;
    }
}

void ExchangeLine(CGXArchive& archive, ROWCOL& line) {
    DWORD value = line;
    Exchange(archive, value);
    line = value;
}

}  // namespace

CGXGridParam::CGXGridParam() = default;

CGXGridParam::~CGXGridParam() = default;

void CGXGridParam::Serialize(CGXArchive& archive) {
    WORD version = kVersion;
    Exchange(archive, version);
    CGXArchive::CheckSchema(version, kVersion);

    ExchangeLine(archive, m_nHeaderRows);
    ExchangeLine(archive, m_nHeaderColumns);
    ExchangeLine(archive, m_nFrozenRows);
    ExchangeLine(archive, m_nFrozenColumns);
    Exchange(archive, m_wColumnResize);
    Exchange(archive, m_wRowResize);
    ExchangeFlag(archive, m_bRowDragMove);
    ExchangeFlag(archive, m_bColumnDragMove);
    ExchangeFlag(archive, m_bScrollFollowsThumb);
    ExchangeFlag(archive, m_bRowNumbers);
    ExchangeFlag(archive, m_bColumnLetters);
    ExchangeFlag(archive, m_bMarkRowHeader);
    ExchangeFlag(archive, m_bMarkColumnHeader);
    ExchangeFlag(archive, m_bPrintRowHeaders);
    ExchangeFlag(archive, m_b3dHeaders);
    ExchangeFlag(archive, m_bReadOnly);
    Exchange(archive, m_nEnterKeyAction);
    ExchangeFlag(archive, m_bPlaceCurrentCellAtInit);
    ExchangeLine(archive, m_nRememberedRow);
    ExchangeLine(archive, m_nRememberedColumn);
    ExchangeFlag(archive, m_bUndoEnabled);
    Exchange(archive, m_nRemoveRowsUndo);
    Exchange(archive, m_nRemoveColumnsUndo);

    BOOL hasStyles = m_pStylesMap != nullptr;
    ExchangeFlag(archive, hasStyles);
    if (hasStyles) {
        if (archive.IsLoading() && !m_pStylesMap) {
            m_pStylesMap = std::make_unique<CGXStylesMap>();
        }
        m_pStylesMap->Serialize(archive);
    } else if (archive.IsLoading()) {
        m_pStylesMap.reset();
    }
    m_rowHeights.Serialize(archive);
    m_columnWidths.Serialize(archive);
    m_data.Serialize(archive);
}

void CGXGridParam::CopyFrom(const CGXGridParam& other) {
    if (&other == this) {
        return;
    }
    m_pStylesMap =
        other.m_pStylesMap ? std::make_unique<CGXStylesMap>(*other.m_pStylesMap) : nullptr;
    m_data = other.m_data;
    m_rowHeights = other.m_rowHeights;
    m_columnWidths = other.m_columnWidths;
    m_nHeaderRows = other.m_nHeaderRows;
    m_nHeaderColumns = other.m_nHeaderColumns;
    m_nFrozenRows = other.m_nFrozenRows;
    m_nFrozenColumns = other.m_nFrozenColumns;
    m_wColumnResize = other.m_wColumnResize;
    m_wRowResize = other.m_wRowResize;
    m_bRowDragMove = other.m_bRowDragMove;
    m_bColumnDragMove = other.m_bColumnDragMove;
    m_bScrollFollowsThumb = other.m_bScrollFollowsThumb;
    m_bRowNumbers = other.m_bRowNumbers;
    m_bColumnLetters = other.m_bColumnLetters;
    m_bMarkRowHeader = other.m_bMarkRowHeader;
    m_bMarkColumnHeader = other.m_bMarkColumnHeader;
    m_bPrintRowHeaders = other.m_bPrintRowHeaders;
    m_b3dHeaders = other.m_b3dHeaders;
    m_bReadOnly = other.m_bReadOnly;
    m_nEnterKeyAction = other.m_nEnterKeyAction;
    m_bPlaceCurrentCellAtInit = other.m_bPlaceCurrentCellAtInit;
    m_nRememberedRow = other.m_nRememberedRow;
    m_nRememberedColumn = other.m_nRememberedColumn;
    m_nSortedRow = other.m_nSortedRow;
    m_nSortColumn = other.m_nSortColumn;
    m_bSortAscending = other.m_bSortAscending;
    m_bUndoEnabled = other.m_bUndoEnabled;
    m_nRemoveRowsUndo = other.m_nRemoveRowsUndo;
    m_nRemoveColumnsUndo = other.m_nRemoveColumnsUndo;
    m_nUndoLimit = other.m_nUndoLimit;
}
