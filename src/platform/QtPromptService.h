#pragma once

#include "platform/PromptService.h"

// Message boxes and file choices shown with Qt's dialogs.
class QtPromptService : public PromptService {
  public:
    int ShowMessage(CWnd* owner, const std::string& text, const std::string& caption,
                    UINT style) override;
    std::optional<std::string> ChooseFile(CWnd* owner, const std::vector<FileFilter>& filters,
                                          const std::string& title) override;
    std::optional<std::string> ChooseSaveFile(CWnd* owner, const std::vector<FileFilter>& filters,
                                              const std::string& title) override;

  private:
    static std::optional<std::string> Choose(CWnd* owner, const std::vector<FileFilter>& filters,
                                             const std::string& title, bool save);
};
