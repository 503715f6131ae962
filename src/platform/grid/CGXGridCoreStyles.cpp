#include "platform/grid/CGXGridCore.h"

#include <set>
#include <utility>

#include "platform/grid/CGXUndoRecord.h"

namespace {

// Styles before a change, put back by undo. Entries made through the style hooks go back through
// them (ApplyStyleToRange and SaveCellStyle); entries of the store's own bookkeeping go back into
// the store.
class StyleUndo : public CGXUndoRecord {
  public:
    struct Entry {
        ROWCOL row;
        ROWCOL column;
        int type;
        BOOL direct;
        std::optional<CGXStyle> style;
    };

    StyleUndo(CString description, std::vector<Entry> entries)
        : CGXUndoRecord(std::move(description)), m_entries(std::move(entries)) {}

    static std::optional<CGXStyle> Capture(CGXGridCore& grid, ROWCOL row, ROWCOL column, int type,
                                           BOOL direct) {
        if (direct) {
            const CGXStyle* stored = grid.CellStore().GetStyle(row, column, type);
            return stored != nullptr ? std::optional<CGXStyle>(*stored) : std::nullopt;
        }
        CGXStyle style;
        if (!grid.ComposeCellStyle(row, column, style, kStyleCopy, type) || style.IsEmpty()) {
            return std::nullopt;
        }
        return style;
    }

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        std::vector<Entry> current;
        for (const Entry& entry : m_entries) {
            current.push_back(
                Entry{entry.row, entry.column, entry.type, entry.direct,
                      Capture(grid, entry.row, entry.column, entry.type, entry.direct)});
        }
        for (const Entry& entry : m_entries) {
            const CGXStyle* style = entry.style ? &*entry.style : nullptr;
            int mode = entry.style ? kStyleCopy : kStyleRemove;
            if (entry.direct) {
                grid.CellStore().StoreStyle(entry.row, entry.column, style, mode, entry.type);
            } else if (entry.type == kRowColumnStyle) {
                grid.SaveCellStyle(entry.row, entry.column, style, mode, entry.type);
            } else {
                grid.ApplyStyleToRange(CGXRange(entry.row, entry.column), style, mode, kCellStyle,
                                       nullptr, kRedrawNone, commandType);
            }
        }
        grid.DropDrawingCache();
        return std::make_unique<StyleUndo>(Description(), std::move(current));
    }

  private:
    std::vector<Entry> m_entries;
};

// A named base style before a change.
class NamedStyleUndo : public CGXUndoRecord {
  public:
    NamedStyleUndo(CString description, WORD styleId, CGXStyle style)
        : CGXUndoRecord(std::move(description)), m_styleId(styleId), m_style(std::move(style)) {}

    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override {
        CGXStyle* current = grid.BaseStyle(m_styleId);
        if (current == nullptr) {
            return nullptr;
        }
        auto back = std::make_unique<NamedStyleUndo>(Description(), m_styleId, *current);
        grid.ModifyNamedStyle(m_styleId, m_style, kStyleCopy, kRedrawInvalidate, commandType);
        return back;
    }

  private:
    WORD m_styleId;
    CGXStyle m_style;
};

}  // namespace

// ---- Styles ----

BOOL CGXGridCore::ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                                   int type) {
    const CGXStyle* stored = Param().m_data.GetStyle(row, column, type);
    if (stored == nullptr) {
        if (modifyMode == kStyleCopy) {
            style.Clear();
        }
        return FALSE;
    }
    style.ChangeStyle(*stored, modifyMode == kStyleRemove ? kStyleCopy : modifyMode);
    return TRUE;
}

BOOL CGXGridCore::SaveCellStyle(ROWCOL row, ROWCOL column, const CGXStyle* style, int modifyMode,
                                int type) {
    Param().m_data.StoreStyle(row, column, style, modifyMode, type);
    InvalidateStyleCache();
    return TRUE;
}

void CGXGridCore::InheritBaseStyles(CGXStyle& style, WORD styleId) {
    CGXStylesMap& styles = StylesMap();
    std::set<WORD> visited;
    WORD next = styleId;
    while (next != 0 && visited.insert(next).second) {
        const CGXStyle* base = styles.LookupStyle(next);
        if (base == nullptr) {
            return;
        }
        next = base->HasBaseStyle() ? base->GetBaseStyle() : 0;
        style.InheritFrom(*base);
    }
}

void CGXGridCore::ComposeWithParts(ROWCOL row, ROWCOL column, CGXStyle& style,
                                   const CGXStyle* columnStyle, const CGXStyle* rowStyle,
                                   const CGXStyle* tableStyle) {
    style.Clear();
    ComposeCellStyle(row, column, style, kStyleOverride, kCellStyle);
    // Whole-row, whole-column and table styles hold for the data cells, not for the headers.
    BOOL dataRow = row > FixedHeaderRows();
    BOOL dataColumn = column > FixedHeaderColumns();
    CGXStyle part;
    if (dataRow && dataColumn) {
        if (columnStyle == nullptr) {
            ComposeCellStyle(0, column, part, kStyleCopy, kRowColumnStyle);
            style.InheritFrom(part);
        } else {
            style.InheritFrom(*columnStyle);
        }
        if (rowStyle == nullptr) {
            ComposeCellStyle(row, 0, part, kStyleCopy, kRowColumnStyle);
            style.InheritFrom(part);
        } else {
            style.InheritFrom(*rowStyle);
        }
        if (tableStyle == nullptr) {
            ComposeCellStyle(0, 0, part, kStyleCopy, kRowColumnStyle);
            style.InheritFrom(part);
        } else {
            style.InheritFrom(*tableStyle);
        }
    }
    CGXStylesMap& styles = StylesMap();
    if (style.HasBaseStyle()) {
        InheritBaseStyles(style, style.GetBaseStyle());
    }
    if (!dataRow) {
        InheritBaseStyles(style, styles.ColumnHeaderStyleId());
    } else if (!dataColumn) {
        InheritBaseStyles(style, styles.RowHeaderStyleId());
    }
    InheritBaseStyles(style, styles.StandardStyleId());
}

void CGXGridCore::LookupStyle(ROWCOL row, ROWCOL column, CGXStyle& style) {
    BOOL current = m_bCacheCurrentStyle && IsCurrentCell(row, column);
    if (current && m_styleCache->valid) {
        style = m_styleCache->style;
        return;
    }
    ComposeWithParts(row, column, style, nullptr, nullptr, nullptr);
    if (current && !m_bProbingCells) {
        m_styleCache->valid = TRUE;
        m_styleCache->row = row;
        m_styleCache->column = column;
        m_styleCache->style = style;
    }
}

void CGXGridCore::InvalidateStyleCache() {
    m_styleCache->valid = FALSE;
}

std::unique_ptr<CGXStyle> CGXGridCore::MakeStyleObject() const {
    return std::make_unique<CGXStyle>();
}

void CGXGridCore::ReleaseStyleObject(std::unique_ptr<CGXStyle>& style) const {
    style.reset();
}

BOOL CGXGridCore::ApplyStyleToRange(const CGXRange& range, const CGXStyle* style, int modifyMode,
                                    int type, const std::vector<CGXStyle>* cellStyles, UINT flags,
                                    int commandType) {
    if (!range.IsValid() ||
        (style == nullptr && cellStyles == nullptr && modifyMode != kStyleRemove)) {
        return FALSE;
    }
    CGXCellStore& store = Param().m_data;
    BOOL record = commandType == kCommandDo && IsRecordingUndo();
    std::vector<StyleUndo::Entry> undo;
    BOOL result = TRUE;
    if (range.IsCells()) {
        ROWCOL columns = range.right - range.left + 1;
        for (ROWCOL row = range.top; row <= range.bottom; ++row) {
            for (ROWCOL column = range.left; column <= range.right; ++column) {
                const CGXStyle* cellStyle = style;
                if (cellStyles != nullptr) {
                    size_t index =
                        static_cast<size_t>(row - range.top) * columns + (column - range.left);
                    if (index >= cellStyles->size()) {
                        break;
                    }
                    cellStyle = &(*cellStyles)[index];
                }
                if (record) {
                    undo.push_back(
                        StyleUndo::Entry{row, column, type, FALSE,
                                         StyleUndo::Capture(*this, row, column, type, FALSE)});
                }
                if (!SaveCellStyle(row, column, cellStyle, modifyMode, type)) {
                    result = FALSE;
                }
                if (column == range.right) {
                    break;
                }
            }
            if (row == range.bottom) {
                break;
            }
        }
    } else {
        // A whole-row, whole-column or table style: kept once for its rows or columns. Cells of
        // their own in it give up the attributes the style overrides, so that it shows through.
        std::vector<std::pair<ROWCOL, ROWCOL>> lines;
        if (range.IsColumns()) {
            for (ROWCOL column = range.left; column <= range.right; ++column) {
                lines.emplace_back(0, column);
                if (column == range.right) {
                    break;
                }
            }
        } else if (range.IsRows()) {
            for (ROWCOL row = range.top; row <= range.bottom; ++row) {
                lines.emplace_back(row, 0);
                if (row == range.bottom) {
                    break;
                }
            }
        } else {
            lines.emplace_back(0, 0);
        }
        for (const auto& [row, column] : lines) {
            if (record) {
                undo.push_back(StyleUndo::Entry{
                    row, column, kRowColumnStyle, FALSE,
                    StyleUndo::Capture(*this, row, column, kRowColumnStyle, FALSE)});
            }
            if (!SaveCellStyle(row, column, style, modifyMode, kRowColumnStyle)) {
                result = FALSE;
            }
        }
        if (modifyMode == kStyleOverride && style != nullptr) {
            ROWCOL firstRow = range.IsRows() ? range.top : FirstDataRow();
            ROWCOL lastRow = range.IsRows() ? range.bottom : kNoRowCol;
            ROWCOL firstColumn = range.IsColumns() ? range.left : FirstDataColumn();
            ROWCOL lastColumn = range.IsColumns() ? range.right : kNoRowCol;
            for (const auto& [row, column] :
                 store.StoredCells(firstRow, lastRow, firstColumn, lastColumn)) {
                if (record) {
                    undo.push_back(
                        StyleUndo::Entry{row, column, kCellStyle, TRUE,
                                         StyleUndo::Capture(*this, row, column, kCellStyle, TRUE)});
                }
                store.StoreStyle(row, column, style, kStyleExclude);
            }
        }
    }
    if (record && !undo.empty()) {
        RecordUndo(std::make_unique<StyleUndo>(GridKit::Text(kTextUndoChange), std::move(undo)));
    }
    InvalidateStyleCache();
    if (m_currentRow != kNoRowCol && range.Contains(m_currentRow, m_currentColumn)) {
        CGXControl* control = CurrentCellControl();
        if (control != nullptr && !control->IsModified()) {
            control->Reset();
        }
    }
    CGXRange bounds = range.Bounds(kUpToTheEnd, kUpToTheEnd);
    Invalidate(RangeRect(bounds.top, bounds.bottom, bounds.left, bounds.right), flags);
    return result;
}

BOOL CGXGridCore::ModifyNamedStyle(WORD styleId, const CGXStyle& style, int modifyMode, UINT flags,
                                   int commandType) {
    CGXStyle* base = StylesMap().LookupStyle(styleId);
    if (base == nullptr) {
        return FALSE;
    }
    if (commandType == kCommandDo) {
        RecordUndo(
            std::make_unique<NamedStyleUndo>(GridKit::Text(kTextUndoChange), styleId, *base));
    }
    base->ChangeStyle(style, modifyMode);
    InvalidateStyleCache();
    Invalidate(ViewRect(), flags);
    return TRUE;
}

BOOL CGXGridCore::SetCellValue(ROWCOL row, ROWCOL column, const CString& value, UINT flags,
                               int commandType) {
    CGXStyle style;
    style.SetValue(value);
    return ApplyStyleToRange(CGXRange(row, column), &style, kStyleOverride, kCellStyle, nullptr,
                             flags, commandType);
}

CString CGXGridCore::CellText(ROWCOL row, ROWCOL column) {
    CGXStyle style;
    LookupStyle(row, column, style);
    CGXControl* control = GetRegisteredControl(style.GetControl());
    return control != nullptr ? control->DisplayText(row, column, style) : style.GetValue();
}

CGXStylesMap& CGXGridCore::StylesMap() {
    return *Param().m_pStylesMap;
}

CGXStyle& CGXGridCore::StandardStyle() {
    return *StylesMap().LookupStyle(StylesMap().StandardStyleId());
}

CGXStyle* CGXGridCore::BaseStyle(WORD styleId) {
    return StylesMap().LookupStyle(styleId);
}

CGXCellStore& CGXGridCore::CellStore() {
    return Param().m_data;
}

BOOL CGXGridCore::WholeGridReadOnly() const {
    return Param().m_bReadOnly;
}

void CGXGridCore::SetWholeGridReadOnly(BOOL readOnly) {
    Param().m_bReadOnly = readOnly;
}
