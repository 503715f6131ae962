/*
 * Exercises the in-place text editor and the check box by sending keys and clicks to a grid and
 * comparing the control's text, caret and active state with what the cell holds. Typing stays in
 * the editor until Enter or a move stores it as an undo step, or Escape or Ctrl+Z drops it. Keys
 * that the grid does not use return FALSE, which lets them go on to the dialog. Several tests
 * therefore check the return value of Press as well as its effect. Most cases get a grid of their
 * own, so no edit or undo step carries over.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/grid/CGXCheckBoxControl.h"
#include "tests/grid/GridTestSupport.h"

namespace {

using Cell = std::pair<ROWCOL, ROWCOL>;

TEST(EditorTest, KeysEditTheCurrentCellsTextAndEnterStoresIt) {
    struct Case {
        const char* name;
        const char* value;
        // 0 applies no limit. Any other value also means that the case expects a beep, as the
        // typed text is then longer than the limit.
        WORD maxLength;
        std::function<void(EditGrid&)> keys;
        const char* text;
        // Counted in characters: after "äö" the caret stands at 2, although the text takes more
        // bytes than that.
        size_t caret;
    } cases[] = {
        {"typing replaces the value", "2,2", 0, [](EditGrid& g) { g.Type("abc"); }, "abc", 3},
        {"F2 edits at the end", "2,2", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             g.Type("x");
         },
         "2,2x", 4},
        {"Backspace on the cell starts empty", "2,2", 0,
         [](EditGrid& g) {
             g.Press(VK_BACK);
             g.Type("q");
         },
         "q", 1},
        {"Left moves the caret and Backspace takes the character before it", "2,2", 0,
         [](EditGrid& g) {
             // From the end at 3, two steps left put the caret at 1, so Backspace removes the
             // leading "2" and leaves ",2" with the caret at 0.
             g.Press(VK_F2);
             g.Press(VK_LEFT);
             g.Press(VK_LEFT);
             g.Press(VK_BACK);
         },
         ",2", 0},
        {"Delete takes the character after the caret", "2,2", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             g.Press(VK_HOME);
             g.Press(VK_DELETE);
         },
         ",2", 0},
        {"Shift extends a selection that typing replaces", "2,2", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             // The caret starts at the end, so Shift+Home selects the whole text and the typed "z"
             // replaces all of it.
             g.Press(VK_HOME, kWithShift);
             g.Type("z");
         },
         "z", 1},
        {"Left without Shift ends a selection at its start", "2,2", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             g.Press(VK_LEFT, kWithShift);
             g.Press(VK_LEFT, kWithShift);
             // The selection runs from 1 to 3. A plain Left drops it and leaves the caret at 1
             // instead of moving on to 0, so "[" goes in behind the "2".
             g.Press(VK_LEFT);
             g.Type("[");
         },
         "2[,2", 2},
        {"Ctrl+Right goes to the next word", "one two three", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             g.Press(VK_HOME);
             // From 0 the caret passes "one" and the blank and stops at 4, before "two"; the typed
             // "X" then moves it to 5.
             g.Press(VK_RIGHT, kWithControl);
             g.Type("X");
         },
         "one Xtwo three", 5},
        {"Ctrl+Left goes to the start of the word", "one two three", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             // This first step puts the caret inside "three", at 12, so Ctrl+Left has to stop at
             // the start of that same word, at 8, rather than go to the word before.
             g.Press(VK_LEFT);
             g.Press(VK_LEFT, kWithControl);
             g.Press(VK_DELETE);
         },
         "one two hree", 8},
        {"Ctrl+A and Delete empty the text", "2,2", 0,
         [](EditGrid& g) {
             g.Press(VK_F2);
             g.Press('A', kWithControl);
             g.Press(VK_DELETE);
         },
         "", 0},
        {"MaxLength keeps the first characters", "2,2", 4, [](EditGrid& g) { g.Type("abcdef"); },
         "abcd", 4},
        {"a character of several bytes is one character", "2,2", 0,
         [](EditGrid& g) {
             g.Type("äöü");
             // One Backspace must remove all bytes of "ü"; taking a single byte would leave a
             // broken character behind.
             g.Press(VK_BACK);
         },
         "äö", 2},
        {"MaxLength counts characters, not bytes", "2,2", 2, [](EditGrid& g) { g.Type("äöü"); },
         "äö", 2},
    };
    for (const Case& c : cases) {
        EditGrid grid(5, 3);
        grid.SetCellValue(2, 2, c.value);
        if (c.maxLength > 0) {
            CGXStyle limit;
            limit.SetMaxLength(c.maxLength);
            grid.ApplyStyleToRange(CGXRange::Columns(2, 2), &limit, kStyleOverride);
        }
        // Setting the value and the style recorded undo steps. Without this the count after Enter
        // would not show that the whole edit is one step.
        grid.EmptyUndoList();
        ASSERT_TRUE(grid.PlaceCurrentCell(2, 2)) << c.name;
        c.keys(grid);
        CGXEditControl* editor = grid.Editor();
        ASSERT_NE(editor, nullptr) << c.name;
        EXPECT_TRUE(editor->IsActive()) << c.name;
        EXPECT_EQ(editor->GetCurrentText(), c.text) << c.name;
        EXPECT_EQ(editor->CaretPosition(), c.caret) << c.name;
        EXPECT_EQ(grid.CellText(2, 2), c.value) << c.name << ": nothing stored while editing";
        // Several keys may have changed the text, yet the grid is told of the first change alone.
        EXPECT_EQ(grid.modified, std::vector<Cell>{Cell(2, 2)}) << c.name << ": the first change";
        EXPECT_EQ(grid.host.beeps > 0, c.maxLength > 0) << c.name << ": cut off with a beep";

        // The grid's options are left as they are here, and with them Enter stores the text
        // without leaving the cell.
        EXPECT_TRUE(grid.Press(VK_RETURN)) << c.name << ": Enter ends the editor";
        EXPECT_FALSE(editor->IsActive()) << c.name;
        EXPECT_FALSE(editor->IsModified()) << c.name;
        EXPECT_EQ(grid.CellText(2, 2), c.text) << c.name;
        EXPECT_EQ(grid.UndoListSize(), 1u) << c.name;
        EXPECT_TRUE(grid.IsCurrentCell(2, 2)) << c.name;
    }
}

TEST(EditorTest, EscapeAndCtrlZDropTheTypingAndTellTheGridOnce) {
    // UINT{'Z'} gives both entries the same type, which the braced list needs for its element type
    // to be deduced.
    for (UINT key : {VK_ESCAPE, UINT{'Z'}}) {
        EditGrid grid(5, 3);
        grid.PlaceCurrentCell(3, 1);
        grid.Type("typed");
        ASSERT_TRUE(grid.Editor()->IsModified());
        // Z needs Ctrl to act as undo; without it the key would count as a letter.
        EXPECT_TRUE(grid.Press(key, key == 'Z' ? kWithControl : 0));
        EXPECT_EQ(grid.Editor()->GetCurrentText(), "3,1") << key;
        EXPECT_FALSE(grid.Editor()->IsModified()) << key;
        // After Ctrl+Z the editor stays open on the restored value, so typing can go on.
        EXPECT_EQ(grid.Editor()->IsActive(), key == 'Z') << "Escape also ends the editor";
        EXPECT_EQ(grid.canceled, std::vector<Cell>{Cell(3, 1)}) << key;
        EXPECT_EQ(grid.CellText(3, 1), "3,1") << key;
        // The typing never reached the cell, so there is no step to take back.
        EXPECT_EQ(grid.UndoListSize(), 0u) << key;
    }
}

TEST(EditorTest, MovingAwayStoresTheValueAndARefusedValueKeepsTheCellCurrent) {
    EditGrid grid(5, 3);
    grid.PlaceCurrentCell(2, 2);
    grid.Type("moved");
    // Down leaves the cell even though an editor is active, and the value is stored before the
    // move.
    EXPECT_TRUE(grid.Press(VK_DOWN));
    EXPECT_TRUE(grid.IsCurrentCell(3, 2));
    EXPECT_EQ(grid.CellText(2, 2), "moved");
    EXPECT_FALSE(grid.Editor()->IsActive()) << "the new cell's editor starts inactive";

    // A layer that refuses the value (as a failed record save does) keeps the editor's text.
    struct RefusingGrid : EditGrid {
        RefusingGrid() : EditGrid(5, 3) {}
        // Refuses every cell, so leaving (2,2) must fail and the typed text must survive.
        BOOL StoreCellText(ROWCOL, ROWCOL, const CString&, UINT, int) override { return FALSE; }
    } refusing;
    refusing.PlaceCurrentCell(2, 2);
    refusing.Type("kept");
    // The key is taken although no move follows, so a refused value does not let Tab go on to the
    // dialog.
    EXPECT_TRUE(refusing.Press(VK_TAB));
    EXPECT_TRUE(refusing.IsCurrentCell(2, 2));
    EXPECT_EQ(refusing.Editor()->GetCurrentText(), "kept");
    EXPECT_TRUE(refusing.Editor()->IsModified());
}

TEST(EditorTest, AnEditInProgressGoesWithItsCellWhenRowsAreInsertedAbove) {
    EditGrid grid(5, 3);
    grid.PlaceCurrentCell(3, 2);
    grid.Type("abc");
    // Two rows go in before row 1, so the edited cell moves from row 3 to row 5 with its editor
    // still open.
    ASSERT_TRUE(grid.InsertRows(1, 2));
    EXPECT_TRUE(grid.IsCurrentCell(5, 2));
    EXPECT_TRUE(grid.Editor()->IsActive());
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "abc");
    grid.Press(VK_RETURN);
    EXPECT_EQ(grid.CellText(5, 2), "abc");
    // The former row 2 is now row 4 and still has its own text, so the edit was stored at the new
    // position alone.
    EXPECT_EQ(grid.CellText(4, 2), "2,2");
}

TEST(EditorTest, EnterTabAndShiftTabMoveAsTheGridsOptionsSay) {
    struct Case {
        const char* name;
        // Goes into m_nEnterKeyAction: in these cases 0 stays on the cell, 3 moves down and 4
        // moves right.
        int enterAction;
        UINT key;
        UINT modifiers;
        Cell from;
        BOOL taken;
        // Tab wraps at the ends of a row: in three columns it leads from (2,3) to (3,1), and
        // Shift+Tab from (2,1) back to (1,3).
        Cell to;
    } cases[] = {
        {"Enter without a move ends the editor", 0, VK_RETURN, 0, {2, 2}, TRUE, {2, 2}},
        {"Enter moves down", 3, VK_RETURN, 0, {2, 2}, TRUE, {3, 2}},
        {"Enter moves right", 4, VK_RETURN, 0, {2, 2}, TRUE, {2, 3}},
        {"Tab goes right", 0, VK_TAB, 0, {2, 2}, TRUE, {2, 3}},
        {"Tab in the last column goes to the next row", 0, VK_TAB, 0, {2, 3}, TRUE, {3, 1}},
        {"Shift+Tab goes left", 0, VK_TAB, kWithShift, {2, 2}, TRUE, {2, 1}},
        {"Shift+Tab in the first column goes up", 0, VK_TAB, kWithShift, {2, 1}, TRUE, {1, 3}},
    };
    for (const Case& c : cases) {
        EditGrid grid(5, 3);
        grid.GetParam()->m_nEnterKeyAction = c.enterAction;
        grid.PlaceCurrentCell(c.from.first, c.from.second);
        // The typed text opens the editor, so each key has to store it as well as move.
        grid.Type("new");
        EXPECT_EQ(grid.Press(c.key, c.modifiers), c.taken) << c.name;
        ROWCOL row = 0;
        ROWCOL column = 0;
        grid.GetCurrentCell(row, column);
        EXPECT_EQ(Cell(row, column), c.to) << c.name;
        EXPECT_EQ(grid.CellText(c.from.first, c.from.second), "new") << c.name;
    }
    EditGrid grid(5, 3);
    grid.PlaceCurrentCell(2, 2);
    EXPECT_FALSE(grid.Press(VK_RETURN)) << "without an editor Enter is the dialog's";
}

TEST(EditorTest, AClickOnTheCellThatIsCurrentStartsTheEditorAtTheClickedCharacter) {
    EditGrid grid(5, 3);
    grid.SetCellValue(2, 2, "abcdef");
    RECT cell = grid.CellRect(2, 2);
    // The host measures 6 pixels per character; the text starts 2 pixels into the cell.
    int afterThird = cell.left + 2 + 3 * 6 + 1;
    int middle = (cell.top + cell.bottom) / 2;
    grid.MouseButtonDown(afterThird, middle, 0);
    grid.MouseReleased();
    ASSERT_TRUE(grid.IsCurrentCell(2, 2));
    EXPECT_FALSE(grid.Editor()->IsActive()) << "the first click only makes the cell current";
    grid.MouseButtonDown(afterThird, middle, 0);
    grid.MouseReleased();
    ASSERT_TRUE(grid.Editor()->IsActive());
    EXPECT_EQ(grid.Editor()->CaretPosition(), 3u);
    grid.Type("X");
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "abcXdef");
    // The fifth character ends 32 pixels into the cell and this click falls at 30, nearer to that
    // edge than to the one at 26, so the caret goes to 5.
    grid.MouseButtonDown(cell.left + 2 + 5 * 6 - 2, middle, 0);
    EXPECT_EQ(grid.Editor()->CaretPosition(), 5u) << "the nearer edge of the character";
}

TEST(EditorTest, TheActiveEditorIsDrawnWithItsCaretInViewAndItsSelection) {
    EditGrid grid(5, 3);
    // At 6 pixels per character only about ten fit, while the text has 5 + 40 + 3 = 48, so its
    // start and end cannot be in view together.
    grid.AssignColumnWidths(2, 2, 64);
    CString text = "begin";
    text.append(40, '-').append("end");
    grid.SetCellValue(2, 2, text);
    grid.PlaceCurrentCell(2, 2);
    grid.Press(VK_F2);
    RECT cell = grid.CellRect(2, 2);
    auto paint = [&] {
        RecordingPainter painter;
        grid.PaintGrid(painter, cell);
        return painter;
    };
    auto caretX = [&](const RecordingPainter& painter) {
        for (const RecordingPainter::Line& line : painter.lines) {
            // The caret is recognised by its shape: a vertical line from 2 pixels below the cell's
            // top to 3 above its bottom. Drawing it at another height would make this return -1.
            if (line.x1 == line.x2 && line.y1 == cell.top + 2 && line.y2 == cell.bottom - 3) {
                return line.x1;
            }
        }
        return -1;
    };
    auto shownText = [&](const RecordingPainter& painter) {
        // Looks for the text drawn at a point just inside the cell, and gives an empty string when
        // there is none.
        const RecordingPainter::Text* shown = painter.TextAt(cell.left + 3, cell.top + 3);
        return shown != nullptr ? shown->text : CString();
    };

    RecordingPainter atEnd = paint();
    CString tail = shownText(atEnd);
    EXPECT_EQ(tail.substr(tail.size() - 3), "end");
    EXPECT_NE(tail.substr(0, 5), "begin") << "the text scrolled to show the caret";
    int x = caretX(atEnd);
    EXPECT_GT(x, cell.left + 2);
    EXPECT_LT(x, cell.right - 2);

    // Home brings the start back into view, and two steps with Shift select "be" and leave the
    // caret at 2, which is 12 pixels from the text's start.
    grid.Press(VK_HOME);
    grid.Press(VK_RIGHT, kWithShift);
    grid.Press(VK_RIGHT, kWithShift);
    RecordingPainter atStart = paint();
    EXPECT_EQ(shownText(atStart).substr(0, 5), "begin");
    EXPECT_EQ(caretX(atStart), cell.left + 2 + 2 * 6);
    ASSERT_GE(atStart.texts.size(), 2u) << "the selected part is drawn again";
    // The second drawing has the same whole string as the first, not just the selected characters.
    EXPECT_EQ(atStart.texts.back().text, atStart.texts.front().text);
}

TEST(EditorTest, AReadOnlyGridTakesNoTypingNoUndoAndNoFindKeys) {
    struct Case {
        const char* name;
        std::function<void(EditGrid&)> makeReadOnly;
    } cases[] = {
        // As the results window does: its set-up is recorded for undo like any change.
        {"read-only columns",
         [](EditGrid& g) {
             CGXStyle readOnly;
             readOnly.SetReadOnly(TRUE);
             g.ApplyStyleToRange(CGXRange::Columns(1, 3), &readOnly, kStyleOverride);
         }},
        {"a read-only grid", [](EditGrid& g) { g.SetWholeGridReadOnly(TRUE); }},
    };
    for (const Case& c : cases) {
        EditGrid grid(5, 3);
        // Leaves a change to take back, so that Ctrl+Z below fails because of the read-only state
        // and not for want of a step.
        grid.SetCellValue(1, 1, "changed once");
        c.makeReadOnly(grid);
        // Taken after the set-up, because the column style is recorded for undo as well.
        size_t undoSteps = grid.UndoListSize();
        grid.PlaceCurrentCell(2, 2);
        // A paste would bring this text into the cell and a cut would replace it, so finding it
        // unchanged later rules out a cut.
        grid.host.clipboard = "pasted";

        EXPECT_FALSE(grid.CanEditCells()) << c.name;
        grid.Type("x");
        grid.Press(VK_F2);
        grid.Press(VK_BACK);
        EXPECT_FALSE(grid.Editor()->IsActive()) << c.name;
        // FALSE means that the grid leaves the key to others; the same holds for the keys that
        // follow.
        EXPECT_FALSE(grid.Press('Z', kWithControl)) << c.name;
        EXPECT_FALSE(grid.Press('Y', kWithControl)) << c.name;
        EXPECT_FALSE(grid.Press('F', kWithControl)) << c.name;
        EXPECT_FALSE(grid.Press('H', kWithControl)) << c.name;
        EXPECT_FALSE(grid.Press(VK_ESCAPE)) << c.name << ": Escape goes on to the dialog";
        grid.Press(VK_DELETE);
        grid.Press('V', kWithControl);
        grid.Press(VK_DELETE, kWithShift);

        EXPECT_EQ(grid.CellText(2, 2), "2,2") << c.name;
        EXPECT_EQ(grid.CellText(1, 1), "changed once") << c.name;
        EXPECT_EQ(grid.UndoListSize(), undoSteps) << c.name;
        EXPECT_TRUE(grid.host.findOpened.empty()) << c.name;
        EXPECT_EQ(grid.host.clipboard, "pasted") << c.name;
        EXPECT_TRUE(grid.modified.empty()) << c.name;
        EXPECT_FALSE(grid.CanEditCells()) << c.name << ": still read-only";
    }
}

TEST(EditorTest, UndoRedoAndFindKeysActWhereTheCurrentCellCanBeEdited) {
    EditGrid grid(5, 3);
    grid.PlaceCurrentCell(2, 2);
    grid.Type("first");
    // Down stores "first" and Enter below stores "second", which makes two undo steps in that
    // order.
    grid.Press(VK_DOWN);
    grid.Type("second");
    grid.Press(VK_RETURN);
    // Enter has closed the editor, so Ctrl+Z now takes back a stored change. With an active editor
    // it would only drop the typing.
    ASSERT_TRUE(grid.Press('Z', kWithControl));
    EXPECT_EQ(grid.CellText(3, 2), "3,2");
    ASSERT_TRUE(grid.Press('Z', kWithControl));
    EXPECT_EQ(grid.CellText(2, 2), "2,2");
    EXPECT_FALSE(grid.Press('Z', kWithControl)) << "nothing left to take back";
    // Redo starts with the change undone last, so "first" returns while "second" is still taken
    // back.
    ASSERT_TRUE(grid.Press('Y', kWithControl));
    EXPECT_EQ(grid.CellText(2, 2), "first");
    EXPECT_EQ(grid.CellText(3, 2), "3,2");
    // The editor shows the undone value of its cell, not the text it held before.
    EXPECT_EQ(grid.Editor()->GetCurrentText(), "3,2");

    EXPECT_TRUE(grid.Press('F', kWithControl));
    EXPECT_TRUE(grid.Press('H', kWithControl));
    // Ctrl+F hands over FALSE and Ctrl+H TRUE.
    EXPECT_EQ(grid.host.findOpened, (std::vector<BOOL>{FALSE, TRUE}));
}

TEST(EditorTest, WhileTheMouseIsCapturedKeysAreTakenAndEscapeEndsTheMouseMode) {
    EditGrid grid(5, 3);
    grid.PlaceCurrentCell(2, 2);
    // Stands for a mouse drag in progress: Down is then taken without moving the cell, and typing
    // opens no editor.
    grid.host.capture = TRUE;
    EXPECT_TRUE(grid.Press(VK_DOWN));
    grid.Type("x");
    EXPECT_TRUE(grid.IsCurrentCell(2, 2));
    EXPECT_FALSE(grid.Editor()->IsActive());
    EXPECT_EQ(grid.host.mouseModeCancels, 0);
    EXPECT_TRUE(grid.Press(VK_ESCAPE));
    EXPECT_EQ(grid.host.mouseModeCancels, 1);
}

TEST(CheckBoxTest, AClickOnTheBoxOrSpaceTogglesOnlyAnEditableCell) {
    for (BOOL readOnly : {FALSE, TRUE}) {
        EditGrid grid(5, 3);
        CGXStyle boxes;
        boxes.SetControl(kControlCheckBox3d).SetReadOnly(readOnly);
        grid.ApplyStyleToRange(CGXRange::Columns(3, 3), &boxes, kStyleOverride);
        grid.SetCellValue(2, 3, "0");
        CGXStyle style;
        // The box's place depends on the style as well as the cell, so the combined style is
        // looked up before asking for the rectangle.
        grid.LookupStyle(2, 3, style);
        RECT box = CGXCheckBoxControl::BoxRect(grid.CellRect(2, 3), style);
        grid.MouseButtonDown(box.left + 3, box.top + 3, 0);
        grid.MouseReleased();
        // Unlike a text cell, a check box does not need to be current before a click acts on it.
        EXPECT_EQ(grid.CellText(2, 3), readOnly ? "0" : "1") << "the first click toggles";
        // Space is taken on a read-only box too, although its value stays "0".
        EXPECT_TRUE(grid.Press(VK_SPACE));
        EXPECT_EQ(grid.CellText(2, 3), "0") << "space toggles back, or not at all";
        RECT cell = grid.CellRect(2, 3);
        // The bottom right corner is inside the cell but off the box, so the value must not
        // change.
        grid.MouseButtonDown(cell.right - 2, cell.bottom - 2, 0);
        EXPECT_EQ(grid.CellText(2, 3), "0") << "a click beside the box";
    }
}

}  // namespace
