#include "platform/PromptService.h"

#include <utility>

#include "platform/QtPromptService.h"

namespace {

std::unique_ptr<PromptService>& CurrentService() {
    static std::unique_ptr<PromptService> service = std::make_unique<QtPromptService>();
    return service;
}

}  // namespace

PromptService::~PromptService() = default;

std::optional<std::string> PromptService::ChooseSaveFile(CWnd* owner,
                                                         const std::vector<FileFilter>& filters,
                                                         const std::string& title) {
    return ChooseFile(owner, filters, title);
}

PromptService& PromptService::Current() {
    return *CurrentService();
}

std::unique_ptr<PromptService> PromptService::Install(std::unique_ptr<PromptService> service) {
    std::unique_ptr<PromptService> previous = std::move(CurrentService());
    CurrentService() = std::move(service);
    return previous;
}

int AfxMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT style) {
    return PromptService::Current().ShowMessage(owner, text, caption, style);
}
