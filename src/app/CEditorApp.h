#pragma once

#include "platform/CWinApp.h"

// The application object: checks the settings files and runs the main window.
class CEditorApp : public CWinApp {
  public:
    BOOL InitInstance() override;

    static const char* const kMissingSettingsText;
    static const char* const kMissingSettingsCaption;
};
