#include "platform/CListBox.h"

#include <QListWidget>

#include "platform/CFont.h"

namespace {
const char* const kSortedProperty = "quillmarSorted";
}

void CListBox::SetSorted(QListWidget* list, bool sorted) {
    list->setSortingEnabled(false);
    list->setProperty(kSortedProperty, sorted);
}

void CListBox::ResetContent() {
    List()->clear();
}

int CListBox::AddString(const CString& text) {
    QListWidget* list = List();
    QString item = QString::fromStdString(text);
    int index = list->count();
    if (list->property(kSortedProperty).toBool()) {
        // After every item that does not sort after it, as the list box places equal texts.
        int low = 0;
        int high = list->count();
        while (low < high) {
            int middle = (low + high) / 2;
            if (QString::compare(list->item(middle)->text(), item, Qt::CaseInsensitive) <= 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        index = low;
    }
    list->insertItem(index, item);
    return index;
}

int CListBox::GetCount() const {
    return List()->count();
}

int CListBox::GetCurSel() const {
    QListWidgetItem* current = List()->currentItem();
    return current != nullptr && current->isSelected() ? List()->row(current) : LB_ERR;
}

int CListBox::SetCurSel(int index) {
    if (index < 0 || index >= List()->count()) {
        List()->setCurrentItem(nullptr);
        List()->clearSelection();
        return LB_ERR;
    }
    List()->setCurrentRow(index);
    return index;
}

void CListBox::GetText(int index, CString& text) const {
    QListWidgetItem* item = index >= 0 ? List()->item(index) : nullptr;
    text = item != nullptr ? item->text().toStdString() : CString();
}

void CListBox::SetFont(const CFont& font, BOOL redraw) {
    List()->setFont(font.Font());
    if (redraw) {
        List()->update();
    }
}

QListWidget* CListBox::List() const {
    return static_cast<QListWidget*>(m_hWnd);
}
