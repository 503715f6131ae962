#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CWnd;

// One entry of a file dialog's type list.
struct FileFilter {
    std::string description;
    std::string pattern;
};

// The program's one way of asking the user something: message boxes and file choices. The real
// service (QtPromptService) shows Qt dialogs and is installed when the application starts; tests
// install a scripted one.
class PromptService {
  public:
    virtual ~PromptService();

    // Shows a message box with the style's buttons and icon; answers the button pressed (IDOK,
    // IDCANCEL, IDYES, IDNO); with MB_DEFBUTTON2 the second button is the default. Esc answers
    // Cancel, or No where there is no Cancel. A null owner means the program's main window, if any.
    virtual int ShowMessage(CWnd* owner, const std::string& text, const std::string& caption,
                            UINT style) = 0;
    // Lets the user choose a file, existing or new; answers the full path, or nothing when the
    // choice was cancelled.
    virtual std::optional<std::string> ChooseFile(CWnd* owner,
                                                  const std::vector<FileFilter>& filters,
                                                  const std::string& title) = 0;
    // Lets the user choose a file to write: the dialog's button says Save, and choosing an
    // existing file asks first whether to replace it. [ChooseFile]
    virtual std::optional<std::string> ChooseSaveFile(CWnd* owner,
                                                      const std::vector<FileFilter>& filters,
                                                      const std::string& title);

    // The installed service; throws std::logic_error when none is.
    static PromptService& Current();
    static bool IsInstalled();
    // Makes the service current and answers the one it replaces.
    static std::unique_ptr<PromptService> Install(std::unique_ptr<PromptService> service);
};

// Shows a message box through the current prompt service.
int AfxMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT style);
