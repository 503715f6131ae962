#include "platform/PromptService.h"

#include <stdexcept>
#include <utility>

namespace {

std::unique_ptr<PromptService>& CurrentService() {
    static std::unique_ptr<PromptService> service;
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
    if (CurrentService() == nullptr) {
        throw std::logic_error("no prompt service is installed");
    }
    return *CurrentService();
}

bool PromptService::IsInstalled() {
    return CurrentService() != nullptr;
}

std::unique_ptr<PromptService> PromptService::Install(std::unique_ptr<PromptService> service) {
    std::unique_ptr<PromptService> previous = std::move(CurrentService());
    CurrentService() = std::move(service);
    return previous;
}

int AfxMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT style) {
    return PromptService::Current().ShowMessage(owner, text, caption, style);
}
