#pragma once

#include <memory>

#include "platform/WinTypes.h"

class CWnd;
class QApplication;

inline constexpr UINT ID_HELP = 57670;

// The application object: owns the Qt application, runs InitInstance once and answers the
// commands that no window handled.
class CWinApp {
  public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Starts Qt, runs InitInstance and answers the process's exit status.
    int Run(int argc, char** argv);
    virtual BOOL InitInstance();

    // Command routing's last stop: answers whether the application handled the command.
    virtual BOOL OnCmdMsg(UINT id);
    // The platform's help command; there is no help file to open.
    void OnHelp();

    void SetExitCode(int code) { m_exitCode = code; }
    int ExitCode() const { return m_exitCode; }

    CWnd* m_pMainWnd = nullptr;

  private:
    int m_argc = 0;
    std::unique_ptr<QApplication> m_qtApplication;
    int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
