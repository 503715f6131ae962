#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "platform/WindowStyles.h"
#include "platform/grid/CGXGridWnd.h"
#include "platform/grid/GridKit.h"
#include "tests/results/EditableSqliteGrid.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

using Rows = EditableSqliteGrid::Rows;

QPoint HeaderPoint(CGXGridCore& grid, ROWCOL column, int fromLeft) {
    RECT rect = grid.CellRect(0, column);
    return QPoint(rect.left + fromLeft, (rect.top + rect.bottom) / 2);
}

void DragTo(QWidget* target, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, target->mapToGlobal(point), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

bool IsHighlight(const QImage& image, int x, int y) {
    const COLORREF highlight = GridKit::SysColor(COLOR_HIGHLIGHT);
    return image.pixelColor(x, y) ==
           QColor(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight));
}

// Columns moved by dragging their headers with the mouse on a grid window over a SQLite result
// that can be changed: the drag shows where the block lands, each header keeps its field's
// values, and a value typed under a moved header is written into that header's field.
TEST(ColumnMoveTest, DraggingSelectedHeadersMovesTheirColumnsWithTheirFields) {
    struct Case {
        const char* name;
        ROWCOL first;  // the selected block
        ROWCOL last;
        ROWCOL onto;  // the header the mouse is released over
        bool rightHalf;
        std::vector<std::string> headers;  // after the release
    };
    const std::vector<std::string> unmoved = {"id", "name", "n", "note"};
    const Case cases[] = {
        {"the first column after the third", 1, 1, 3, true, {"name", "n", "id", "note"}},
        {"the last column before the second", 4, 4, 2, false, {"id", "note", "name", "n"}},
        {"two columns to the end", 2, 3, 4, true, {"id", "note", "name", "n"}},
        {"the first column to the start of the second", 1, 1, 2, false, unmoved},
        {"a column onto itself", 3, 3, 3, true, unmoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPrompts prompts;
        EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, "
                              "note TEXT)",
                              "INSERT INTO t VALUES (1, 'a', 20, 'x'), (2, 'b', 30, 'y')"},
                             "SELECT id, name, n, note FROM t ORDER BY id");
        g.Open();
        g.grid.AssignColumnWidths(1, 4, 100);
        CGXGridWnd window(g.grid);
        ASSERT_TRUE(window.Create(WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
                                  RECT{0, 0, 640, 240}, nullptr, 1));
        auto* widget = static_cast<QAbstractScrollArea*>(window.GetSafeHwnd());
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        QWidget* view = widget->viewport();

        QTest::mouseClick(view, Qt::LeftButton, {}, HeaderPoint(g.grid, c.first, 10));
        if (c.last != c.first) {
            QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier,
                              HeaderPoint(g.grid, c.last, 10));
        }
        ASSERT_TRUE(g.grid.IsCellSelected(1, c.first));
        ASSERT_TRUE(g.grid.IsCellSelected(1, c.last));

        const int width = g.grid.ColumnWidth(c.onto);
        const QPoint release = HeaderPoint(g.grid, c.onto, c.rightHalf ? width - 10 : 10);
        QTest::mousePress(view, Qt::LeftButton, {}, HeaderPoint(g.grid, c.first, 20));
        DragTo(view, HeaderPoint(g.grid, c.first, 30));
        DragTo(view, release);
        const bool moves = c.headers != unmoved;
        // While the button is held the bar stands on the border where the block will land,
        // over the headers and the cells.
        const RECT onto = g.grid.CellRect(0, c.onto);
        const int border = c.rightHalf ? onto.right : onto.left;
        const QImage shown = view->grab().toImage();
        const RECT cell = g.grid.CellRect(2, c.onto);
        EXPECT_EQ(IsHighlight(shown, border, (onto.top + onto.bottom) / 2), moves);
        EXPECT_EQ(IsHighlight(shown, border, (cell.top + cell.bottom) / 2), moves);
        EXPECT_FALSE(
            IsHighlight(shown, (onto.left + onto.right) / 2, (onto.top + onto.bottom) / 2));
        QTest::mouseRelease(view, Qt::LeftButton, {}, release);

        std::vector<std::string> headers;
        for (ROWCOL column = 1; column <= 4; ++column) {
            headers.push_back(g.grid.CellText(0, column));
        }
        EXPECT_EQ(headers, c.headers);
        EXPECT_FALSE(g.grid.IsMovingColumns());
        // Each column shows its field's values, and the moved block stays selected.
        const std::vector<std::string> values = {"1", "a", "20", "x"};
        for (ROWCOL column = 1; column <= 4; ++column) {
            const std::string& header = c.headers[column - 1];
            std::size_t field = 0;
            while (unmoved[field] != header) {
                ++field;
            }
            EXPECT_EQ(g.grid.CellText(1, column), values[field]) << header;
            const bool inBlock = field + 1 >= c.first && field + 1 <= c.last;
            EXPECT_EQ(g.grid.IsCellSelected(1, column) != FALSE, inBlock) << header;
        }
        g.grid.ClearSelection();
        EXPECT_FALSE(IsHighlight(view->grab().toImage(), border, (cell.top + cell.bottom) / 2))
            << "the bar goes with the drag";

        // A value typed under the header "n", wherever it stands now, goes into n.
        ROWCOL nColumn = 1;
        while (c.headers[nColumn - 1] != "n") {
            ++nColumn;
        }
        g.Type(1, nColumn, "25");
        g.Key(VK_DOWN);
        EXPECT_EQ(g.Stored("SELECT id, name, n, note FROM t ORDER BY id"),
                  (Rows{{"1", "a", "25", "x"}, {"2", "b", "30", "y"}}));
        EXPECT_EQ(g.grid.CellText(1, nColumn), "25");
    }
}

// Escape while a header is dragged ends the drag where it began; a click on a selected header
// without a drag selects that column alone, as on any header.
TEST(ColumnMoveTest, EscapeOrAClickWithoutADragLeavesTheColumnsWhereTheyWere) {
    ScopedPrompts prompts;
    EditableSqliteGrid g(
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)", "INSERT INTO t VALUES (1, 'a')"},
        "SELECT id, name FROM t");
    g.Open();
    g.grid.AssignColumnWidths(1, 2, 100);
    CGXGridWnd window(g.grid);
    ASSERT_TRUE(window.Create(WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
                              RECT{0, 0, 640, 240}, nullptr, 1));
    auto* widget = static_cast<QAbstractScrollArea*>(window.GetSafeHwnd());
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    QWidget* view = widget->viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, HeaderPoint(g.grid, 1, 10));
    QTest::mousePress(view, Qt::LeftButton, {}, HeaderPoint(g.grid, 1, 20));
    DragTo(view, HeaderPoint(g.grid, 2, 90));
    ASSERT_EQ(g.grid.ColumnMoveTarget(), 3u);
    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_FALSE(g.grid.IsMovingColumns());
    QTest::mouseRelease(view, Qt::LeftButton, {}, HeaderPoint(g.grid, 2, 90));
    EXPECT_EQ(g.grid.CellText(0, 1), "id");
    EXPECT_EQ(g.grid.CellText(1, 2), "a");

    QTest::mouseClick(view, Qt::LeftButton, {}, HeaderPoint(g.grid, 1, 10));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, HeaderPoint(g.grid, 2, 10));
    ASSERT_TRUE(g.grid.IsCellSelected(1, 1));
    QTest::mouseClick(view, Qt::LeftButton, {}, HeaderPoint(g.grid, 2, 50));
    EXPECT_FALSE(g.grid.IsCellSelected(1, 1));
    EXPECT_TRUE(g.grid.IsCellSelected(1, 2));
    EXPECT_EQ(g.grid.CellText(0, 2), "name");
}

}  // namespace
