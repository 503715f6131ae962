#include "app/CEditorApp.h"

#include <clocale>

#include "platform/PromptService.h"
#include "platform/grid/GridKit.h"
#include "ui/CMainDialog.h"
#include "util/FileHelpers.h"
#include "util/Globals.h"
#include "util/ProfileFile.h"

const char* const CEditorApp::kMissingSettingsText =
    "Language or report file not found. Please reinstal the program.";
const char* const CEditorApp::kMissingSettingsCaption = "Program stoped";

BOOL CEditorApp::InitInstance() {
    // The grid kit's one-time set-up makes the results window's grid control known; its
    // grid-line settings (the alternative mode, dotted lines, headers without borders) are
    // copied into every grid made afterwards.
    GridKit::Initialize(1536, 0, 0);
    GridKit::SetGridLineSettings(1, PS_DOT, TRUE);

    // Qt has set every locale category from the environment: only dates and times follow the
    // user, so that numbers are always written and read with "." as the decimal point.
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_TIME, "");

    CaptureWorkingDirectory();
    g_languageFile = g_appDirectory + "/language/russian.ini";
    g_colorFile = g_appDirectory + "/color/color.ini";
    if (!FileExists(g_languageFile) || !FileExists(g_colorFile)) {
        AfxMessageBox(nullptr, kMissingSettingsText, kMissingSettingsCaption, MB_OK | MB_ICONERROR);
        SetExitCode(1);
        return FALSE;
    }
    // The keyword lists are read before the window opens: a FIFO there would block the start and
    // a device such as /dev/zero would fill the memory.
    const std::string colorProblem = ProfileFile::Problem(g_colorFile);
    if (!colorProblem.empty()) {
        AfxMessageBox(nullptr, colorProblem, kMissingSettingsCaption, MB_OK | MB_ICONERROR);
        SetExitCode(1);
        return FALSE;
    }

    CMainDialog mainDialog;
    m_pMainWnd = &mainDialog;
    mainDialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
