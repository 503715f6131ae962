#pragma once

#include "platform/CDialog.h"
#include "platform/WinTypes.h"
#include "results/CResultsGrid.h"

// The results window "Show SQL": a modeless dialog with one grid. Showing it runs the SQL text
// last copied in and loads the grid from the result; hiding it closes the result.
class CResultsDialog : public CDialog {
  public:
    explicit CResultsDialog(CWnd* parent = nullptr);
    ~CResultsDialog() override;

    // Runs the text on the result recordset and shows its records with the window's fixed
    // look: row headers 20 pixels wide, data columns 120, read-only data cells in "MS Sans Serif"
    // 8 points, no resizing, no append row.
    virtual void RunQuery(CString text);

    CResultsGrid m_grid;
    // The SQL text last copied in by Run.
    CString m_strQuery;

  protected:
    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSize(UINT type, int cx, int cy) override;
};
