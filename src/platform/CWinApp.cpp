#include "platform/CWinApp.h"

#include <QApplication>

#include "platform/QtPromptService.h"

namespace {
CWinApp* g_application = nullptr;
}

CWinApp::CWinApp() {
    g_application = this;
}

CWinApp::~CWinApp() {
    if (g_application == this) {
        g_application = nullptr;
    }
}

int CWinApp::Run(int argc, char** argv) {
    m_argc = argc;
    if (QApplication::instance() == nullptr) {
        m_qtApplication = std::make_unique<QApplication>(m_argc, argv);
    }
    // Message boxes and file choices show Qt's dialogs unless another service was installed.
    if (!PromptService::IsInstalled()) {
        PromptService::Install(std::make_unique<QtPromptService>());
    }
    InitInstance();
    return m_exitCode;
}

BOOL CWinApp::InitInstance() {
    return FALSE;
}

BOOL CWinApp::OnCmdMsg(UINT id) {
    if (id == ID_HELP) {
        OnHelp();
        return TRUE;
    }
    return FALSE;
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() {
    return g_application;
}

CWnd* AfxGetMainWnd() {
    return g_application != nullptr ? g_application->m_pMainWnd : nullptr;
}
