#include <gtest/gtest.h>

#include "platform/grid/CGXCheckBoxControl.h"
#include "tests/grid/GridTestSupport.h"

namespace {

constexpr WORD kBooleanFieldsName = 52771;
constexpr WORD kDeletedRowsName = 52779;

TEST(StyleTest, MergingFollowsTheModifyModeAttributeByAttribute) {
    CGXStyle base;
    base.SetValue("old").SetReadOnly(TRUE).SetFont(CGXFont().SetFaceName("Arial").SetSize(10));
    CGXStyle change;
    change.SetValue("new").SetEnabled(FALSE).SetFont(CGXFont().SetWeight(700));
    struct Case {
        int mode;
        const char* value;
        BOOL hasReadOnly;
        BOOL hasEnabled;
        BOOL hasFace;
        BOOL hasWeight;
    } cases[] = {
        {kStyleOverride, "new", TRUE, TRUE, TRUE, TRUE},
        {kStyleApplyNew, "old", TRUE, TRUE, TRUE, TRUE},
        {kStyleCopy, "new", FALSE, TRUE, FALSE, TRUE},
        {kStyleExclude, "", TRUE, FALSE, TRUE, FALSE},
        {kStyleRemove, "", FALSE, FALSE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        CGXStyle style = base;
        style.ChangeStyle(change, c.mode);
        EXPECT_EQ(style.GetValue(), c.value) << c.mode;
        EXPECT_EQ(style.HasReadOnly(), c.hasReadOnly) << c.mode;
        EXPECT_EQ(style.HasEnabled(), c.hasEnabled) << c.mode;
        EXPECT_EQ(style.GetFont().HasFaceName(), c.hasFace) << c.mode;
        EXPECT_EQ(style.GetFont().HasWeight(), c.hasWeight) << c.mode;
    }
}

// A column whose style is set before the grid has any rows: every row reached later shows it.
TEST(StyleTest, ColumnStylesHoldForRowsReachedLaterAndTakeNoRoomPerCell) {
    SourceGrid grid(1200, 3, 500);
    CGXStyle boolean;
    boolean.SetControl(kControlCheckBox3d)
        .SetHorizontalAlignment(kAlignCenter)
        .SetVerticalAlignment(kAlignMiddle);
    WORD booleanId = grid.StylesMap().RegisterStyle(kBooleanFieldsName, boolean);
    EXPECT_EQ(grid.StylesMap().StyleName(booleanId), "Boolean Fields");

    CGXStyle column;
    column.SetBaseStyle(booleanId).SetMaxLength(4);
    ASSERT_EQ(grid.CurrentRowCount(), 0u);
    ASSERT_TRUE(grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &column, kStyleOverride));
    CGXStyle dataCells;
    dataCells.SetReadOnly(TRUE).SetFont(
        CGXFont().SetFaceName("MS Sans Serif").SetSize(8).SetWeight(400));
    ASSERT_TRUE(grid.ApplyStyleToRange(CGXRange::Columns(1, 3), &dataCells, kStyleOverride));

    grid.ReachRowsUpTo(kUpToTheEnd, 0);
    CGXStyle style;
    grid.LookupStyle(1150, 2, style);
    EXPECT_EQ(style.GetControl(), kControlCheckBox3d);
    EXPECT_EQ(style.GetHorizontalAlignment(), kAlignCenter);
    EXPECT_EQ(style.GetMaxLength(), 4);
    EXPECT_TRUE(style.GetReadOnly());
    EXPECT_EQ(style.GetValue(), SourceGrid::ValueOf(1150, 2));
    EXPECT_EQ(grid.CellStore().CellCount(), 3u) << "only the three header cells are stored";

    // The headers keep their own base style; the column styles hold for data cells only.
    CGXStyle header;
    grid.LookupStyle(0, 2, header);
    EXPECT_EQ(header.GetControl(), kControlHeader);
    EXPECT_FALSE(header.GetReadOnly());
    EXPECT_EQ(header.GetValue(), "F2");
}

TEST(StyleTest, CompositionGoesCellColumnRowBaseStylesHeaderStyleThenStandard) {
    CGXGridCore grid;
    FillPlainGrid(grid, 10, 3);
    CGXStyle deleted;
    deleted.SetTextColor(RGB(0xC0, 0xC0, 0xC0)).SetInterior(CGXBrush{4, 0, RGB(255, 255, 255)});
    deleted.SetEnabled(FALSE);
    WORD deletedId = grid.StylesMap().RegisterStyle(kDeletedRowsName, deleted);
    CGXStyle derived;
    derived.SetBaseStyle(deletedId).SetHorizontalAlignment(kAlignRight);
    WORD derivedId = grid.StylesMap().RegisterStyle(52772, derived);

    CGXStyle cell;
    cell.SetBaseStyle(derivedId).SetTextColor(RGB(255, 0, 0));
    grid.ApplyStyleToRange(CGXRange(4, 2), &cell, kStyleOverride);
    CGXStyle columnStyle;
    columnStyle.SetHorizontalAlignment(kAlignCenter).SetMaxLength(9);
    grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &columnStyle, kStyleOverride);
    CGXStyle rowStyle;
    rowStyle.SetMaxLength(5).SetVerticalAlignment(kAlignBottom);
    grid.ApplyStyleToRange(CGXRange::Rows(4, 4), &rowStyle, kStyleOverride);
    grid.StandardStyle().SetFont(CGXFont().SetFaceName("Courier New"));

    CGXStyle style;
    grid.LookupStyle(4, 2, style);
    EXPECT_EQ(style.GetTextColor(), RGB(255, 0, 0)) << "the cell's own";
    EXPECT_EQ(style.GetHorizontalAlignment(), kAlignCenter) << "the column's, over the base";
    EXPECT_EQ(style.GetMaxLength(), 9) << "the column's, over the row's";
    EXPECT_EQ(style.GetVerticalAlignment(), kAlignBottom) << "the row's";
    EXPECT_FALSE(style.GetEnabled()) << "the base style's base";
    EXPECT_EQ(style.GetInterior().pattern, 4);
    EXPECT_EQ(style.GetFont().GetFaceName(), "Courier New") << "Standard";
    EXPECT_EQ(style.GetValue(), "4,2");

    grid.ModifyNamedStyle(grid.StylesMap().ColumnHeaderStyleId(),
                          CGXStyle().SetFont(CGXFont().SetFaceName("MS Sans Serif").SetWeight(400)),
                          kStyleOverride);
    grid.StandardStyle().SetFont(CGXFont().SetSize(11));
    grid.LookupStyle(0, 2, style);
    EXPECT_EQ(style.GetFont().GetFaceName(), "MS Sans Serif");
    EXPECT_EQ(style.GetFont().GetSize(), 11) << "a size the header style leaves open";

    // Base styles naming each other end the chain instead of looping.
    grid.BaseStyle(deletedId)->SetBaseStyle(derivedId);
    grid.LookupStyle(4, 2, style);
    EXPECT_FALSE(style.GetEnabled());
}

TEST(StyleTest, AWholeColumnOverrideWinsOverTheCellsOwnAttributes) {
    CGXGridCore grid;
    FillPlainGrid(grid, 5, 2);
    grid.ApplyStyleToRange(CGXRange(3, 1), &CGXStyle().SetReadOnly(FALSE).SetTextColor(1),
                           kStyleOverride);
    grid.ApplyStyleToRange(CGXRange::Columns(1, 1), &CGXStyle().SetReadOnly(TRUE), kStyleOverride);
    CGXStyle style;
    grid.LookupStyle(3, 1, style);
    EXPECT_TRUE(style.GetReadOnly());
    EXPECT_EQ(style.GetTextColor(), 1u);
    EXPECT_FALSE(grid.StoreCellText(3, 1, "changed"));
    EXPECT_EQ(grid.CellText(3, 1), "3,1");
}

TEST(StyleTest, TheCheckBoxIsTickedForItsCheckedValueAndHeadersHaveNoBordersWhenAsked) {
    struct Case {
        const char* value;
        const char* checkedValue;
        BOOL ticked;
    } cases[] = {
        {"TRUE", "TRUE", TRUE}, {"FALSE", "TRUE", FALSE}, {"true", "TRUE", FALSE},
        {"1", nullptr, TRUE},   {"", "TRUE", FALSE},
    };
    for (const Case& c : cases) {
        CGXStyle style;
        style.SetValue(c.value);
        if (c.checkedValue != nullptr) {
            style.SetUserAttribute(kAttrCheckboxChecked, c.checkedValue);
        }
        EXPECT_EQ(CGXCheckBoxControl::IsChecked(style), c.ticked) << c.value;
    }

    GridKit::SetGridLineSettings(1, PS_DOT, TRUE);
    CGXGridCore borderless;
    borderless.PrepareGrid();
    GridKit::SetGridLineSettings(0, PS_SOLID, FALSE);
    CGXGridCore plain;
    plain.PrepareGrid();
    for (WORD id : {borderless.StylesMap().RowHeaderStyleId(),
                    borderless.StylesMap().ColumnHeaderStyleId()}) {
        const CGXStyle* header = borderless.BaseStyle(id);
        for (auto side : {CGXStyle::kBorderTop, CGXStyle::kBorderLeft, CGXStyle::kBorderBottom,
                          CGXStyle::kBorderRight}) {
            ASSERT_TRUE(header->HasBorder(side));
            EXPECT_EQ(header->GetBorder(side).style, PS_NULL);
        }
        EXPECT_FALSE(plain.BaseStyle(id)->HasBorder(CGXStyle::kBorderTop));
    }
    EXPECT_EQ(borderless.GridLinePen().style, PS_DOT);
    EXPECT_EQ(plain.GridLinePen().style, PS_SOLID);
}

}  // namespace
