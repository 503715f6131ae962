#pragma once

#include "platform/CDialog.h"

// The About box: the icon, two lines of text and OK.
class CAboutDialog : public CDialog {
  public:
    explicit CAboutDialog(CWnd* parent = nullptr);
};
