#include "platform/CommandDispatcher.h"

#include <exception>
#include <new>
#include <string>

#include "platform/CException.h"
#include "platform/PromptService.h"

namespace {

void ShowError(const std::string& text) {
    try {
        AfxMessageBox(nullptr, text, "Quillmar", MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
        // The message itself failed (out of memory, say): nothing more can be shown.
    }
}

}  // namespace

bool CommandDispatcher::Run(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const CException& error) {
        ShowError(error.GetErrorMessage());
    } catch (const std::bad_alloc&) {
        ShowError("Out of memory.");
    } catch (const std::exception& error) {
        ShowError(error.what());
    } catch (...) {
        ShowError("An unexpected error occurred.");
    }
    return false;
}
