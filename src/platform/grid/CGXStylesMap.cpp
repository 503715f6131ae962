#include "platform/grid/CGXStylesMap.h"

#include <algorithm>

#include "platform/grid/CGXArchive.h"
#include "platform/grid/CGXArchiveException.h"
#include "platform/grid/CGXControl.h"
#include "platform/grid/GridKit.h"

namespace {

CGXStyle StandardDefaults() {
    CGXStyle style;
    style.SetValueType(kValueString)
        .SetReadOnly(FALSE)
        .SetEnabled(TRUE)
        .SetControl(kControlText)
        .SetMaxLength(0)
        .SetFont(CGXFont()
                     .SetFaceName("MS Sans Serif")
                     .SetSize(8)
                     .SetWeight(400)
                     .SetItalic(FALSE)
                     .SetUnderline(FALSE))
        .SetTextColor(GridKit::SysColor(COLOR_WINDOWTEXT))
        .SetInterior(GridKit::SysColor(COLOR_WINDOW))
        .SetHorizontalAlignment(kAlignLeft)
        .SetVerticalAlignment(kAlignMiddle)
        .SetDraw3dFrame(0);
    return style;
}

CGXStyle HeaderDefaults(BOOL borderless) {
    CGXStyle style;
    style.SetControl(kControlHeader)
        .SetInterior(GridKit::SysColor(COLOR_BTNFACE))
        .SetTextColor(GridKit::SysColor(COLOR_BTNTEXT))
        .SetHorizontalAlignment(kAlignCenter)
        .SetVerticalAlignment(kAlignMiddle);
    if (borderless) {
        style.SetBorders(CGXPen{PS_NULL, 1, RGB(0, 0, 0)});
    }
    return style;
}

}  // namespace

CGXStylesMap::CGXStylesMap(BOOL borderlessHeaders) {
    m_standardId = Add(kStandardName, StandardDefaults());
    m_rowHeaderId = Add(kRowHeaderName, HeaderDefaults(borderlessHeaders));
    m_columnHeaderId = Add(kColumnHeaderName, HeaderDefaults(borderlessHeaders));
}

WORD CGXStylesMap::Add(WORD nameId, const CGXStyle& style) {
    WORD id = m_nextId++;
    m_styles[id] = Entry{nameId, style};
    return id;
}

WORD CGXStylesMap::RegisterStyle(WORD nameId, const CGXStyle& style) {
    WORD existing = FindStyleId(nameId);
    if (existing != 0) {
        m_styles[existing].style = style;
        return existing;
    }
    return Add(nameId, style);
}

WORD CGXStylesMap::FindStyleId(WORD nameId) const {
    for (const auto& [id, entry] : m_styles) {
        if (entry.nameId == nameId) {
            return id;
        }
    }
    return 0;
}

CGXStyle* CGXStylesMap::LookupStyle(WORD styleId) {
    auto found = m_styles.find(styleId);
    return found != m_styles.end() ? &found->second.style : nullptr;
}

const CGXStyle* CGXStylesMap::LookupStyle(WORD styleId) const {
    auto found = m_styles.find(styleId);
    return found != m_styles.end() ? &found->second.style : nullptr;
}

CString CGXStylesMap::StyleName(WORD styleId) const {
    return GridKit::Text(StyleNameId(styleId));
}

WORD CGXStylesMap::StyleNameId(WORD styleId) const {
    auto found = m_styles.find(styleId);
    return found != m_styles.end() ? found->second.nameId : 0;
}

std::vector<WORD> CGXStylesMap::StyleIds() const {
    std::vector<WORD> ids;
    for (const auto& entry : m_styles) {
        ids.push_back(entry.first);
    }
    return ids;
}

void CGXStylesMap::RegisterUserAttribute(WORD attributeId) {
    if (!IsUserAttributeRegistered(attributeId)) {
        m_userAttributes.push_back(attributeId);
    }
}

BOOL CGXStylesMap::IsUserAttributeRegistered(WORD attributeId) const {
    return std::find(m_userAttributes.begin(), m_userAttributes.end(), attributeId) !=
           m_userAttributes.end();
}

void CGXStylesMap::Serialize(CGXArchive& archive) {
    if (archive.IsStoring()) {
        archive << static_cast<DWORD>(m_styles.size());
        for (auto& [id, entry] : m_styles) {
            archive << id << entry.nameId;
            entry.style.Serialize(archive);
        }
        archive << static_cast<DWORD>(m_userAttributes.size());
        for (WORD attribute : m_userAttributes) {
            archive << attribute;
        }
        archive << m_nextId << m_standardId << m_rowHeaderId << m_columnHeaderId;
        return;
    }
    DWORD count = 0;
    archive >> count;
    std::map<WORD, Entry> styles;
    for (DWORD i = 0; i < count; ++i) {
        WORD id = 0;
        Entry entry;
        archive >> id >> entry.nameId;
        entry.style.Serialize(archive);
        styles[id] = entry;
    }
    DWORD attributeCount = 0;
    archive >> attributeCount;
    std::vector<WORD> attributes;
    for (DWORD i = 0; i < attributeCount; ++i) {
        WORD attribute = 0;
        archive >> attribute;
        attributes.push_back(attribute);
    }
    WORD nextId = 0;
    WORD standardId = 0;
    WORD rowHeaderId = 0;
    WORD columnHeaderId = 0;
    archive >> nextId >> standardId >> rowHeaderId >> columnHeaderId;
    // Every cell falls back on the three built-in styles, so they must be there; and a new style
    // must not take the id of a stored one.
    for (WORD id : {standardId, rowHeaderId, columnHeaderId}) {
        if (styles.count(id) == 0) {
            throw CGXArchiveException(CGXArchiveException::badIndex);
        }
    }
    m_nextId = std::max<WORD>(nextId, static_cast<WORD>(styles.rbegin()->first + 1));
    m_standardId = standardId;
    m_rowHeaderId = rowHeaderId;
    m_columnHeaderId = columnHeaderId;
    m_styles = std::move(styles);
    m_userAttributes = std::move(attributes);
}
