#include "platform/grid/CGXStyle.h"

#include <string>

#include "platform/grid/ArchiveOptional.h"
#include "platform/grid/OptionalMerge.h"

namespace {

const CString kEmpty;

}  // namespace

const CString& CGXStyle::GetValue() const {
    return m_value ? *m_value : kEmpty;
}

CGXStyle& CGXStyle::SetValue(const CString& value) {
    m_value = value;
    return *this;
}

CGXStyle& CGXStyle::SetValue(long long value) {
    m_value = std::to_string(value);
    return *this;
}

CGXStyle& CGXStyle::SetValueType(int type) {
    m_valueType = type;
    return *this;
}

CGXStyle& CGXStyle::SetReadOnly(BOOL readOnly) {
    m_readOnly = readOnly ? TRUE : FALSE;
    return *this;
}

CGXStyle& CGXStyle::SetEnabled(BOOL enabled) {
    m_enabled = enabled ? TRUE : FALSE;
    return *this;
}

CGXStyle& CGXStyle::SetBaseStyle(WORD styleId) {
    m_baseStyle = styleId;
    return *this;
}

CGXStyle& CGXStyle::SetControl(WORD controlId) {
    m_control = controlId;
    return *this;
}

CGXStyle& CGXStyle::SetMaxLength(WORD length) {
    m_maxLength = length;
    return *this;
}

CGXStyle& CGXStyle::SetFont(const CGXFont& font) {
    m_font.ChangeFont(font, kStyleOverride);
    return *this;
}

CGXStyle& CGXStyle::SetTextColor(COLORREF color) {
    m_textColor = color;
    return *this;
}

CGXStyle& CGXStyle::SetInterior(const CGXBrush& brush) {
    m_interior = brush;
    return *this;
}

CGXStyle& CGXStyle::SetHorizontalAlignment(int alignment) {
    m_horizontalAlignment = alignment;
    return *this;
}

CGXStyle& CGXStyle::SetVerticalAlignment(int alignment) {
    m_verticalAlignment = alignment;
    return *this;
}

CGXPen CGXStyle::GetBorder(BorderSide side) const {
    return m_borders[side].value_or(CGXPen{PS_NULL, 1, RGB(0, 0, 0)});
}

CGXStyle& CGXStyle::SetBorders(const CGXPen& pen) {
    for (auto& border : m_borders) {
        border = pen;
    }
    return *this;
}

CGXStyle& CGXStyle::SetDraw3dFrame(int frame) {
    m_draw3dFrame = frame;
    return *this;
}

BOOL CGXStyle::HasUserAttribute(WORD id) const {
    return m_userAttributes.count(id) != 0;
}

const CString& CGXStyle::GetUserAttribute(WORD id) const {
    auto found = m_userAttributes.find(id);
    return found != m_userAttributes.end() ? found->second : kEmpty;
}

CGXStyle& CGXStyle::SetUserAttribute(WORD id, const CString& value) {
    m_userAttributes[id] = value;
    return *this;
}

void CGXStyle::ChangeStyle(const CGXStyle& other, int modifyMode) {
    if (modifyMode == kStyleCopy) {
        *this = other;
        return;
    }
    if (modifyMode == kStyleRemove) {
        Clear();
        return;
    }
    MergeOptional(m_value, other.m_value, modifyMode);
    MergeOptional(m_valueType, other.m_valueType, modifyMode);
    MergeOptional(m_readOnly, other.m_readOnly, modifyMode);
    MergeOptional(m_enabled, other.m_enabled, modifyMode);
    MergeOptional(m_baseStyle, other.m_baseStyle, modifyMode);
    MergeOptional(m_control, other.m_control, modifyMode);
    MergeOptional(m_maxLength, other.m_maxLength, modifyMode);
    m_font.ChangeFont(other.m_font, modifyMode);
    MergeOptional(m_textColor, other.m_textColor, modifyMode);
    MergeOptional(m_interior, other.m_interior, modifyMode);
    MergeOptional(m_horizontalAlignment, other.m_horizontalAlignment, modifyMode);
    MergeOptional(m_verticalAlignment, other.m_verticalAlignment, modifyMode);
    for (size_t side = 0; side < m_borders.size(); ++side) {
        MergeOptional(m_borders[side], other.m_borders[side], modifyMode);
    }
    MergeOptional(m_draw3dFrame, other.m_draw3dFrame, modifyMode);
    for (const auto& [id, value] : other.m_userAttributes) {
        if (modifyMode == kStyleOverride) {
            m_userAttributes[id] = value;
        } else if (modifyMode == kStyleApplyNew) {
            m_userAttributes.emplace(id, value);
        } else {
            m_userAttributes.erase(id);
        }
    }
}

BOOL CGXStyle::IsEmpty() const {
    return *this == CGXStyle();
}

void CGXStyle::Serialize(CGXArchive& archive) {
    SerializeOptional(archive, m_value);
    SerializeOptional(archive, m_valueType);
    SerializeOptional(archive, m_readOnly);
    SerializeOptional(archive, m_enabled);
    SerializeOptional(archive, m_baseStyle);
    SerializeOptional(archive, m_control);
    SerializeOptional(archive, m_maxLength);
    m_font.Serialize(archive);
    SerializeOptional(archive, m_textColor);
    SerializeOptional(archive, m_interior);
    SerializeOptional(archive, m_horizontalAlignment);
    SerializeOptional(archive, m_verticalAlignment);
    for (auto& border : m_borders) {
        SerializeOptional(archive, border);
    }
    SerializeOptional(archive, m_draw3dFrame);
    if (archive.IsStoring()) {
        archive << static_cast<DWORD>(m_userAttributes.size());
        for (const auto& [id, value] : m_userAttributes) {
            archive << id << value;
        }
        return;
    }
    DWORD count = 0;
    archive >> count;
    m_userAttributes.clear();
    for (DWORD i = 0; i < count; ++i) {
        WORD id = 0;
        CString value;
        archive >> id >> value;
        m_userAttributes[id] = value;
    }
}
