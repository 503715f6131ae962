#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/CNotSupportedException.h"
#include "platform/grid/CGXArchive.h"
#include "platform/grid/CGXArchiveException.h"
#include "platform/grid/CGXBitmap.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/CGXStylesMap.h"
#include "results/CGXBrowseGridArrowRowHeader.h"
#include "results/CGXDbParam.h"
#include "tests/results/InMemoryBrowserGrid.h"

namespace {

std::vector<ROWCOL> RecordsShown(CGXBrowserGrid& grid) {
    std::vector<ROWCOL> records;
    for (ROWCOL row = 1; row <= grid.CurrentRowCount(); ++row) {
        records.push_back(grid.RecordOfRow(row));
    }
    return records;
}

std::vector<ROWCOL> FieldsShown(CGXBrowserGrid& grid) {
    std::vector<ROWCOL> fields;
    for (ROWCOL column = 1; column <= grid.CurrentColumnCount(); ++column) {
        fields.push_back(grid.FieldOfColumn(column));
    }
    return fields;
}

// The text a record's field shows in the source ("" for records the source does not have).
std::string SourceText(ROWCOL record, ROWCOL field, int records, int fields) {
    if (record < 1 || record > static_cast<ROWCOL>(records) || field < 1 ||
        field > static_cast<ROWCOL>(fields)) {
        return "";
    }
    return InMemoryBrowserGrid::FieldText(static_cast<int>(record - 1),
                                          static_cast<int>(field - 1));
}

// Records what the grid draws, as marks in row header cells.
class RecordingPainter : public CGXPainter {
  public:
    struct Mark {
        int id;
        int x;
        int y;
    };
    void FillRect(const RECT&, COLORREF) override {}
    void FillPattern(const RECT&, int, COLORREF, COLORREF) override {}
    void DrawLine(int, int, int, int, const CGXPen&) override {}
    void DrawText(const RECT&, const CString&, const CGXFont&, COLORREF, UINT) override {}
    void DrawBitmap(const CGXBitmap& bitmap, int x, int y, COLORREF transparent) override {
        EXPECT_EQ(transparent, 0xC0C0C0u);
        for (int id : {CGXBrowseGridArrowRowHeader::kPencil, CGXBrowseGridArrowRowHeader::kStar,
                       CGXBrowseGridArrowRowHeader::kArrow}) {
            if (bitmap.Pixels() == CGXBitmap::FromResource(id).Pixels()) {
                marks.push_back({id, x, y});
            }
        }
    }
    void PushClip(const RECT&) override {}
    void PopClip() override {}

    std::vector<Mark> marks;
};

class BrowserGridTest : public ::testing::Test {
  protected:
    static constexpr int kRecords = 6;
    static constexpr int kFields = 3;

    void Prepare(InMemoryBrowserGrid& grid, BOOL allowNewRecords = FALSE) {
        grid.PrepareGrid();
        grid.GetBrowseParam()->m_bAllowNewRecords = allowNewRecords;
        grid.SetViewSize(400, 400);
    }
};

TEST_F(BrowserGridTest, MapsFollowInsertsRemovalsMovesAndSortsWithoutReorderingTheSource) {
    using Operation = std::function<void(CGXBrowserGrid&)>;
    const std::vector<CGXSortKey> descending = {{1, 1}};
    const std::vector<CGXSortKey> rowOneDescending = {{1, 1}};
    struct Case {
        const char* name;
        Operation operation;
        std::vector<ROWCOL> records;
        std::vector<ROWCOL> fields;
    };
    const Case cases[] = {
        {"nothing", [](CGXBrowserGrid&) {}, {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        {"move rows 1-2 before row 5",
         [](CGXBrowserGrid& g) { g.MoveRows(1, 2, 5); },
         {3, 4, 1, 2, 5, 6},
         {1, 2, 3}},
        {"move row 5 before row 2",
         [](CGXBrowserGrid& g) { g.MoveRows(5, 5, 2); },
         {1, 5, 2, 3, 4, 6},
         {1, 2, 3}},
        {"insert 2 rows at row 3",
         [](CGXBrowserGrid& g) { g.InsertRows(3, 2); },
         {1, 2, 7, 8, 3, 4, 5, 6},
         {1, 2, 3}},
        {"remove rows 2-3",
         [](CGXBrowserGrid& g) { g.DeleteGridRows(2, 3); },
         {1, 4, 5, 6},
         {1, 2, 3}},
        {"sort all rows descending",
         [&](CGXBrowserGrid& g) { g.SortRowRange(CGXRange::Table(), descending); },
         {6, 5, 4, 3, 2, 1},
         {1, 2, 3}},
        {"sort rows 2-4 descending",
         [&](CGXBrowserGrid& g) { g.SortRowRange(CGXRange::Rows(2, 4), descending); },
         {1, 4, 3, 2, 5, 6},
         {1, 2, 3}},
        {"move, then sort rows 1-3 descending",
         [&](CGXBrowserGrid& g) {
             g.MoveRows(6, 6, 1);
             g.SortRowRange(CGXRange::Rows(1, 3), descending);
         },
         {6, 2, 1, 3, 4, 5},
         {1, 2, 3}},
        {"move column 1 after column 3",
         [](CGXBrowserGrid& g) { g.MoveColumns(1, 1, 4); },
         {1, 2, 3, 4, 5, 6},
         {2, 3, 1}},
        {"insert a column at 2",
         [](CGXBrowserGrid& g) { g.InsertColumns(2, 1); },
         {1, 2, 3, 4, 5, 6},
         {1, 4, 2, 3}},
        {"remove column 1",
         [](CGXBrowserGrid& g) { g.DeleteGridColumns(1, 1); },
         {1, 2, 3, 4, 5, 6},
         {2, 3}},
        {"sort all columns by row 1 descending",
         [&](CGXBrowserGrid& g) { g.SortColumnRange(CGXRange::Table(), rowOneDescending); },
         {1, 2, 3, 4, 5, 6},
         {3, 2, 1}},
        // The column outside the sorted range keeps the field it showed.
        {"move column 3 first, then sort columns 2-3",
         [&](CGXBrowserGrid& g) {
             g.MoveColumns(3, 3, 1);
             g.SortColumnRange(CGXRange::Columns(2, 3), rowOneDescending);
         },
         {1, 2, 3, 4, 5, 6},
         {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryBrowserGrid grid(kRecords, kFields, 500);
        Prepare(grid);
        c.operation(grid);
        EXPECT_EQ(RecordsShown(grid), c.records);
        EXPECT_EQ(FieldsShown(grid), c.fields);
        // What the cells show follows the maps.
        for (ROWCOL row = 1; row <= grid.CurrentRowCount(); ++row) {
            for (ROWCOL column = 1; column <= grid.CurrentColumnCount(); ++column) {
                EXPECT_EQ(grid.CellText(row, column),
                          SourceText(grid.RecordOfRow(row), grid.FieldOfColumn(column), kRecords,
                                     kFields))
                    << "row " << row << ", column " << column;
            }
        }
    }
}

TEST_F(BrowserGridTest, PositionsOutsideTheMapsAndOpenEndedOnesMapToThemselves) {
    InMemoryBrowserGrid grid(kRecords, kFields, 500);
    Prepare(grid);
    grid.MoveRows(1, 1, 3);
    grid.MoveColumns(1, 1, 3);
    for (ROWCOL position : {ROWCOL{0}, ROWCOL{40}, ROWCOL{0x7FFFFFFF}, kUpToTheEnd, kNoRowCol}) {
        EXPECT_EQ(grid.RecordOfRow(position), position);
        EXPECT_EQ(grid.FieldOfColumn(position), position);
    }
    EXPECT_EQ(grid.RecordOfRow(1), 2u);
    EXPECT_EQ(grid.FieldIndexOfColumn(0), -1) << "the row header column shows no field";
    EXPECT_EQ(grid.RecordIndexOfRow(2), 0);
}

TEST_F(BrowserGridTest, RowCountAndAppendRowInTheCountingAndFinalStates) {
    struct Case {
        const char* name;
        int records;
        BOOL allowNew;
        BOOL readOnly;
        BOOL toTheEnd;
        int editMode;
        ROWCOL displayed;
        ROWCOL newRecordRow;
    };
    const Case cases[] = {
        {"counting: the first block, no append row", 1200, TRUE, FALSE, FALSE, 0, 500, kNoRowCol},
        {"final: the records and the append row", 1200, TRUE, FALSE, TRUE, 0, 1201, 1201},
        {"final, adding a record: a fresh append row", 1200, TRUE, FALSE, TRUE, 2, 1202, 1201},
        {"final, no new records", 1200, FALSE, FALSE, TRUE, 0, 1200, kNoRowCol},
        {"final, the whole grid read-only", 1200, TRUE, TRUE, TRUE, 0, 1200, kNoRowCol},
        {"a block exactly: final at once", 500, TRUE, FALSE, FALSE, 0, 501, 501},
        {"no records: only the append row", 0, TRUE, FALSE, FALSE, 0, 1, 1},
        {"no records, no new ones", 0, FALSE, FALSE, FALSE, 0, 0, kNoRowCol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryBrowserGrid grid(c.records, kFields, 500);
        Prepare(grid, c.allowNew);
        grid.SetWholeGridReadOnly(c.readOnly);
        if (c.toTheEnd) {
            ASSERT_TRUE(grid.PlaceCurrentCell(1, 1));
            grid.StepCurrentCell(kMoveLastRow, 1, TRUE);
        }
        grid.GetBrowseParam()->m_nEditMode = c.editMode;
        EXPECT_EQ(grid.DisplayedRowCount(), c.displayed);
        EXPECT_EQ(grid.CurrentRowCount(), c.displayed);
        EXPECT_EQ(grid.NewRecordRow(), c.newRecordRow);
    }
}

TEST_F(BrowserGridTest, MovingDownReachesTheNextBlockOnlyWhenTheGridNeedsIt) {
    InMemoryBrowserGrid grid(1200, kFields, 500);
    Prepare(grid);
    EXPECT_EQ(grid.reaches, 1);
    ASSERT_TRUE(grid.PlaceCurrentCell(1, 1));
    // The counts the grid shows while the current cell goes down one row at a time.
    std::vector<ROWCOL> counts = {grid.CurrentRowCount()};
    ROWCOL countAt400 = 0;
    ROWCOL row = 1;
    ROWCOL column = 0;
    while (grid.StepCurrentCell(kMoveDown, 1, TRUE)) {
        ASSERT_TRUE(grid.GetCurrentCell(row, column));
        if (grid.CurrentRowCount() != counts.back()) {
            counts.push_back(grid.CurrentRowCount());
            EXPECT_GT(row, 450u) << "reached long before the view needed it";
        }
        if (row == 400) {
            countAt400 = grid.CurrentRowCount();
        }
    }
    EXPECT_EQ(counts, (std::vector<ROWCOL>{500, 1000, 1200}));
    EXPECT_EQ(countAt400, 500u);
    EXPECT_EQ(row, 1200u);
    EXPECT_EQ(grid.reaches, 3);
    EXPECT_TRUE(grid.GetBrowseParam()->IsRecordCountFinal());
    EXPECT_EQ(grid.CellText(1200, 1), "r1199f0");
}

TEST_F(BrowserGridTest, NavigationCommandsAreEnabledWhereTheyCanMove) {
    InMemoryBrowserGrid unprepared(3, kFields, 500);
    for (UINT id : {CGXBrowserGrid::kRecordFirst, CGXBrowserGrid::kRecordLast,
                    CGXBrowserGrid::kRecordNext, CGXBrowserGrid::kRecordPrev}) {
        EXPECT_FALSE(unprepared.IsRecordCommandEnabled(id)) << "no parameters: " << id;
    }

    InMemoryBrowserGrid grid(3, kFields, 500);
    Prepare(grid);
    struct Case {
        ROWCOL row;  // 0: no current cell
        BOOL first, last, next, prev;
    };
    const Case cases[] = {
        {0, TRUE, TRUE, TRUE, TRUE},
        {1, FALSE, TRUE, TRUE, FALSE},
        {2, TRUE, TRUE, TRUE, TRUE},
        {3, TRUE, FALSE, FALSE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        if (c.row == 0) {
            grid.PlaceCurrentCell(0, 0);
            ROWCOL r = 0;
            ROWCOL col = 0;
            ASSERT_FALSE(grid.GetCurrentCell(r, col));
        } else {
            ASSERT_TRUE(grid.PlaceCurrentCell(c.row, 2));
        }
        EXPECT_EQ(grid.IsRecordCommandEnabled(CGXBrowserGrid::kRecordFirst), c.first);
        EXPECT_EQ(grid.IsRecordCommandEnabled(CGXBrowserGrid::kRecordLast), c.last);
        EXPECT_EQ(grid.IsRecordCommandEnabled(CGXBrowserGrid::kRecordNext), c.next);
        EXPECT_EQ(grid.IsRecordCommandEnabled(CGXBrowserGrid::kRecordPrev), c.prev);
    }

    // The commands move the current cell and keep its column.
    ROWCOL row = 0;
    ROWCOL column = 0;
    grid.PlaceCurrentCell(2, 2);
    EXPECT_TRUE(grid.RunRecordCommand(CGXBrowserGrid::kRecordNext));
    ASSERT_TRUE(grid.GetCurrentCell(row, column));
    EXPECT_EQ(row, 3u);
    EXPECT_EQ(column, 2u);
    EXPECT_TRUE(grid.RunRecordCommand(CGXBrowserGrid::kRecordFirst));
    grid.GetCurrentCell(row, column);
    EXPECT_EQ(row, 1u);
    EXPECT_TRUE(grid.RunRecordCommand(CGXBrowserGrid::kRecordPrev)) << "handled, disabled";
    grid.GetCurrentCell(row, column);
    EXPECT_EQ(row, 1u);
    EXPECT_FALSE(grid.RunRecordCommand(32776)) << "not a navigation command";

    // Last record reaches every record of a source that is still counting.
    InMemoryBrowserGrid counting(1200, kFields, 500);
    Prepare(counting);
    counting.PlaceCurrentCell(1, 1);
    counting.RunRecordCommand(CGXBrowserGrid::kRecordLast);
    counting.GetCurrentCell(row, column);
    EXPECT_EQ(row, 1200u);
    EXPECT_FALSE(counting.IsRecordCommandEnabled(CGXBrowserGrid::kRecordNext));
}

TEST_F(BrowserGridTest, TheCurrentCellStaysOutOfTheRowHeadersAndCarriesTheCurrentRecord) {
    InMemoryBrowserGrid grid(kRecords, kFields, 500);
    Prepare(grid);
    ROWCOL row = 0;
    ROWCOL column = 0;
    ASSERT_TRUE(grid.PlaceCurrentCell(2, 0));
    ASSERT_TRUE(grid.GetCurrentCell(row, column));
    EXPECT_EQ(column, 1u) << "the first data column";
    EXPECT_EQ(grid.GetBrowseParam()->m_nCurrentRecordRow, 2u);
    grid.PlaceCurrentCell(2, 3);
    EXPECT_EQ(grid.GetBrowseParam()->m_nCurrentRecordRow, 2u);
    grid.PlaceCurrentCell(5, 3);
    EXPECT_EQ(grid.GetBrowseParam()->m_nCurrentRecordRow, 5u);

    // A grid without data columns has no cell to take.
    InMemoryBrowserGrid empty(kRecords, 0, 500);
    Prepare(empty);
    empty.PlaceCurrentCell(1, 0);
    EXPECT_FALSE(empty.GetCurrentCell(row, column));
}

TEST_F(BrowserGridTest, RowHeadersShowArrowPencilAndStarCentredInTheCell) {
    InMemoryBrowserGrid grid(3, kFields, 500);
    Prepare(grid, TRUE);
    ASSERT_EQ(grid.NewRecordRow(), 4u) << "three records, final at once";
    ASSERT_TRUE(grid.PlaceCurrentCell(2, 1));
    auto paint = [&grid] {
        RecordingPainter painter;
        grid.PaintGrid(painter, RECT{0, 0, 400, 400});
        return painter.marks;
    };
    using Marks = std::vector<RecordingPainter::Mark>;
    auto ids = [](const Marks& marks) {
        std::vector<int> result;
        for (const auto& mark : marks) {
            result.push_back(mark.id);
        }
        return result;
    };
    Marks browsing = paint();
    ASSERT_EQ(ids(browsing), (std::vector<int>{CGXBrowseGridArrowRowHeader::kArrow,
                                               CGXBrowseGridArrowRowHeader::kStar}));
    // Centred in the 22-pixel-wide header of row 2.
    RECT header = grid.CellRect(2, 0);
    EXPECT_EQ(header.Width(), 22);
    EXPECT_EQ(browsing[0].x, header.left + (22 - 12) / 2);
    EXPECT_EQ(browsing[0].y, header.top + std::max((header.Height() - 12) / 2, 1));
    EXPECT_EQ(browsing[1].y, grid.CellRect(4, 0).top + std::max((header.Height() - 12) / 2, 1))
        << "the star on the append row";

    grid.GetBrowseParam()->m_nEditMode = 1;
    EXPECT_EQ(ids(paint()), (std::vector<int>{CGXBrowseGridArrowRowHeader::kPencil,
                                              CGXBrowseGridArrowRowHeader::kStar}));
    grid.GetBrowseParam()->m_nEditMode = 0;
    grid.GetBrowseParam()->m_bAllowNewRecords = FALSE;
    EXPECT_EQ(ids(paint()), (std::vector<int>{CGXBrowseGridArrowRowHeader::kArrow}));

    // Too narrow a header shows no mark.
    grid.AssignColumnWidths(0, 0, 11);
    EXPECT_TRUE(paint().empty());
}

TEST_F(BrowserGridTest, SetUpBrowsingChangesTheParametersOnlyOnce) {
    InMemoryBrowserGrid grid(kRecords, kFields, 500);
    Prepare(grid);
    CGXBrowseParam& param = *grid.GetBrowseParam();
    EXPECT_EQ(grid.ColumnWidth(0), 22);
    EXPECT_EQ(grid.ClipboardFlags(), kClipboardText) << "plain text, no cell styles";
    EXPECT_TRUE(param.m_bBrowseSetUpDone);
    EXPECT_FALSE(param.m_bScrollFollowsThumb);
    EXPECT_FALSE(param.m_bRowDragMove);
    EXPECT_FALSE(param.m_bRowNumbers);
    EXPECT_EQ(param.m_wRowResize, 1);
    EXPECT_EQ(param.m_nRemoveRowsUndo, 0);
    const CGXStyle* rowHeader = grid.BaseStyle(grid.StylesMap().RowHeaderStyleId());
    ASSERT_NE(rowHeader, nullptr);
    EXPECT_EQ(rowHeader->GetControl(), kControlBrowseRowHeader);
    EXPECT_FALSE(rowHeader->GetEnabled());
    EXPECT_NE(dynamic_cast<CGXBrowseGridArrowRowHeader*>(grid.CellControl(1, 0)), nullptr);
    const CGXStyle* columnHeader = grid.BaseStyle(grid.StylesMap().ColumnHeaderStyleId());
    EXPECT_FALSE(columnHeader->GetEnabled());

    param.m_bScrollFollowsThumb = TRUE;
    grid.AssignColumnWidths(0, 0, 40);
    grid.SetUpBrowsing();
    EXPECT_TRUE(param.m_bScrollFollowsThumb);
    EXPECT_EQ(grid.ColumnWidth(0), 40);
    EXPECT_NE(grid.GetRegisteredControl(kControlBrowseRowHeader), nullptr);
}

TEST_F(BrowserGridTest, ParametersStoreAndCopyTheirBrowseState) {
    CGXDbParam stored;
    stored.m_pStylesMap = std::make_unique<CGXStylesMap>();
    stored.m_bBrowseSetUpDone = TRUE;
    stored.m_columnToField.Assign({0, 3, 1, 2});
    stored.m_pStoredObject = std::make_unique<CGXBrowseParam>();
    stored.m_wBooleanStyle = stored.m_pStylesMap->RegisterStyle(CGXDbParam::kBooleanStyleName,
                                                                CGXStyle().SetControl(52523));
    CGXArchive out;
    stored.Serialize(out);

    CGXDbParam read;
    CGXArchive in(out.Bytes());
    read.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(read.m_bBrowseSetUpDone);
    EXPECT_EQ(read.m_columnToField.Entries(), (std::vector<PositionMap::Position>{0, 3, 1, 2}));
    ASSERT_NE(read.m_pStoredObject, nullptr);
    EXPECT_EQ(read.m_pStoredObject->ClassName(), "CGXBrowseParam");
    EXPECT_NE(read.m_wBooleanStyle, 0) << "looked up again by its name";
    EXPECT_EQ(read.m_wBooleanStyle, read.m_pStylesMap->FindStyleId(CGXDbParam::kBooleanStyleName));

    // Newer stored forms than the reader knows are refused.
    struct Newer {
        const char* name;
        WORD browseVersion;
        WORD dbVersion;
    };
    for (const Newer& newer : {Newer{"browse 3", 3, 1}, Newer{"database 2", 2, 2}}) {
        SCOPED_TRACE(newer.name);
        CGXArchive bytes;
        CGXGridParam base;
        base.m_pStylesMap = std::make_unique<CGXStylesMap>();
        base.Serialize(bytes);
        bytes << newer.browseVersion << BYTE{1};
        bytes.WriteObject(nullptr);
        bytes << newer.dbVersion;
        bytes.WriteArray({});
        CGXDbParam target;
        CGXArchive loading(bytes.Bytes());
        try {
            target.Serialize(loading);
            ADD_FAILURE() << "read a newer form";
        } catch (const CGXArchiveException& error) {
            EXPECT_EQ(error.GetCause(), CGXArchiveException::badSchema);
        }
    }

    // A copy takes the options, not the state of the records.
    CGXDbParam source;
    source.m_bPasteRanges = TRUE;
    source.m_nMaxColumnChars = 40;
    source.m_bAllowNewRecords = FALSE;
    source.m_nWaitCursorThreshold = 7;
    source.m_bLongBinaryAsText = FALSE;
    source.m_wDateStyle = 9;
    source.SetRecordCount(RecordCount::Partial, 99);
    source.m_nEditMode = 1;
    CGXDbParam copy;
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.m_bPasteRanges);
    EXPECT_EQ(copy.m_nMaxColumnChars, 40);
    EXPECT_FALSE(copy.m_bAllowNewRecords);
    EXPECT_EQ(copy.m_nWaitCursorThreshold, 7);
    EXPECT_FALSE(copy.m_bLongBinaryAsText);
    EXPECT_EQ(copy.m_wDateStyle, 9);
    EXPECT_EQ(copy.LastSeenRecord(), -1);
    EXPECT_EQ(copy.m_nEditMode, 0);
}

// The record state machine as far as a read-only browse needs it: the hooks that start, show,
// write and end an edit of one record.
TEST_F(BrowserGridTest, ARecordIsEditedInTheBufferAndWrittenWhenSaved) {
    InMemoryBrowserGrid grid(kRecords, kFields, 500);
    Prepare(grid);
    CGXBrowseParam& param = *grid.GetBrowseParam();
    CString error;
    EXPECT_FALSE(grid.SaveRecordChanges(&error));
    EXPECT_EQ(error, "Error: must enter Edit or AddNew mode before updating.");
    EXPECT_THROW(grid.BeginNewRecord(), CNotSupportedException) << "no new records";

    grid.BeginRecordEdit(2);
    ASSERT_EQ(param.m_nEditMode, 1);
    ROWCOL row = 0;
    ROWCOL column = 0;
    ASSERT_TRUE(grid.GetCurrentCell(row, column));
    EXPECT_EQ(row, 2u);
    CGXStyle typed;
    typed.SetValue("typed");
    EXPECT_TRUE(grid.SaveCellStyle(2, 2, &typed, kStyleOverride, kCellStyle));
    EXPECT_EQ(grid.CellText(2, 2), "typed") << "the pending value is shown";
    EXPECT_EQ(grid.CellText(3, 2), "r2f1");
    EXPECT_FALSE(grid.SaveCellStyle(3, 2, &typed, kStyleOverride, kCellStyle))
        << "other data cells are refused";

    // Leaving the row saves the record: the browse layer writes into the grid's own store.
    ASSERT_TRUE(grid.PlaceCurrentCell(4, 1));
    EXPECT_EQ(param.m_nEditMode, 0);
    EXPECT_FALSE(grid.m_bRecordSaved) << "the saved row was repainted as the cell left it";
    const CGXStyle* written = grid.CellStore().GetStyle(2, 2);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetValue(), "typed");
    EXPECT_EQ(grid.CellText(2, 2), "r1f1") << "the source shows its own value again";

    // A discarded edit writes nothing.
    grid.BeginRecordEdit(5);
    grid.SaveCellStyle(5, 1, &typed, kStyleOverride, kCellStyle);
    grid.DiscardRecordChanges();
    EXPECT_EQ(param.m_nEditMode, 0);
    EXPECT_EQ(grid.CellText(5, 1), "r4f0");
    EXPECT_EQ(grid.CellStore().GetStyle(5, 1), nullptr);
}

// A source that keeps the values of its field 1 as objects: it takes them into the edit buffer
// itself and writes them as objects.
class ObjectFieldGrid : public InMemoryBrowserGrid {
  public:
    struct Picture : CGXObject {
        explicit Picture(CString data) : bytes(std::move(data)) {}
        std::string ClassName() const override { return "Picture"; }
        void Serialize(CGXArchive&) override {}
        CString bytes;
    };
    using InMemoryBrowserGrid::InMemoryBrowserGrid;

    BOOL TakeFieldValue(const CGXStyle& style, short field) override {
        if (field != 1) {
            return FALSE;
        }
        FieldEdit& entry = GetBrowseParam()->EditEntry(field);
        entry.object = std::make_unique<Picture>(style.GetValue());
        entry.changed = TRUE;
        return TRUE;
    }
    void WriteFieldObject(ROWCOL row, ROWCOL column, const CGXObject* object) override {
        written.push_back(std::to_string(row) + "," + std::to_string(column) + "," +
                          dynamic_cast<const Picture&>(*object).bytes);
    }
    void WriteFieldText(ROWCOL row, ROWCOL column, const CString& text) override {
        written.push_back(std::to_string(row) + "," + std::to_string(column) + "," + text);
    }

    std::vector<std::string> written;
};

TEST_F(BrowserGridTest, AFieldHeldAsAnObjectShowsBinaryWhilePendingAndIsWrittenAsOne) {
    ObjectFieldGrid grid(kRecords, kFields, 500);
    Prepare(grid);
    CGXControl* control = nullptr;
    ASSERT_TRUE(grid.PlaceCurrentCell(3, 2));
    control = grid.CurrentCellControl();
    control->SetCurrentText("\x89PNG");
    ASSERT_TRUE(grid.SyncCurrentCellEdit(TRUE));
    grid.PlaceCurrentCell(3, 3);
    grid.CurrentCellControl()->SetCurrentText("text");
    ASSERT_TRUE(grid.SyncCurrentCellEdit(TRUE));
    EXPECT_EQ(grid.GetBrowseParam()->m_nEditMode, 1);
    EXPECT_EQ(grid.CellText(3, 2), "Binary");
    EXPECT_EQ(grid.CellText(3, 3), "text");
    EXPECT_EQ(grid.CellText(4, 2), "r3f1");

    ASSERT_TRUE(grid.PlaceCurrentCell(5, 1));
    EXPECT_EQ(grid.written, (std::vector<std::string>{"3,2,\x89PNG", "3,3,text"}));
    EXPECT_EQ(grid.GetBrowseParam()->m_nEditMode, 0);
    EXPECT_EQ(grid.CellText(3, 2), "r2f1") << "the source's own value once written";
}

TEST_F(BrowserGridTest, DeletingSelectedRecordsNeedsWholeRowsAndAnEditableSource) {
    InMemoryBrowserGrid grid(kRecords, kFields, 500);
    Prepare(grid);
    grid.SelectRange(CGXRange(2, 1, 3, 2));
    grid.DeleteSelectedRecords();
    EXPECT_EQ(RecordsShown(grid), (std::vector<ROWCOL>{1, 2, 3, 4, 5, 6})) << "cells, not rows";
    grid.SelectRange(CGXRange::Columns(1, 1));
    grid.SelectRange(CGXRange::Rows(2, 3), TRUE);
    grid.DeleteSelectedRecords();
    EXPECT_EQ(RecordsShown(grid), (std::vector<ROWCOL>{1, 2, 3, 4, 5, 6}))
        << "whole columns are selected too";
    grid.SetWholeGridReadOnly(TRUE);
    grid.SelectRange(CGXRange::Rows(2, 3));
    grid.DeleteSelectedRecords();
    EXPECT_EQ(RecordsShown(grid), (std::vector<ROWCOL>{1, 2, 3, 4, 5, 6})) << "read-only";
    grid.SetWholeGridReadOnly(FALSE);
    grid.SelectRange(CGXRange::Rows(2, 3));
    grid.SelectRange(CGXRange::Rows(5, 5), TRUE);
    grid.DeleteSelectedRecords();
    EXPECT_EQ(RecordsShown(grid), (std::vector<ROWCOL>{1, 4, 6}));
    EXPECT_EQ(grid.UndoListSize(), 0u) << "deleted rows cannot be taken back";
}

}  // namespace
