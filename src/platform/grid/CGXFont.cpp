#include "platform/grid/CGXFont.h"

#include "platform/grid/ArchiveOptional.h"
#include "platform/grid/OptionalMerge.h"

const CString& CGXFont::GetFaceName() const {
    static const CString kDefaultFace = "MS Sans Serif";
    return m_faceName ? *m_faceName : kDefaultFace;
}

CGXFont& CGXFont::SetFaceName(const CString& face) {
    m_faceName = face;
    return *this;
}

CGXFont& CGXFont::SetSize(double points) {
    m_size = points;
    return *this;
}

CGXFont& CGXFont::SetWeight(int weight) {
    m_weight = weight;
    return *this;
}

CGXFont& CGXFont::SetItalic(BOOL italic) {
    m_italic = italic;
    return *this;
}

CGXFont& CGXFont::SetUnderline(BOOL underline) {
    m_underline = underline;
    return *this;
}

BOOL CGXFont::IsEmpty() const {
    return !m_faceName && !m_size && !m_weight && !m_italic && !m_underline;
}

void CGXFont::ChangeFont(const CGXFont& other, int modifyMode) {
    MergeOptional(m_faceName, other.m_faceName, modifyMode);
    MergeOptional(m_size, other.m_size, modifyMode);
    MergeOptional(m_weight, other.m_weight, modifyMode);
    MergeOptional(m_italic, other.m_italic, modifyMode);
    MergeOptional(m_underline, other.m_underline, modifyMode);
}

void CGXFont::Serialize(CGXArchive& archive) {
    SerializeOptional(archive, m_faceName);
    SerializeOptional(archive, m_size);
    SerializeOptional(archive, m_weight);
    SerializeOptional(archive, m_italic);
    SerializeOptional(archive, m_underline);
}
