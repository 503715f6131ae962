#pragma once

#include <optional>
#include <string>

#include "platform/grid/GridTypes.h"

class CGXArchive;

// A cell's font, each attribute optional: a font that sets only the face leaves size and weight
// to the style it is merged into.
class CGXFont {
  public:
    CGXFont() = default;

    BOOL HasFaceName() const { return m_faceName.has_value(); }
    const CString& GetFaceName() const;
    CGXFont& SetFaceName(const CString& face);

    // Points.
    double GetSize() const { return m_size.value_or(8.0); }
    CGXFont& SetSize(double points);

    // 400 normal, 700 bold.
    BOOL HasWeight() const { return m_weight.has_value(); }
    int GetWeight() const { return m_weight.value_or(400); }
    CGXFont& SetWeight(int weight);

    BOOL GetItalic() const { return m_italic.value_or(FALSE); }
    CGXFont& SetItalic(BOOL italic);

    BOOL GetUnderline() const { return m_underline.value_or(FALSE); }
    CGXFont& SetUnderline(BOOL underline);

    BOOL IsEmpty() const;
    // Merges another font's attributes in, with the style modify modes (kStyleOverride, ...).
    void ChangeFont(const CGXFont& other, int modifyMode);

    void Serialize(CGXArchive& archive);
    bool operator==(const CGXFont& other) const = default;

  private:
    std::optional<CString> m_faceName;
    std::optional<double> m_size;
    std::optional<int> m_weight;
    std::optional<BOOL> m_italic;
    std::optional<BOOL> m_underline;
};
