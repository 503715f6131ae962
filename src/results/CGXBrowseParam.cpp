#include "results/CGXBrowseParam.h"

#include <algorithm>

#include "platform/grid/CGXArchive.h"

namespace {

const bool kRegistered = [] {
    CGXArchive::RegisterClass("CGXBrowseParam", [] { return std::make_unique<CGXBrowseParam>(); });
    return true;
}();

}  // namespace

CGXBrowseParam::CGXBrowseParam() {
    m_bPlaceCurrentCellAtInit = TRUE;
}

CGXBrowseParam::~CGXBrowseParam() = default;

void CGXBrowseParam::Serialize(CGXArchive& archive) {
    CGXGridParam::Serialize(archive);
    if (archive.IsStoring()) {
        archive << kVersion << static_cast<BYTE>(m_bBrowseSetUpDone ? 1 : 0);
        archive.WriteObject(m_pStoredObject.get());
        return;
    }
    WORD version = 0;
    archive >> version;
    CGXArchive::CheckSchema(version, kVersion);
    BYTE setUpDone = 0;
    archive >> setUpDone;
    m_bBrowseSetUpDone = setUpDone != 0 ? TRUE : FALSE;
    m_pStoredObject = version >= 2 ? archive.ReadObject() : nullptr;
}

void CGXBrowseParam::CopyFrom(const CGXGridParam& other) {
    CGXGridParam::CopyFrom(other);
    if (const auto* browse = dynamic_cast<const CGXBrowseParam*>(&other)) {
        m_bPasteRanges = browse->m_bPasteRanges;
        m_bStoreCellsInGrid = browse->m_bStoreCellsInGrid;
        m_nMaxColumnChars = browse->m_nMaxColumnChars;
        m_bAllowNewRecords = browse->m_bAllowNewRecords;
        m_nWaitCursorThreshold = browse->m_nWaitCursorThreshold;
    }
}

void CGXBrowseParam::SetRecordCount(RecordCount count, LONG lastSeenRecord) {
    // Nothing reached and no end met is Unknown, whatever the caller called it.
    if (count != RecordCount::Final && lastSeenRecord < 0) {
        count = RecordCount::Unknown;
    }
    m_recordCount = count;
    m_nLastSeenRecord = count == RecordCount::Unknown ? -1 : lastSeenRecord;
}

void CGXBrowseParam::ResetEditBuffer(ROWCOL columnCount) {
    LONG size = std::max<LONG>(static_cast<LONG>(columnCount), m_nSourceFieldCount) + 1;
    m_pEditBuffer = std::make_unique<FieldEdit[]>(static_cast<std::size_t>(size));
    m_nEditBufferSize = size;
}

FieldEdit& CGXBrowseParam::EditEntry(short field) {
    const LONG needed = static_cast<LONG>(field) + 1;
    if (needed > m_nEditBufferSize) {
        auto grown = std::make_unique<FieldEdit[]>(static_cast<std::size_t>(needed));
        for (LONG i = 0; i < m_nEditBufferSize; ++i) {
            grown[static_cast<std::size_t>(i)] =
                std::move(m_pEditBuffer[static_cast<std::size_t>(i)]);
        }
        m_pEditBuffer = std::move(grown);
        m_nEditBufferSize = needed;
    }
    return m_pEditBuffer[static_cast<std::size_t>(field)];
}
