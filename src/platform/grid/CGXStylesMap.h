#pragma once

#include <map>
#include <vector>

#include "platform/grid/CGXStyle.h"
#include "platform/grid/GridTypes.h"

class CGXArchive;

// The named base styles of a grid and its registered user attributes. Three base styles always
// exist: "Standard" (what every cell inherits last), "Row Header" and "Column Header". Further
// base styles are registered under the number of their name in the kit's texts (for example
// 52771 "Boolean Fields"); each gets a style id that cells name as their base style.
class CGXStylesMap {
  public:
    // Numbers of the three built-in base styles' names.
    static constexpr WORD kStandardName = 52400;
    static constexpr WORD kRowHeaderName = 52401;
    static constexpr WORD kColumnHeaderName = 52402;

    // Creates the three built-in base styles; borderless headers give "Row Header" and "Column
    // Header" a PS_NULL border on all four sides.
    explicit CGXStylesMap(BOOL borderlessHeaders = FALSE);

    WORD StandardStyleId() const { return m_standardId; }
    WORD RowHeaderStyleId() const { return m_rowHeaderId; }
    WORD ColumnHeaderStyleId() const { return m_columnHeaderId; }

    // Registers a base style under the number of its name and answers its id; a name already
    // registered keeps its id and gets the new attributes.
    WORD RegisterStyle(WORD nameId, const CGXStyle& style);
    // The id of the base style registered under that name number; 0 when there is none.
    WORD FindStyleId(WORD nameId) const;
    // The base style with that id, or null.
    CGXStyle* LookupStyle(WORD styleId);
    const CGXStyle* LookupStyle(WORD styleId) const;
    // The name of a base style (from the kit's texts), or the empty text.
    CString StyleName(WORD styleId) const;
    WORD StyleNameId(WORD styleId) const;
    std::vector<WORD> StyleIds() const;

    // Registers a user attribute under the number of its name; its name comes from the kit's
    // texts.
    void RegisterUserAttribute(WORD attributeId);
    BOOL IsUserAttributeRegistered(WORD attributeId) const;

    void Serialize(CGXArchive& archive);

  private:
    struct Entry {
        WORD nameId = 0;
        CGXStyle style;
    };
    WORD Add(WORD nameId, const CGXStyle& style);

    std::map<WORD, Entry> m_styles;
    std::vector<WORD> m_userAttributes;
    WORD m_nextId = 1;
    WORD m_standardId = 0;
    WORD m_rowHeaderId = 0;
    WORD m_columnHeaderId = 0;
};
