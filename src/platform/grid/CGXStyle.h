#pragma once

#include <array>
#include <map>
#include <optional>

#include "platform/grid/CGXBrush.h"
#include "platform/grid/CGXFont.h"
#include "platform/grid/CGXPen.h"
#include "platform/grid/GridTypes.h"

class CGXArchive;

// The look and content of a cell, of a whole row or column, or of a named base style. Every
// attribute is optional: an attribute that is not set is taken from the styles below it when a
// cell's style is composed (its base style, then "Standard").
class CGXStyle {
  public:
    enum BorderSide { kBorderTop = 0, kBorderLeft = 1, kBorderBottom = 2, kBorderRight = 3 };

    CGXStyle() = default;

    // The cell's value as text.
    BOOL HasValue() const { return m_value.has_value(); }
    const CString& GetValue() const;
    CGXStyle& SetValue(const CString& value);
    CGXStyle& SetValue(long long value);

    // kValueString or kValueNumber: how the value compares when sorting.
    int GetValueType() const { return m_valueType.value_or(kValueString); }
    CGXStyle& SetValueType(int type);

    BOOL HasReadOnly() const { return m_readOnly.has_value(); }
    BOOL GetReadOnly() const { return m_readOnly.value_or(FALSE); }
    CGXStyle& SetReadOnly(BOOL readOnly);

    // A cell that is not enabled cannot become the current cell.
    BOOL HasEnabled() const { return m_enabled.has_value(); }
    BOOL GetEnabled() const { return m_enabled.value_or(TRUE); }
    CGXStyle& SetEnabled(BOOL enabled);

    // The id of the base style (in the grid's styles map) this style inherits from.
    BOOL HasBaseStyle() const { return m_baseStyle.has_value(); }
    WORD GetBaseStyle() const { return m_baseStyle.value_or(0); }
    CGXStyle& SetBaseStyle(WORD styleId);

    // The id of the cell control that draws and edits the cell.
    WORD GetControl() const { return m_control.value_or(0); }
    CGXStyle& SetControl(WORD controlId);

    // Most characters the cell's value may take; 0 for no limit.
    WORD GetMaxLength() const { return m_maxLength.value_or(0); }
    CGXStyle& SetMaxLength(WORD length);

    // Setting a font merges its set attributes over the font this style has already.
    const CGXFont& GetFont() const { return m_font; }
    CGXStyle& SetFont(const CGXFont& font);

    COLORREF GetTextColor() const { return m_textColor.value_or(RGB(0, 0, 0)); }
    CGXStyle& SetTextColor(COLORREF color);

    CGXBrush GetInterior() const {
        return m_interior.value_or(CGXBrush::Solid(RGB(255, 255, 255)));
    }
    CGXStyle& SetInterior(const CGXBrush& brush);
    CGXStyle& SetInterior(COLORREF color) { return SetInterior(CGXBrush::Solid(color)); }

    // kAlignLeft, kAlignCenter, kAlignRight.
    int GetHorizontalAlignment() const { return m_horizontalAlignment.value_or(kAlignLeft); }
    CGXStyle& SetHorizontalAlignment(int alignment);
    // kAlignTop, kAlignMiddle, kAlignBottom.
    int GetVerticalAlignment() const { return m_verticalAlignment.value_or(kAlignMiddle); }
    CGXStyle& SetVerticalAlignment(int alignment);

    // A border set on a side replaces the grid line there; a PS_NULL border draws no line.
    BOOL HasBorder(BorderSide side) const { return m_borders[side].has_value(); }
    CGXPen GetBorder(BorderSide side) const;
    CGXStyle& SetBorders(const CGXPen& pen);

    // The 3-D frame of header cells: 0 none (the default look), 1 raised, 2 sunken.
    BOOL HasDraw3dFrame() const { return m_draw3dFrame.has_value(); }
    int GetDraw3dFrame() const { return m_draw3dFrame.value_or(0); }
    CGXStyle& SetDraw3dFrame(int frame);

    // User attributes, by the number of their name (registered in the styles map).
    BOOL HasUserAttribute(WORD id) const;
    // The attribute's text, or the empty text when it is not set.
    const CString& GetUserAttribute(WORD id) const;
    CGXStyle& SetUserAttribute(WORD id, const CString& value);

    // Merges another style into this one with a modify mode (kStyleOverride, kStyleApplyNew,
    // kStyleCopy, kStyleExclude, kStyleRemove).
    void ChangeStyle(const CGXStyle& other, int modifyMode);
    // Takes over every attribute that this style does not set yet.
    void InheritFrom(const CGXStyle& other) { ChangeStyle(other, kStyleApplyNew); }
    BOOL IsEmpty() const;
    void Clear() { *this = CGXStyle(); }

    void Serialize(CGXArchive& archive);
    bool operator==(const CGXStyle& other) const = default;

  private:
    std::optional<CString> m_value;
    std::optional<int> m_valueType;
    std::optional<BOOL> m_readOnly;
    std::optional<BOOL> m_enabled;
    std::optional<WORD> m_baseStyle;
    std::optional<WORD> m_control;
    std::optional<WORD> m_maxLength;
    CGXFont m_font;
    std::optional<COLORREF> m_textColor;
    std::optional<CGXBrush> m_interior;
    std::optional<int> m_horizontalAlignment;
    std::optional<int> m_verticalAlignment;
    std::array<std::optional<CGXPen>, 4> m_borders;
    std::optional<int> m_draw3dFrame;
    std::map<WORD, CString> m_userAttributes;
};
