/*
 * Drives a grid inside a real dialog with Qt mouse, key, focus and input method events, and checks
 * what reaches the cells, the clipboard and the dialog. A test builds an EditDialog around
 * PlainGrid, calls Show to get the focused GridWidget, clicks a cell to make it current and then
 * sends keys. Mouse events go to the widget's viewport and keys to the widget itself. Several
 * tests follow who takes a key, since Enter and Escape pass on to the dialog only when the grid
 * has no use for them.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/CDialog.h"
#include "platform/WindowStyles.h"
#include "platform/grid/CGXEditControl.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/CGXGridWnd.h"
#include "platform/grid/GridFindReplaceDialog.h"
#include "platform/grid/GridWidget.h"
#include "platform/grid/QtGridPainter.h"
#include "tests/platform/GridHostDialog.h"
#include "tests/support/ScriptedPromptService.h"

namespace {

std::string Joined(ROWCOL row, ROWCOL column) {
    return std::to_string(row).append(",").append(std::to_string(column));
}

// A grid that keeps its own cells, valued "<row>,<column>": the cells can be edited.
class PlainGrid : public CGXGridCore {
  public:
    // Filling runs with undo recording suspended, so a test's first edit is also its first undo
    // step. The fixed widths, 20 for the row headers and 70 for the columns, keep the cells large
    // enough to click.
    explicit PlainGrid(ROWCOL rows, ROWCOL columns = 3) {
        PrepareGrid();
        BOOL recording = SuspendUndoRecording(TRUE);
        SetRowCount(rows, kRedrawNone);
        SetColumnCount(columns, kRedrawNone);
        for (ROWCOL column = 1; column <= columns; ++column) {
            SetCellValue(0, column, std::string("H").append(std::to_string(column)), kRedrawNone);
            for (ROWCOL row = 1; row <= rows; ++row) {
                SetCellValue(row, column, Joined(row, column), kRedrawNone);
            }
        }
        AssignColumnWidths(0, 0, 20, nullptr, kRedrawNone);
        AssignColumnWidths(1, columns, 70, nullptr, kRedrawNone);
        SuspendUndoRecording(recording);
    }
};

using EditDialog = GridHostDialog<PlainGrid>;

class GridEditWndTest : public ::testing::Test {
  protected:
    void SetUp() override { GridKit::Initialize(1536, 0, 0); }

    // The window must be exposed and focused before keys are sent, and the pending events are
    // worked off so that the focus change has taken effect. The checks are EXPECT ones because
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    GridWidget* Show(EditDialog& dialog) {
        EXPECT_TRUE(dialog.Create(nullptr));
        dialog.ShowWindow(SW_SHOW);
        auto* widget = dynamic_cast<GridWidget*>(dialog.window.GetSafeHwnd());
        EXPECT_NE(widget, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.GetSafeHwnd()));
        widget->setFocus();
        QApplication::processEvents();
        return widget;
    }

    // The point is in viewport coordinates and makes sense for a cell currently in view.
    static QPoint CellCenter(CGXGridCore& grid, ROWCOL row, ROWCOL column) {
        RECT rect = grid.CellRect(row, column);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    static void Click(GridWidget* widget, CGXGridCore& grid, ROWCOL row, ROWCOL column,
                      Qt::KeyboardModifiers modifiers = {}) {
        // QAbstractScrollArea receives mouse input through its viewport, so the click is sent
        // there and not to the widget.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, modifiers,
                          CellCenter(grid, row, column));
    }

    ScopedPrompts m_prompts;
};

TEST_F(GridEditWndTest, TypingIntoACellShowsTheEditorWithItsCaretAndEnterStoresIt) {
    EditDialog dialog(5);
    GridWidget* widget = Show(dialog);
    Click(widget, dialog.grid, 2, 2);
    QTest::keyClicks(widget, "hello");
    auto* editor = dynamic_cast<CGXEditControl*>(dialog.grid.CurrentCellControl());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsActive());
    EXPECT_EQ(editor->GetCurrentText(), "hello");

    // The caret stands after the text, as Qt measures it in the cell's font.
    widget->viewport()->repaint();
    QImage image = widget->viewport()->grab().toImage();
    // The expected caret position is worked out separately from the drawing: the cell's left edge,
    // plus 2, plus the width of "hello" in the font the painter would use for this cell's style.
    RECT cell = dialog.grid.CellRect(2, 2);
    CGXStyle style;
    dialog.grid.LookupStyle(2, 2, style);
    int caret = cell.left + 2 +
                QFontMetrics(QtGridPainter::FontOf(style.GetFont())).horizontalAdvance("hello");
    int middle = (cell.top + cell.bottom) / 2;
    EXPECT_EQ(QColor(image.pixel(caret, middle)), QColor(Qt::black));
    // White three pixels further right shows that the dark pixel belongs to a thin caret and not
    // to a filled area.
    EXPECT_EQ(QColor(image.pixel(caret + 3, middle)), QColor(Qt::white));

    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(dialog.grid.CellText(2, 2), "hello");
    EXPECT_FALSE(editor->IsActive());
    EXPECT_EQ(dialog.oks, 0) << "Enter ended the editor and stayed in the grid";
    // The same key now finds no active editor, so the grid lets it through and the dialog counts
    // its first OK.
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(dialog.oks, 1) << "without an editor Enter goes on to the dialog";
}

TEST_F(GridEditWndTest, EscapeCancelsTheEditThenTakesBackTheLastChangeThenReachesTheDialog) {
    EditDialog dialog(5);
    GridWidget* widget = Show(dialog);
    Click(widget, dialog.grid, 3, 1);
    QTest::keyClicks(widget, "kept");
    // Moving down stores "kept" in row 3 as a finished change and makes row 4 current, so the next
    // text begins a separate edit.
    QTest::keyClick(widget, Qt::Key_Down);
    QTest::keyClicks(widget, "dropped");
    // The first Escape drops only the unfinished text. Cell and control both show "4,1" again, and
    // the change in row 3 stands.
    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_EQ(dialog.grid.CellText(4, 1), "4,1");
    EXPECT_EQ(dialog.grid.CurrentCellControl()->GetCurrentText(), "4,1");
    EXPECT_EQ(dialog.grid.CellText(3, 1), "kept");
    // With no edit in progress, Escape takes back the last recorded change, the "kept" of row 3.
    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_EQ(dialog.grid.CellText(3, 1), "3,1");
    EXPECT_EQ(dialog.cancels, 0);
    // Nothing is left to undo, since the filling was not recorded, so the third Escape goes to the
    // dialog.
    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_EQ(dialog.cancels, 1);
}

TEST_F(GridEditWndTest, CtrlCAndCtrlVCopyAndPasteACellAndABlock) {
    EditDialog dialog(6);
    GridWidget* widget = Show(dialog);
    // The clipboard of an earlier test could hold the very text expected.
    QApplication::clipboard()->setText("not copied");
    Click(widget, dialog.grid, 1, 1);
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1,1");
    Click(widget, dialog.grid, 3, 2);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.grid.CellText(3, 2), "1,1");

    Click(widget, dialog.grid, 1, 1);
    // The Shift click extends the selection from cell (1, 1) to a two by two block, copied with
    // tabs between columns and a line end between rows.
    Click(widget, dialog.grid, 2, 2, Qt::ShiftModifier);
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1,1\t1,2\n2,1\t2,2");
    // The block is pasted from its top left corner and ends at (6, 3), the last cell of this grid,
    // so it fits without new rows.
    Click(widget, dialog.grid, 5, 2);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.grid.CellText(5, 2), "1,1");
    EXPECT_EQ(dialog.grid.CellText(5, 3), "1,2");
    EXPECT_EQ(dialog.grid.CellText(6, 2), "2,1");
    EXPECT_EQ(dialog.grid.CellText(6, 3), "2,2");
    EXPECT_EQ(dialog.grid.CurrentRowCount(), 6u) << "no rows added";
}

TEST_F(GridEditWndTest, TheFindAndReplaceDialogFindsReplacesOneAndReplacesAll) {
    EditDialog dialog(5);
    GridWidget* widget = Show(dialog);
    // Rows 2, 4 and 5 match and row 3 does not, so going on to the next match has to skip a row.
    for (ROWCOL row : {2u, 4u, 5u}) {
        dialog.grid.SetCellValue(row, 2, std::string("old ").append(std::to_string(row)));
    }
    Click(widget, dialog.grid, 1, 2);
    QTest::keyClick(widget, Qt::Key_H, Qt::ControlModifier);
    GridFindReplaceDialog* find = widget->FindReplaceDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), "Replace");
    auto* findText = find->findChild<QLineEdit*>("findText");
    auto* replaceText = find->findChild<QLineEdit*>("replaceText");
    ASSERT_NE(findText, nullptr);
    ASSERT_NE(replaceText, nullptr);
    // The search text is in capitals on purpose: it finds "old" while case is ignored and nothing
    // once case counts.
    QTest::keyClicks(findText, "OLD");
    QTest::keyClicks(replaceText, "new");

    QTest::mouseClick(find->findChild<QPushButton*>("findNext"), Qt::LeftButton);
    EXPECT_TRUE(dialog.grid.IsCurrentCell(2, 2));
    // Replace changes the match that Find Next made current, then moves to row 4 without changing
    // it yet.
    QTest::mouseClick(find->findChild<QPushButton*>("replace"), Qt::LeftButton);
    EXPECT_EQ(dialog.grid.CellText(2, 2), "new 2");
    EXPECT_TRUE(dialog.grid.IsCurrentCell(4, 2)) << "Replace goes on to the next match";
    EXPECT_EQ(dialog.grid.CellText(4, 2), "old 4");

    find->findChild<QCheckBox*>("matchCase")->setChecked(true);
    QTest::mouseClick(find->findChild<QPushButton*>("replaceAll"), Qt::LeftButton);
    EXPECT_EQ(dialog.grid.CellText(4, 2), "old 4") << "no match in the case asked for";
    find->findChild<QCheckBox*>("matchCase")->setChecked(false);
    // Row 2 was done singly, so rows 4 and 5 are the ones left. Unlike Replace, Replace All leaves
    // the current cell where it was.
    QTest::mouseClick(find->findChild<QPushButton*>("replaceAll"), Qt::LeftButton);
    EXPECT_EQ(dialog.grid.CellText(4, 2), "new 4");
    EXPECT_EQ(dialog.grid.CellText(5, 2), "new 5");
    EXPECT_EQ(dialog.grid.CellText(5, 1), "5,1");
    EXPECT_TRUE(dialog.grid.IsCurrentCell(4, 2)) << "the current cell stays";

    // Closing hides the dialog without destroying it. The same pointer is used again below, where
    // Ctrl+F shows that dialog in its Find form.
    QTest::mouseClick(find->findChild<QPushButton*>("close"), Qt::LeftButton);
    EXPECT_FALSE(find->isVisible());
    // The focus goes back to the grid, as the key has to arrive there to open the dialog again.
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_FALSE(find->findChild<QPushButton*>("replaceAll")->isVisible());
}

TEST_F(GridEditWndTest, CancelOnTheProgressDialogStopsReplaceAllAtTheNextCheck) {
    // These settings are shared by the whole program, so they are saved here and put back after
    // the run.
    GridKit::TimingSettings saved = GridKit::CurrentTimingSettings();
    GridKit::SetTimingSettings(GridKit::TimingSettings{10, 0});
    EditDialog dialog(300, 2);
    GridWidget* widget = Show(dialog);
    Click(widget, dialog.grid, 1, 1);
    bool cancelled = false;
    // The Cancel button is pressed as soon as the dialog is shown and lets events through.
    std::function<void()> pressCancel = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(top);
            if (progress != nullptr && progress->isVisible()) {
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
                cancelled = true;
                return;
            }
        }
        // As long as no progress dialog is visible, the check queues itself again for the next
        // round of events. Once it has pressed Cancel it returns early and queues nothing more, so
        // no timer is left holding references to these locals.
        QTimer::singleShot(0, pressCancel);
    };
    QTimer::singleShot(0, pressCancel);
    CGXFindReplace request;
    // ",1" matches the cells of column 1, such as "10,1", and none in column 2, whose texts end in
    // ",2".
    request.findText = ",1";
    request.replaceText = ";1";
    dialog.grid.ReplaceAll(request, 1, 1);
    // Put back before the ASSERT below, which would leave the function on failure and carry the
    // changed settings into later tests.
    GridKit::SetTimingSettings(saved);
    ASSERT_TRUE(cancelled);
    // Rows 1 to 10 are done when the cancel is noticed, and row 11 is the first left alone.
    // Cancelling stops the work; it does not take back what was replaced.
    EXPECT_EQ(dialog.grid.CellText(10, 1), "10;1");
    EXPECT_EQ(dialog.grid.CellText(11, 1), "11,1");
    EXPECT_EQ(dialog.grid.CellText(300, 1), "300,1");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<QProgressDialog*>(top), nullptr) << "the dialog is gone";
    }
}

TEST_F(GridEditWndTest, AReadOnlyGridTakesNoTypingNoUndoKeysAndNoFindDialog) {
    EditDialog dialog(5);
    CGXStyle readOnly;
    readOnly.SetReadOnly(TRUE);
    // Recorded for undo, as the results window's set-up is.
    dialog.grid.ApplyStyleToRange(CGXRange::Columns(1, 3), &readOnly, kStyleOverride);
    // The recorded style gives Ctrl+Z something it could take back, so an unchanged list shows
    // that the key was refused and not merely idle.
    ASSERT_EQ(dialog.grid.UndoListSize(), 1u);
    GridWidget* widget = Show(dialog);
    Click(widget, dialog.grid, 2, 2);
    QTest::keyClicks(widget, "abc");
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_H, Qt::ControlModifier);
    // Delete must not empty the cell, and the typing after it checks that no earlier key has
    // opened an editor that takes text.
    QTest::keyClick(widget, Qt::Key_Delete);
    QTest::keyClicks(widget, "def");
    EXPECT_EQ(dialog.grid.CellText(2, 2), "2,2");
    EXPECT_EQ(dialog.grid.UndoListSize(), 1u);
    CGXStyle style;
    dialog.grid.LookupStyle(2, 2, style);
    EXPECT_TRUE(style.GetReadOnly()) << "the set-up was not taken back";
    EXPECT_EQ(widget->FindReplaceDialog(), nullptr);
    EXPECT_EQ(dialog.cancels, 0);
    // In an editable grid this Escape would undo the recorded step. Here the first one already
    // reaches the dialog.
    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_EQ(dialog.cancels, 1) << "Escape goes on to the dialog";
}

TEST_F(GridEditWndTest, TextFromTheInputMethodIsTypedIntoTheCurrentCell) {
    EditDialog dialog(5);
    GridWidget* widget = Show(dialog);
    Click(widget, dialog.grid, 2, 1);
    QInputMethodEvent composed;
    // The bytes C3 A9 are one accented letter in UTF-8, so the committed text is three characters
    // in five bytes. It arrives as one event with no key presses and must come out of the cell
    // unchanged.
    composed.setCommitString(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    QApplication::sendEvent(widget, &composed);
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(dialog.grid.CellText(2, 1), "\xC3\xA9t\xC3\xA9");
}

TEST_F(GridEditWndTest, LosingTheFocusEndsABorderDragAsTheCancelModeMessageDoes) {
    EditDialog dialog(5);
    GridWidget* widget = Show(dialog);
    int width = dialog.grid.ColumnWidth(1);
    RECT header = dialog.grid.CellRect(0, 1);
    // The drag starts on the right edge of column 1's header, halfway down, where pressing takes
    // hold of the border instead of selecting the column.
    QPoint border(header.right, (header.top + header.bottom) / 2);
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, border);
    // A move has no button of its own but reports the left one as held, which is what marks it as
    // a drag.
    QMouseEvent drag(QEvent::MouseMove, border + QPoint(30, 0),
                     widget->viewport()->mapToGlobal(border + QPoint(30, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget->viewport(), &drag);
    // The width already follows the mouse during the drag, 30 wider here, so the loss of focus has
    // a visible change to reverse.
    ASSERT_EQ(dialog.grid.ColumnWidth(1), width + 30);
    ASSERT_TRUE(dialog.grid.HasMouseCapture());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The focus event goes to the widget, unlike the mouse events. It must both release the
    // capture and restore the starting width, as no button release follows.
    QApplication::sendEvent(widget, &focusOut);
    EXPECT_FALSE(dialog.grid.HasMouseCapture());
    EXPECT_EQ(dialog.grid.ColumnWidth(1), width) << "the drag is taken back";
}

}  // namespace
