#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <memory>

#include "platform/grid/CGXGridHost.h"
#include "platform/grid/GridTypes.h"

class CGXGridCore;
class CGXGridWnd;
class GridFindReplaceDialog;
class GridProgressDialog;

// The Qt widget of a grid control: paints the cells in view through the core, turns keys, mouse
// and scroll bars into the core's operations, and is the core's host. It is made by the dialog
// for a "GXWND" control (or by CGXGridWnd::Create) and shows nothing until a CGXGridWnd binds a
// core to it. The scroll bars count whole rows and columns. The in-cell editor is the core's
// edit control, drawn by the core and fed with this widget's keys (and the input method's
// text); the find-and-replace dialog and the progress display are this widget's.
class GridWidget : public QAbstractScrollArea, public CGXGridHost {
  public:
    GridWidget(QWidget* parent, DWORD style);
    ~GridWidget() override;

    // Binds the core and its window (both null: unbinds).
    void Bind(CGXGridCore* core, CGXGridWnd* window);
    CGXGridCore* Core() const { return m_core; }
    DWORD Style() const { return m_style; }

    void InvalidateRect(const RECT& rect, BOOL now) override;
    void UpdateScrollbars() override;
    void ApplyScrollbarMode(int bar, int mode) override;
    int AverageCharWidth(const CGXFont& font) override;
    int LineHeight(const CGXFont& font) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetClipboardText(const CString& text) override;
    BOOL ClipboardHasText() override;
    CString ClipboardText() override;
    void WarningPending() override;
    BOOL HasMouseCapture() override;
    void CancelMouseMode() override;
    void Beep() override;
    void CoreDestroyed() override;
    int TextWidth(const CGXFont& font, const CString& text) override;
    CGXProgressDisplay* ProgressDisplay() override;
    void OpenFindReplace(BOOL replace) override;
    // The find-and-replace dialog once it has been opened, else null.
    GridFindReplaceDialog* FindReplaceDialog() const;

  protected:
    // A tooltip over a cell shows the cell's whole text where the cell shows only part of it.
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  private:
    void ShowPendingWarning();
    void ScrollToBars();
    void ClampedCellAt(int x, int y, ROWCOL& row, ROWCOL& column);
    void ButtonDown(QMouseEvent* event);

    CGXGridCore* m_core = nullptr;
    CGXGridWnd* m_window = nullptr;
    DWORD m_style;
    bool m_updatingBars = false;
    bool m_warningQueued = false;
    bool m_mouseDown = false;
    int m_waitCursors = 0;
    // The wheel's turn since its last whole notch, in the direction it last turned.
    int m_wheelRemainder = 0;
    // A border being dragged: column or row, its line, where the drag began and the size then.
    bool m_resizing = false;
    BOOL m_resizeColumn = FALSE;
    ROWCOL m_resizeLine = 0;
    int m_resizeStart = 0;
    int m_resizeOriginal = 0;
    std::unique_ptr<GridProgressDialog> m_progress;
    QPointer<GridFindReplaceDialog> m_findDialog;
};
