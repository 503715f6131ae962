#pragma once

#include <QDialog>

#include "platform/grid/GridTypes.h"

class GridWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The grid window's find and find-and-replace dialog (Ctrl+F, Ctrl+H): the searched text, the
// replacement, the search options, and the buttons Find Next, Replace, Replace All and Close. It
// stays open beside the grid and works on whatever grid core the window shows at the moment.
class GridFindReplaceDialog : public QDialog {
  public:
    explicit GridFindReplaceDialog(GridWidget& grid);

    // Shows the dialog for finding only, or for finding and replacing, with the searched text
    // selected.
    void ShowFor(BOOL replace);
    // What the dialog's fields ask for.
    CGXFindReplace Request() const;

  private:
    void FindNext();
    // Replaces in the current cell when it matches, then finds the next match.
    void ReplaceOne();
    // Replaces in the current column (or every column) from the first row to the last.
    void ReplaceAll();
    void UpdateButtons();

    GridWidget& m_grid;
    QLineEdit* m_find;
    QLabel* m_replaceLabel;
    QLineEdit* m_replace;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeCell;
    QCheckBox* m_allColumns;
    QCheckBox* m_searchUp;
    QPushButton* m_findNext;
    QPushButton* m_replaceOne;
    QPushButton* m_replaceAll;
};
