#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PromptService.h"

// A prompt service for tests: records every message box and file choice, and answers them from
// queues the test fills (a message box answers IDOK, a file choice "cancelled", when nothing is
// queued).
class ScriptedPromptService : public PromptService {
  public:
    struct Message {
        std::string text;
        std::string caption;
        UINT style;
    };
    struct FileChoice {
        std::vector<FileFilter> filters;
        std::string title;
        bool save = false;  // a save dialog
    };

    int ShowMessage(CWnd* owner, const std::string& text, const std::string& caption,
                    UINT style) override;
    std::optional<std::string> ChooseFile(CWnd* owner, const std::vector<FileFilter>& filters,
                                          const std::string& title) override;
    std::optional<std::string> ChooseSaveFile(CWnd* owner, const std::vector<FileFilter>& filters,
                                              const std::string& title) override;

    void QueueMessageAnswer(int answer) { m_messageAnswers.push_back(answer); }
    // A path to answer the next file choice with, or nothing to cancel it.
    void QueueFileChoice(std::optional<std::string> path) {
        m_fileAnswers.push_back(std::move(path));
    }

    std::vector<Message> messages;
    // Runs as each message shows, to look at the program's state at that moment.
    std::function<void()> whileShowing;
    std::vector<FileChoice> fileChoices;

  private:
    std::optional<std::string> NextFileAnswer();

    std::deque<int> m_messageAnswers;
    std::deque<std::optional<std::string>> m_fileAnswers;
};

// Installs a scripted prompt service for its lifetime and puts the previous one back after.
class ScopedPrompts {
  public:
    ScopedPrompts();
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;
    ScriptedPromptService* operator->() { return m_service; }
    ScriptedPromptService& operator*() { return *m_service; }

  private:
    ScriptedPromptService* m_service;
    std::unique_ptr<PromptService> m_previous;
};
