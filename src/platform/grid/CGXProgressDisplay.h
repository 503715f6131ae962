#pragma once

#include "platform/WinTypes.h"

// The progress display of a long grid operation (replace-all): the grid reports how far it has
// come and asks whether the user wants it to stop. The window shows it as a progress dialog with
// a Cancel button; tests give the grid one of their own that aborts when they want.
class CGXProgressDisplay {
  public:
    virtual ~CGXProgressDisplay();

    // The operation starts; `caption` names it.
    virtual void BeginProgress(const CString& caption) = 0;
    // The part done so far, 0 to 100.
    virtual void ReportProgress(int percent) = 0;
    // Whether the user asked to stop; the grid stops before the next row when it answers TRUE.
    virtual BOOL AbortRequested() = 0;
    // The operation is over (finished, aborted or failed).
    virtual void EndProgress() = 0;
};
