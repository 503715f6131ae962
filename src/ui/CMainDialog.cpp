#include "ui/CMainDialog.h"

#include "app/Globals.h"
#include "platform/CDataExchange.h"
#include "res/Resources.h"
#include "res/resource.h"
#include "ui/CAboutDialog.h"

const char* const CMainDialog::kProductText = "Quillmar";

CMainDialog::CMainDialog(CWnd* parent)
    : CDialog(Resources::Dialog(IDD_MAIN_DIALOG), parent),
      m_hIcon(LoadIconResource(IDR_MAINFRAME)) {}

CMainDialog::~CMainDialog() = default;

const CommandMap<CMainDialog>& CMainDialog::Commands() {
    static const CommandMap<CMainDialog> commands = {
        {ID_FILE_OPEN, 0, &CMainDialog::OnFileOpen},
        {ID_FILE_SAVE, 0, &CMainDialog::OnFileSave},
        {ID_FILE_CLOSE, 0, &CMainDialog::OnCloseOrExit},
        {ID_FILE_EXIT, 0, &CMainDialog::OnCloseOrExit},
        {ID_DATABASE_CONNECT, 0, &CMainDialog::OnConnect},
        {ID_DATABASE_DISCONNECT, 0, &CMainDialog::OnDisconnect},
        {ID_SQL_RUN, 0, &CMainDialog::OnRun},
        {ID_EDIT_INSERT_TABLE, 0, &CMainDialog::OnInsertTable},
        {ID_EDIT_INSERT_FIELD, 0, &CMainDialog::OnInsertField},
        {ID_HELP_ABOUT, 0, &CMainDialog::OnAbout},
        {IDC_EDITOR, EN_CHANGE, &CMainDialog::OnChangeEditor},
    };
    return commands;
}

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDITOR, m_editor);
    DDX_Text(pDX, IDC_EDITOR, m_text);
}

BOOL CMainDialog::PreTranslateMessage(MSG* pMsg) {
    if (TranslateAccelerator(this, g_accelTable, *pMsg)) {
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CMainDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Linux window managers give a program no system menu to extend, so there is no About item
    // to add there; Help > About serves.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetStateCaption("   :::  No DataBase conected");
    g_accelTable = Resources::Accelerators(IDR_ACCELERATOR);
    return TRUE;
}

void CMainDialog::OnOK() {}

void CMainDialog::OnCancel() {
    CDialog::OnCancel();
}

void CMainDialog::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (!m_editor.IsWindow()) {
        return;
    }
    // Keep the editor's right and bottom margins equal to its left offset.
    RECT editorRect;
    m_editor.GetWindowRect(&editorRect);
    ScreenToClient(&editorRect);
    RECT client;
    GetClientRect(&client);
    int left = editorRect.left;
    int top = editorRect.top;
    m_editor.MoveWindow(left, top, client.Width() - 2 * left, client.Height() - left - top);
    m_editor.Invalidate();
}

BOOL CMainDialog::OnCommand(UINT id, UINT notifyCode) {
    if (Commands().Dispatch(*this, id, notifyCode)) {
        return TRUE;
    }
    return CDialog::OnCommand(id, notifyCode);
}

void CMainDialog::SetStateCaption(const char* stateText) {
    SetWindowText(CString(kProductText) + stateText);
}

void CMainDialog::OnFileOpen() {}

void CMainDialog::OnFileSave() {}

// Close and Exit leave the window open, so that a stray Esc never throws away the text; the
// system close ends the program.
void CMainDialog::OnCloseOrExit() {}

void CMainDialog::OnConnect() {}

void CMainDialog::OnDisconnect() {}

void CMainDialog::OnRun() {}

void CMainDialog::OnInsertTable() {}

void CMainDialog::OnInsertField() {}

void CMainDialog::OnAbout() {
    CAboutDialog about(this);
    about.DoModal();
}

void CMainDialog::OnChangeEditor() {}
