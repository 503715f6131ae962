#include "results/CGXDbParam.h"

#include "platform/grid/CGXArchive.h"

namespace {

const bool kRegistered = [] {
    CGXArchive::RegisterClass("CGXDbParam", [] { return std::make_unique<CGXDbParam>(); });
    return true;
}();

}  // namespace

CGXDbParam::CGXDbParam() {
    SetRecordCount(RecordCount::Unknown, -1);
    m_nWaitCursorThreshold = 30;
    m_nFetchBlockSize = 500;
}

CGXDbParam::~CGXDbParam() = default;

void CGXDbParam::Serialize(CGXArchive& archive) {
    CGXBrowseParam::Serialize(archive);
    if (archive.IsStoring()) {
        archive << kVersion;
        archive.WriteArray(m_columnToField.Entries());
        return;
    }
    WORD version = 0;
    archive >> version;
    CGXArchive::CheckSchema(version, kVersion);
    m_columnToField.Assign(archive.ReadArray());
    FindStyleIds();
}

void CGXDbParam::CopyFrom(const CGXGridParam& other) {
    CGXBrowseParam::CopyFrom(other);
    if (const auto* db = dynamic_cast<const CGXDbParam*>(&other)) {
        m_bLongBinaryAsText = db->m_bLongBinaryAsText;
        m_wBooleanStyle = db->m_wBooleanStyle;
        m_wNumericStyle = db->m_wNumericStyle;
        m_wDateStyle = db->m_wDateStyle;
        m_wTextStyle = db->m_wTextStyle;
        m_wBinaryStyle = db->m_wBinaryStyle;
        m_wDeletedRowStyle = db->m_wDeletedRowStyle;
    }
}

void CGXDbParam::FindStyleIds() {
    if (!m_pStylesMap) {
        return;
    }
    m_wBooleanStyle = m_pStylesMap->FindStyleId(kBooleanStyleName);
    m_wNumericStyle = m_pStylesMap->FindStyleId(kNumericStyleName);
    m_wDateStyle = m_pStylesMap->FindStyleId(kDateStyleName);
    m_wTextStyle = m_pStylesMap->FindStyleId(kTextStyleName);
    m_wBinaryStyle = m_pStylesMap->FindStyleId(kBinaryStyleName);
    m_wDeletedRowStyle = m_pStylesMap->FindStyleId(kDeletedRowStyleName);
}
