#include "tests/support/ScriptedPromptService.h"

int ScriptedPromptService::ShowMessage(CWnd*, const std::string& text, const std::string& caption,
                                       UINT style) {
    messages.push_back({text, caption, style});
    if (whileShowing) {
        whileShowing();
    }
    if (m_messageAnswers.empty()) {
        return IDOK;
    }
    int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPromptService::ChooseFile(CWnd*,
                                                             const std::vector<FileFilter>& filters,
                                                             const std::string& title) {
    fileChoices.push_back({filters, title, false});
    return NextFileAnswer();
}

std::optional<std::string> ScriptedPromptService::ChooseSaveFile(
    CWnd*, const std::vector<FileFilter>& filters, const std::string& title) {
    fileChoices.push_back({filters, title, true});
    return NextFileAnswer();
}

std::optional<std::string> ScriptedPromptService::NextFileAnswer() {
    if (m_fileAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}

ScopedPrompts::ScopedPrompts() {
    auto service = std::make_unique<ScriptedPromptService>();
    m_service = service.get();
    m_previous = PromptService::Install(std::move(service));
}

ScopedPrompts::~ScopedPrompts() {
    PromptService::Install(std::move(m_previous));
}
