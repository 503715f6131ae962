#pragma once

#include "platform/CWnd.h"
#include "platform/WinTypes.h"

class CFont;
class QListWidget;

inline constexpr int LB_ERR = -1;

// A list of texts with one current item. A sorted list keeps its items in alphabetical order
// without regard to case, whatever order they are added in.
class CListBox : public CWnd {
  public:
    static void SetSorted(QListWidget* list, bool sorted);

    // Empties the list.
    void ResetContent();
    // Adds the text (in its sorted place when the list sorts) and answers its index.
    int AddString(const CString& text);
    int GetCount() const;
    // The index of the current item, or LB_ERR when there is none.
    int GetCurSel() const;
    int SetCurSel(int index);
    // The text of the item at `index`; empty for an index that is not in the list.
    void GetText(int index, CString& text) const;
    void SetFont(const CFont& font, BOOL redraw = TRUE);

  private:
    QListWidget* List() const;
};
