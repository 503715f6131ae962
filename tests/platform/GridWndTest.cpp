#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <set>
#include <utility>

#include "platform/CDialog.h"
#include "platform/CNotSupportedException.h"
#include "platform/WindowStyles.h"
#include "platform/grid/CGXCheckBoxControl.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXGridWnd.h"
#include "platform/grid/CGXPainter.h"
#include "platform/grid/GridWidget.h"
#include "tests/platform/GridHostDialog.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

// Records whose rows come into existence block by block as the grid reaches them; values are
// "r<row>c<column>", headers "F<column>". Counts the cells whose styles are composed.
class RecordGrid : public CGXGridCore {
  public:
    explicit RecordGrid(ROWCOL records, ROWCOL columns = 5) : m_records(records) {
        PrepareGrid();
        CellStore().SetColumnCount(columns);
        for (ROWCOL column = 1; column <= columns; ++column) {
            SetCellValue(0, column, std::string("F").append(std::to_string(column)), kRedrawNone);
        }
        AssignColumnWidths(0, 0, 20);
        AssignColumnWidths(1, columns, 60);
        AssignRowHeights(0, 0, 20);
        SetDefaultRowHeight(18);
        EmptyUndoList();
    }
    ROWCOL CurrentRowCount() override { return m_reached; }
    void ReachRowsUpTo(ROWCOL row, ROWCOL) override {
        if (m_reached >= m_records || row <= m_reached) {
            return;
        }
        ROWCOL target = row >= kUpToTheEnd - 1 ? m_records : ((row - 1) / 500 + 1) * 500;
        ROWCOL first = m_reached + 1;
        m_reached = std::min(target, m_records);
        RowsAddedFrom(first);
    }
    BOOL ComposeCellStyle(ROWCOL row, ROWCOL column, CGXStyle& style, int modifyMode,
                          int type) override {
        if (type == kCellStyle) {
            composed.push_back({row, column});
        }
        BOOL stored = CGXGridCore::ComposeCellStyle(row, column, style, modifyMode, type);
        if (type == kCellStyle && row > 0 && column > 0 && row <= m_reached && !style.HasValue()) {
            std::string value("r");
            value.append(std::to_string(row)).append("c").append(std::to_string(column));
            style.SetValue(value);
            return TRUE;
        }
        return stored;
    }

    std::vector<std::pair<ROWCOL, ROWCOL>> composed;

  private:
    ROWCOL m_records;
    ROWCOL m_reached = 0;
};

using GridDialog = GridHostDialog<RecordGrid>;

class GridWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GridKit::Initialize(1536, 0, 0);
        GridKit::SetGridLineSettings(1, PS_DOT, TRUE);
    }
    void TearDown() override { GridKit::SetGridLineSettings(0, PS_SOLID, FALSE); }

    // Creates and shows the dialog; answers its grid widget.
    QAbstractScrollArea* Show(GridDialog& dialog) {
        EXPECT_TRUE(dialog.Create(nullptr));
        EXPECT_TRUE(dialog.attached);
        dialog.ShowWindow(SW_SHOW);
        auto* widget = static_cast<QAbstractScrollArea*>(dialog.window.GetSafeHwnd());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.GetSafeHwnd()));
        widget->setFocus();
        QApplication::processEvents();
        return widget;
    }

    static QPoint CellCenter(CGXGridCore& grid, ROWCOL row, ROWCOL column) {
        RECT rect = grid.CellRect(row, column);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    // A move of the mouse with the left button held, as a drag sends it.
    static void DragTo(QWidget* target, QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, target->mapToGlobal(point), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }

    ScopedPrompts m_prompts;
};

TEST_F(GridWndTest, PaintingAsksOnlyForTheCellsInView) {
    GridDialog dialog(1'000'000);
    QAbstractScrollArea* widget = Show(dialog);
    dialog.grid.ScrollTo(300'000, 2);
    QApplication::processEvents();
    dialog.grid.composed.clear();
    widget->viewport()->repaint();

    std::set<std::pair<ROWCOL, ROWCOL>> visible;
    for (ROWCOL row : dialog.grid.VisibleRows()) {
        for (ROWCOL column : dialog.grid.VisibleColumns()) {
            visible.insert({row, column});
        }
    }
    ASSERT_GT(visible.size(), 10u);
    std::set<std::pair<ROWCOL, ROWCOL>> composed(dialog.grid.composed.begin(),
                                                 dialog.grid.composed.end());
    EXPECT_EQ(composed, visible);
    EXPECT_EQ(dialog.grid.composed.size(), visible.size());
    EXPECT_LE(dialog.grid.CurrentRowCount(), 300'500u) << "nothing reached beyond the view";
}

TEST_F(GridWndTest, CtrlEndReachesEveryRecordAndShowsTheLastCell) {
    GridDialog dialog(1234, 7);
    QAbstractScrollArea* widget = Show(dialog);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, CellCenter(dialog.grid, 2, 2));
    ASSERT_TRUE(dialog.grid.IsCurrentCell(2, 2));

    QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(dialog.grid.CurrentRowCount(), 1234u);
    EXPECT_TRUE(dialog.grid.IsCurrentCell(1234, 7));
    EXPECT_EQ(dialog.grid.LastVisibleRow(TRUE), 1234u);
    EXPECT_EQ(widget->verticalScrollBar()->value(), widget->verticalScrollBar()->maximum());

    QTest::keyClick(widget, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(dialog.grid.IsCurrentCell(1, 1));
    EXPECT_EQ(widget->verticalScrollBar()->value(), 0);
    QTest::keyClick(widget, Qt::Key_Down);
    QTest::keyClick(widget, Qt::Key_Right);
    EXPECT_TRUE(dialog.grid.IsCurrentCell(2, 2));
    QTest::keyClick(widget, Qt::Key_End);
    EXPECT_TRUE(dialog.grid.IsCurrentCell(2, 7));
    QTest::keyClick(widget, Qt::Key_PageDown);
    ROWCOL row = 0;
    ROWCOL column = 0;
    dialog.grid.GetCurrentCell(row, column);
    EXPECT_GT(row, 5u);
    EXPECT_EQ(dialog.oks + dialog.cancels, 0) << "moving keys stay in the grid";
}

TEST_F(GridWndTest, ADragOnTheRowHeadersSelectsWholeRowsAndShiftExtends) {
    GridDialog dialog(50);
    QAbstractScrollArea* widget = Show(dialog);
    QWidget* viewport = widget->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCenter(dialog.grid, 2, 0));
    DragTo(viewport, CellCenter(dialog.grid, 4, 0));
    DragTo(viewport, CellCenter(dialog.grid, 5, 3));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCenter(dialog.grid, 5, 3));
    ASSERT_EQ(dialog.grid.SelectionRanges().Count(), 1u);
    EXPECT_EQ(dialog.grid.SelectionRanges()[0], CGXRange::Rows(2, 5));

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, CellCenter(dialog.grid, 7, 0));
    ASSERT_EQ(dialog.grid.SelectionRanges().Count(), 1u);
    EXPECT_EQ(dialog.grid.SelectionRanges()[0], CGXRange::Rows(2, 7));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, CellCenter(dialog.grid, 9, 0));
    EXPECT_EQ(dialog.grid.SelectionRanges().Count(), 2u);

    std::vector<ROWCOL> firsts;
    std::vector<ROWCOL> lasts;
    dialog.grid.SelectedRowRanges(firsts, lasts, TRUE);
    EXPECT_EQ(firsts, (std::vector<ROWCOL>{2, 9}));
    EXPECT_EQ(lasts, (std::vector<ROWCOL>{7, 9}));

    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCenter(dialog.grid, 0, 0));
    ASSERT_EQ(dialog.grid.SelectionRanges().Count(), 1u);
    EXPECT_TRUE(dialog.grid.SelectionRanges()[0].IsTable()) << "the corner selects the table";
}

TEST_F(GridWndTest, CtrlCCopiesTheSelectionAsTabSeparatedText) {
    GridDialog dialog(3, 3);
    QAbstractScrollArea* widget = Show(dialog);
    // The clipboard of an earlier test could hold the very text expected.
    QApplication::clipboard()->setText("not copied");
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, CellCenter(dialog.grid, 0, 2));
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "r1c2\nr2c2\nr3c2")
        << "a column: its values, no header";

    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, CellCenter(dialog.grid, 2, 1));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      CellCenter(dialog.grid, 3, 2));
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "r2c1\tr2c2\nr3c1\tr3c2");
}

TEST_F(GridWndTest, TheViewMovesWhenTheThumbIsReleasedNotWhileItIsDragged) {
    GridDialog dialog(100'000);
    dialog.grid.GetParam()->m_bScrollFollowsThumb = FALSE;
    QAbstractScrollArea* widget = Show(dialog);
    QScrollBar* bar = widget->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                               QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(thumb.isValid());

    ROWCOL reachedBefore = dialog.grid.CurrentRowCount();
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center());
    DragTo(bar, thumb.center() + QPoint(0, 40));
    DragTo(bar, thumb.center() + QPoint(0, 80));
    EXPECT_TRUE(bar->isSliderDown());
    EXPECT_EQ(dialog.grid.TopRow(), 1u) << "the view stays while the thumb is dragged";
    EXPECT_EQ(dialog.grid.CurrentRowCount(), reachedBefore) << "nothing fetched on the way";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb.center() + QPoint(0, 80));
    EXPECT_GT(dialog.grid.TopRow(), 1u);
    EXPECT_EQ(dialog.grid.TopRow(), static_cast<ROWCOL>(bar->value()) + 1);
    EXPECT_GE(dialog.grid.CurrentRowCount(), dialog.grid.LastVisibleRow());
}

TEST_F(GridWndTest, TheWheelScrollsThreeRowsANotchAndPartsOfNotchesAddUp) {
    struct Case {
        const char* name;
        std::vector<int> deltas;  // angle deltas in eighths of a degree, negative scrolling down
        ROWCOL top;
    };
    const Case cases[] = {
        {"one notch down", {-120}, 4},
        {"three thirds of a notch", {-40, -40, -40}, 4},
        {"half a notch", {-60}, 1},
        {"halves and a double notch", {-60, -60, -240}, 10},
        {"down, then a part back up", {-360, 60, 60}, 7},
        {"a part left over is dropped when the wheel turns back", {-100, 120}, 1},
    };
    for (const Case& test : cases) {
        GridDialog dialog(1000);
        QAbstractScrollArea* widget = Show(dialog);
        ASSERT_EQ(dialog.grid.TopRow(), 1u);
        QPoint at = CellCenter(dialog.grid, 2, 2);
        for (int delta : test.deltas) {
            QWheelEvent wheel(at, widget->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget->viewport(), &wheel);
        }
        EXPECT_EQ(dialog.grid.TopRow(), test.top) << test.name;
    }
}

TEST_F(GridWndTest, EveryNavigationKeyBringsItsTargetIntoViewAfterTheWheelScrolledAway) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ROWCOL startRow;     // the current cell before the wheel turns; 0: the last row
        ROWCOL startColumn;  // 0: the last column
        int notches;         // wheel notches, positive scrolling down
        ROWCOL row;          // the current cell after the key; 0: the last row
        ROWCOL column;
    };
    const ROWCOL rows = 1200;
    const ROWCOL columns = 8;
    const Case cases[] = {
        {"Ctrl+Home on the first cell", Qt::Key_Home, Qt::ControlModifier, 1, 1, 300, 1, 1},
        {"Home in the first column", Qt::Key_Home, Qt::NoModifier, 5, 1, 300, 5, 1},
        {"Home from another column", Qt::Key_Home, Qt::NoModifier, 5, 3, 300, 5, 1},
        {"End in the last column", Qt::Key_End, Qt::NoModifier, 5, 0, 300, 5, 0},
        {"Up on the first row", Qt::Key_Up, Qt::NoModifier, 1, 2, 300, 1, 2},
        {"Down on the last row", Qt::Key_Down, Qt::NoModifier, 0, 2, -300, 0, 2},
        {"Ctrl+End on the last cell", Qt::Key_End, Qt::ControlModifier, 0, 0, -300, 0, 0},
        {"Page Up on the first row", Qt::Key_PageUp, Qt::NoModifier, 1, 1, 300, 1, 1},
    };
    for (const Case& test : cases) {
        GridDialog dialog(rows, columns);
        QAbstractScrollArea* widget = Show(dialog);
        auto last = [&](ROWCOL line, ROWCOL end) { return line == 0 ? end : line; };
        ASSERT_TRUE(dialog.grid.PlaceCurrentCell(last(test.startRow, rows),
                                                 last(test.startColumn, columns),
                                                 kRedrawInvalidate | kScrollIntoView))
            << test.name;
        QPoint at = CellCenter(dialog.grid, dialog.grid.TopRow() + 1, 1);
        QWheelEvent wheel(at, widget->viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, -120 * test.notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget->viewport(), &wheel);
        ROWCOL row = 0;
        ROWCOL column = 0;
        ASSERT_TRUE(dialog.grid.GetCurrentCell(row, column));
        ASSERT_TRUE(row < dialog.grid.TopRow() || row > dialog.grid.LastVisibleRow(TRUE))
            << test.name << ": the wheel scrolled the current cell out of view";

        QTest::keyClick(widget, test.key, test.modifiers);
        ASSERT_TRUE(dialog.grid.GetCurrentCell(row, column));
        EXPECT_EQ(row, last(test.row, rows)) << test.name;
        EXPECT_EQ(column, last(test.column, columns)) << test.name;
        EXPECT_GE(row, dialog.grid.TopRow()) << test.name;
        EXPECT_LE(row, dialog.grid.LastVisibleRow(TRUE)) << test.name;
        EXPECT_GE(column, dialog.grid.LeftColumn()) << test.name;
        EXPECT_LE(column, dialog.grid.LastVisibleColumn(TRUE)) << test.name;
    }
}

TEST_F(GridWndTest, EscapeAndEnterThatTheGridDoesNotTakeReachTheDialog) {
    GridDialog dialog(10);
    QAbstractScrollArea* widget = Show(dialog);
    QTest::keyClick(widget, Qt::Key_Tab);
    QTest::keyClick(widget, Qt::Key_Right);
    EXPECT_TRUE(widget->hasFocus()) << "Tab stays in the grid";
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(dialog.oks, 1);
    dialog.ShowWindow(SW_SHOW);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_EQ(dialog.cancels, 1);
    EXPECT_FALSE(dialog.IsWindowVisible());
}

// A grid whose Enter and Escape fail, as an Enter fails that leaves a record that cannot be
// written.
class FailingKeysGrid : public RecordGrid {
  public:
    FailingKeysGrid() : RecordGrid(5, 3) {}
    BOOL GridKeyMessage(const MSG& message) override {
        if (message.virtualKey == VK_RETURN || message.virtualKey == VK_ESCAPE) {
            throw CNotSupportedException();
        }
        return RecordGrid::GridKeyMessage(message);
    }
};

// A dialog holding one grid control bound to a grid of a test's own kind; OK and Cancel are
// only counted.
template <class Grid>
class DialogWith : public CDialog {
  public:
    DialogWith() : CDialog(HostedGridTemplate()), window(grid) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        window.SubclassDlgItem(kHostedGridId, this);
        return TRUE;
    }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }

    // Creates and shows the dialog; answers its grid widget.
    QAbstractScrollArea* Show() {
        EXPECT_TRUE(Create(nullptr));
        ShowWindow(SW_SHOW);
        auto* widget = static_cast<QAbstractScrollArea*>(window.GetSafeHwnd());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(GetSafeHwnd()));
        widget->setFocus();
        QApplication::processEvents();
        return widget;
    }

    Grid grid;
    CGXGridWnd window;
    int oks = 0;
    int cancels = 0;
};

TEST_F(GridWndTest, AKeyWhoseHandlingFailsIsShownAsAnErrorAndGoesNoFurther) {
    DialogWith<FailingKeysGrid> dialog;
    QAbstractScrollArea* widget = dialog.Show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QTest::keyClick(widget, key);
    }
    EXPECT_EQ(m_prompts->messages.size(), 2u) << "each failure is shown";
    EXPECT_EQ(dialog.oks, 0) << "the failed Enter is not the dialog's";
    EXPECT_EQ(dialog.cancels, 0) << "the failed Escape is not the dialog's";
}

// A grid whose next reach for rows fails.
class FailingReachGrid : public RecordGrid {
  public:
    FailingReachGrid() : RecordGrid(1000, 3) {}
    void ReachRowsUpTo(ROWCOL row, ROWCOL column) override {
        if (std::exchange(failNext, false)) {
            throw CNotSupportedException();
        }
        RecordGrid::ReachRowsUpTo(row, column);
    }
    bool failNext = false;
};

TEST_F(GridWndTest, TheScrollBarsStillScrollAfterUpdatingThemFailed) {
    DialogWith<FailingReachGrid> dialog;
    QAbstractScrollArea* widget = dialog.Show();
    // Growing the view reaches for the rows it shows while the scroll bars are set.
    dialog.grid.failNext = true;
    widget->resize(widget->width(), widget->height() + 40);
    ASSERT_FALSE(dialog.grid.failNext);
    EXPECT_EQ(m_prompts->messages.size(), 1u) << "the failure is shown";

    widget->verticalScrollBar()->setValue(10);
    EXPECT_EQ(dialog.grid.TopRow(), 11u);
    dialog.grid.ScrollTo(30, 1);
    EXPECT_EQ(widget->verticalScrollBar()->value(), 29);
}

TEST_F(GridWndTest, DottedGridLinesTickedCheckBoxesAndMarksWithTheirTransparentGrey) {
    // A row header that draws the arrow mark of the browse grid's row header.
    class MarkHeader : public CGXControl {
      public:
        using CGXControl::CGXControl;
        void Draw(CGXPainter& painter, const RECT& rect, ROWCOL row, ROWCOL column,
                  const CGXStyle& style) override {
            DrawBackground(painter, rect, row, column, style);
            painter.DrawBitmap(m_arrow, rect.left + 4, rect.top + 3, kBitmapTransparent);
        }

      private:
        CGXBitmap m_arrow = CGXBitmap::FromResource(20022);
    };
    GridDialog dialog(5, 3);
    dialog.grid.RegisterControl(kControlBrowseRowHeader, std::make_unique<MarkHeader>(dialog.grid));
    dialog.grid.ModifyNamedStyle(
        dialog.grid.StylesMap().RowHeaderStyleId(),
        CGXStyle().SetControl(kControlBrowseRowHeader).SetInterior(RGB(255, 255, 0)),
        kStyleOverride);
    CGXStyle boolean;
    boolean.SetControl(kControlCheckBox3d)
        .SetHorizontalAlignment(kAlignCenter)
        .SetUserAttribute(kAttrCheckboxChecked, "TRUE");
    dialog.grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &boolean, kStyleOverride);
    dialog.grid.SetCellValue(1, 2, "TRUE");
    dialog.grid.SetCellValue(2, 2, "FALSE");
    dialog.grid.AssignColumnWidths(0, 0, 20);
    QAbstractScrollArea* widget = Show(dialog);
    QImage image = widget->viewport()->grab().toImage();
    ASSERT_EQ(image.width(), widget->viewport()->width());

    // The dotted line at the right edge of cell (1,1): every other pixel drawn.
    RECT cell = dialog.grid.CellRect(1, 1);
    std::vector<bool> dots;
    for (int y = cell.top + 2; y < cell.top + 10; ++y) {
        dots.push_back(QColor(image.pixel(cell.right - 1, y)) != QColor(Qt::white));
    }
    EXPECT_NE(dots[0], dots[1]);
    EXPECT_EQ(dots[0], dots[2]);
    EXPECT_EQ(dots[1], dots[3]);

    auto darkPixelsIn = [&](const RECT& rect) {
        int dark = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                dark += QColor(image.pixel(x, y)).lightness() < 60 ? 1 : 0;
            }
        }
        return dark;
    };
    CGXStyle style;
    dialog.grid.LookupStyle(1, 2, style);
    RECT ticked = CGXCheckBoxControl::BoxRect(dialog.grid.CellRect(1, 2), style);
    RECT unticked = CGXCheckBoxControl::BoxRect(dialog.grid.CellRect(2, 2), style);
    RECT tickedInside{ticked.left + 2, ticked.top + 2, ticked.right - 2, ticked.bottom - 2};
    RECT untickedInside{unticked.left + 2, unticked.top + 2, unticked.right - 2,
                        unticked.bottom - 2};
    EXPECT_GT(darkPixelsIn(tickedInside), 10);
    EXPECT_EQ(darkPixelsIn(untickedInside), 0);
    EXPECT_EQ(QColor(image.pixel(untickedInside.left, untickedInside.top)), QColor(Qt::white));

    // The arrow: black where it is drawn, the header's yellow through its transparent grey.
    RECT header = dialog.grid.CellRect(3, 0);
    EXPECT_EQ(QColor(image.pixel(header.left + 4 + 3, header.top + 3 + 5)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(header.left + 4 + 10, header.top + 3 + 5)), QColor(Qt::yellow));
}

TEST_F(GridWndTest, WarningsReachTheUserAndTheWaitCursorShowsWhileTheGridWaits) {
    GridDialog dialog(5);
    Show(dialog);
    dialog.grid.SetWarningText("Update failed because recordset is readonly.");
    EXPECT_TRUE(m_prompts->messages.empty()) << "shown once the operation is over";
    QApplication::processEvents();
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text, "Update failed because recordset is readonly.");
    EXPECT_EQ(m_prompts->messages[0].style, MB_OK | MB_ICONEXCLAMATION);

    dialog.grid.BeginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    dialog.grid.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(GridWndTest, ColumnBordersCanBeDraggedOnlyWhileResizingIsAllowed) {
    for (WORD permission : {kResizeDefault, WORD{0}}) {
        GridDialog dialog(5);
        dialog.grid.GetParam()->m_wColumnResize = permission;
        QAbstractScrollArea* widget = Show(dialog);
        RECT header = dialog.grid.CellRect(0, 1);
        QPoint border(header.right, (header.top + header.bottom) / 2);
        QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, border);
        DragTo(widget->viewport(), border + QPoint(30, 0));
        QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, border + QPoint(30, 0));
        EXPECT_EQ(dialog.grid.ColumnWidth(1), permission != 0 ? 90 : 60) << permission;
    }
}

TEST_F(GridWndTest, ABorderDragIsOneUndoStepAndADragBackToTheStartIsNone) {
    struct Case {
        const char* name;
        std::vector<int> moves;  // offsets from the border the drag passes, the last where it ends
        int width;
        std::size_t undoSteps;  // besides the earlier change
    };
    const Case cases[] = {
        {"a click on the border", {0}, 60, 0},
        {"a drag to the right", {10, 30}, 90, 1},
        {"a drag there and back", {30, 0}, 60, 0},
    };
    for (const Case& test : cases) {
        GridDialog dialog(5);
        QAbstractScrollArea* widget = Show(dialog);
        // An earlier change, undone: it can be redone until a new change is recorded.
        dialog.grid.AssignColumnWidths(2, 2, 80);
        ASSERT_TRUE(dialog.grid.UndoLastChange());
        ASSERT_EQ(dialog.grid.RedoListSize(), 1u);
        const std::size_t undoBefore = dialog.grid.UndoListSize();

        RECT header = dialog.grid.CellRect(0, 1);
        QPoint border(header.right, (header.top + header.bottom) / 2);
        QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, border);
        for (int offset : test.moves) {
            DragTo(widget->viewport(), border + QPoint(offset, 0));
        }
        QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {},
                            border + QPoint(test.moves.back(), 0));
        EXPECT_EQ(dialog.grid.ColumnWidth(1), test.width) << test.name;
        EXPECT_EQ(dialog.grid.UndoListSize(), undoBefore + test.undoSteps) << test.name;
        EXPECT_EQ(dialog.grid.RedoListSize(), test.undoSteps == 0 ? 1u : 0u) << test.name;
        if (test.undoSteps > 0) {
            ASSERT_TRUE(dialog.grid.UndoLastChange());
            EXPECT_EQ(dialog.grid.ColumnWidth(1), 60) << test.name;
        }
    }
}

// A window that is its own grid, as the results window's grid is: the window part comes first
// and is handed the grid part before that is constructed; the grid part goes first.
class SelfGridWnd : public CGXGridWnd, public RecordGrid {
  public:
    SelfGridWnd() : CGXGridWnd(static_cast<CGXGridCore&>(*this)), RecordGrid(20, 3) {}
};

class SelfGridDialog : public CDialog {
  public:
    SelfGridDialog() : CDialog(HostedGridTemplate()) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        window.SubclassDlgItem(kHostedGridId, this);
        return TRUE;
    }
    SelfGridWnd window;
};

TEST_F(GridWndTest, AWindowThatIsItsOwnGridShowsItAndOutlivesNeitherPart) {
    for (bool windowFirst : {false, true}) {
        auto dialog = std::make_unique<SelfGridDialog>();
        ASSERT_TRUE(dialog->Create(nullptr));
        dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->GetSafeHwnd()));
        auto* widget = static_cast<QAbstractScrollArea*>(dialog->window.GetSafeHwnd());
        ASSERT_NE(widget, nullptr);
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(dialog->window.IsCurrentCell(20, 3));
        widget->viewport()->repaint();
        if (windowFirst) {
            // The dialog's window goes before the objects: the grid must forget its widget.
            delete dialog->GetSafeHwnd();
            EXPECT_EQ(dialog->window.GetSafeHwnd(), nullptr);
            dialog->window.RepaintGrid(kRedrawNow);
        }
        dialog.reset();
    }
}

TEST_F(GridWndTest, AGridWindowWithoutParentOwnsItsWidgetAlsoWhenCreatedAgain) {
    RecordGrid grid(10, 3);
    QPointer<QWidget> first;
    QPointer<QWidget> second;
    {
        CGXGridWnd window(grid);
        ASSERT_TRUE(
            window.Create(WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 300, 200}, nullptr, kHostedGridId));
        first = window.GetSafeHwnd();
        ASSERT_TRUE(
            window.Create(WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 300, 200}, nullptr, kHostedGridId));
        second = window.GetSafeHwnd();
        EXPECT_TRUE(first.isNull()) << "the first widget goes when the second is made";
        ASSERT_FALSE(second.isNull());
        EXPECT_EQ(static_cast<GridWidget*>(second.data())->Core(), &grid);
    }
    EXPECT_TRUE(second.isNull()) << "the widget goes with its window";
}

TEST_F(GridWndTest, ADialogWithAGridControlNeedsTheKitsSetUp) {
    GridKit::ResetForTesting();
    GridDialog dialog(5);
    EXPECT_FALSE(dialog.Create(nullptr));
    EXPECT_FALSE(dialog.IsWindow());
    GridKit::Initialize(1536, 0, 0);
    EXPECT_TRUE(dialog.Create(nullptr));
    EXPECT_TRUE(dialog.attached);
}

}  // namespace
