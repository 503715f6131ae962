#pragma once

#include "platform/grid/CGXGridWnd.h"
#include "results/CGXODBCGrid.h"

// The ODBC browse grid as a control that can sit in a dialog: at the same time the grid window
// and the grid it shows.
class CGXRecordWnd : public CGXGridWnd, public CGXODBCGrid {
  public:
    CGXRecordWnd();
    ~CGXRecordWnd() override;

    // The grid window's set-up once it is attached: the scroll bars after the control's style
    // (shown when needed, with a proportional thumb), then the grid's one-time initialisation.
    virtual void Initialize();

    // The record navigation commands (first, last, next, previous record) go to the grid.
    void SendCommand(UINT id, UINT notifyCode = 0) override;
    // Whether a command this window answers can run now.
    BOOL IsCommandEnabled(UINT id);
};
