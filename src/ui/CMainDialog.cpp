#include "ui/CMainDialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/Globals.h"
#include "db/AccessFileCheck.h"
#include "db/CODBCFieldInfo.h"
#include "db/ConnectionSettings.h"
#include "db/OdbcConfigurationLock.h"
#include "db/RegisterDataSource.h"
#include "platform/CDataExchange.h"
#include "platform/PromptService.h"
#include "res/Resources.h"
#include "res/resource.h"
#include "ui/CAboutDialog.h"
#include "util/FileHelpers.h"

namespace {

constexpr COLORREF kKeywordColor = 0x00FF0000;    // blue
constexpr COLORREF kPragmaColor = 0x00C80000;     // dark blue
constexpr COLORREF kDirectiveColor = 0x00985205;  // steel blue, bold
constexpr COLORREF kCommentColor = 0x00C8C8C8;    // light grey
constexpr COLORREF kStringColor = 0x000261B1;     // ochre
constexpr int kKeywordGroup = 0;
constexpr int kPragmaGroup = 1;
constexpr int kDirectiveGroup = 2;

const char* const kOpenFilter = "SQL File (*.sql)|*.sql|All Files (*.*)|*.*||";
const char* const kSaveFilter = "SQL File (Untitled.sql)|Untitled.sql|All Files (*.*)|*.*||";
// The Access driver reads .accdb files as well as .mdb files.
const char* const kDatabaseFilter =
    "DataBase File (*.mdb *.accdb)|*.mdb;*.accdb|All Files (*.*)|*.*||";

const char* const kNotConnectedText = "   :::  No DataBase conected";
const char* const kConnectedText = "   :::  DataBase conected";
const char* const kDisconnectedText = "   :::  All base disconected";

// Where the name popup stands on the screen, wherever the main window is.
constexpr int kPopupLeft = 230;
constexpr int kPopupTop = 350;
// Where the results window stands on the screen.
constexpr int kResultsLeft = 130;
constexpr int kResultsTop = 150;

// How far back from the caret Insert Field looks for the table name; a name in brackets may be as
// long as Access allows (64 characters) and is looked for that far back.
constexpr long kNameLookBack = 30;
constexpr long kBracketedNameLookBack = 64 + 2;

// The table name that ends the text: what follows the last space, tab, "(", "," or line break.
CString TableNameAtEnd(const CString& text) {
    std::size_t delimiter = text.find_last_of(" (,\r\n\t");
    return delimiter == CString::npos ? text : text.substr(delimiter + 1);
}

// A table name that SQL can use as it is: an ASCII letter, then ASCII letters, digits and "_".
// The MDB Tools driver's parser refuses a leading "_" and cuts a name at most characters outside
// ASCII ("Тест" reads as "Те..."), while it reads any name in brackets.
bool IsPlainIdentifier(const CString& name) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return !name.empty() && isLetter(name.front()) &&
           std::all_of(name.begin(), name.end(),
                       [&](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
}

// Switches the editor's redrawing and change notification off for its lifetime, and back on
// with one repaint also when the colouring fails half way.
class QuietEditor {
  public:
    explicit QuietEditor(CRichEditCtrl& editor) : m_editor(editor), m_mask(editor.GetEventMask()) {
        m_editor.SetEventMask(m_mask & ~ENM_CHANGE);
        m_editor.SetRedraw(FALSE);
    }
    ~QuietEditor() {
        m_editor.SetRedraw(TRUE);
        m_editor.RedrawWindow(RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        m_editor.SetEventMask(m_mask | ENM_CHANGE);
    }
    QuietEditor(const QuietEditor&) = delete;
    QuietEditor& operator=(const QuietEditor&) = delete;

  private:
    CRichEditCtrl& m_editor;
    DWORD m_mask;
};

}  // namespace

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
    DDX_Text(pDX, m_editor, m_text, m_textRevision);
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
    SetUpColoring();

    m_namePopup.Create(this);
    RECT popupClient;
    m_namePopup.GetClientRect(&popupClient);
    m_namePopup.MoveWindow(kPopupLeft, kPopupTop, popupClient.Width() + 5,
                           popupClient.Height() + 25);
    m_namePopup.ShowWindow(SW_HIDE);

    m_resultsWindow.Create(this);
    RECT resultsClient;
    m_resultsWindow.GetClientRect(&resultsClient);
    m_resultsWindow.MoveWindow(kResultsLeft, kResultsTop, resultsClient.Width(),
                               resultsClient.Height());
    m_resultsWindow.ShowWindow(SW_HIDE);

    SetStateCaption(kNotConnectedText);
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

LRESULT CMainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INSERT_NAME) {
        return OnInsertName(wParam, lParam);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CMainDialog::SetStateCaption(const char* stateText) {
    SetWindowText(CString(kProductText) + stateText);
}

void CMainDialog::SetUpColoring() {
    m_editor.SetEventMask(m_editor.GetEventMask() | ENM_CHANGE);
    CString keywords = ReadSetting("KEYWORK", "C", g_colorFile);
    CString directives = ReadSetting("DIRECTIVES", "C", g_colorFile);
    CString pragmas = ReadSetting("PRAGMAS", "C", g_colorFile);
    m_colorizer.RemoveAllKeywords();
    // A word in several lists keeps the last one's format: PRAGMAS over DIRECTIVES over KEYWORK.
    m_colorizer.AddKeywordList(keywords.c_str(), kKeywordColor, kKeywordGroup);
    m_colorizer.AddKeywordList(directives.c_str(), kDirectiveColor, kDirectiveGroup);
    m_colorizer.AddKeywordList(pragmas.c_str(), kPragmaColor, kPragmaGroup);
    m_colorizer.SetCommentColor(kCommentColor);
    m_colorizer.SetStringColor(kStringColor);
    // Directives are shown bold: only colour and weight go over the default format.
    CHARFORMAT directive;
    m_colorizer.GetGroupFormat(kDirectiveGroup, directive);
    directive.dwMask = CFM_COLOR | CFM_BOLD;
    directive.dwEffects = CFE_BOLD;
    directive.crTextColor = kDirectiveColor;
    m_colorizer.SetGroupFormat(kDirectiveGroup, directive);
    RecolorAll();
}

void CMainDialog::RecolorCurrentLine() {
    long start = m_editor.LineIndex(-1);
    long end = start + m_editor.LineLength(-1);
    m_colorizer.ColorizeRange(start, end, m_editor);
}

void CMainDialog::RecolorAll() {
    QuietEditor quiet(m_editor);
    // A text exchanged since the last change is the editor's: it need not be read again.
    if (m_textRevision == m_editor.GetTextRevision()) {
        m_colorizer.ColorizeWholeText(m_text, m_editor);
    } else {
        m_colorizer.ColorizeRange(0, -1, m_editor);
    }
    m_editor.SetSel(0, 0);
}

void CMainDialog::OnChangeEditor() {
    CHARRANGE selection;
    m_editor.GetSel(selection);
    RecolorCurrentLine();
    m_editor.SetSel(selection);
}

// The exchanges from the editor run after the file choice, which is modal and so cannot change
// the text, and only where their result is used: the dialog comes up at once whatever the size of
// the text.
void CMainDialog::OnFileOpen() {
    CString path = ChooseFile(kOpenFilter, "Read SQL file");
    if (path == "Cancel") {
        UpdateData(TRUE);
        UpdateData(FALSE);
        return;
    }
    CString text;
    try {
        text = ReadTextFile(path);
    } catch (...) {
        UpdateData(TRUE);
        throw;
    }
    m_text = std::move(text);
    m_textRevision = kTextNotExchanged;
    UpdateData(FALSE);
    RecolorAll();
}

void CMainDialog::OnFileSave() {
    CString path = ChooseFile(kSaveFilter, "Write SQL file");
    UpdateData(TRUE);
    if (path == "Cancel") {
        return;
    }
    WriteTextFile(path, m_text);
}

// Close and Exit leave the window open, so that a stray Esc never throws away the text; the
// system close ends the program.
void CMainDialog::OnCloseOrExit() {}

void CMainDialog::OnConnect() {
    CString path = ChooseFile(kDatabaseFilter, "Open MDB file");
    if (path == "Cancel") {
        return;
    }
    CString problem = AccessFileCheck::Problem(path);
    if (!problem.empty()) {
        AfxMessageBox(this, problem, "Open MDB file", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Held until the session is open: another Connect cannot rewrite the data source meanwhile.
    const std::unique_ptr<OdbcConfigurationLock> configurationLock =
        RegisterDataSource(ConnectionSettings::kDataSourceName, path);
    if (!configurationLock) {
        return;
    }
    if (g_database.IsOpen()) {
        g_database.Close();
    }
    if (g_resultRecordset.IsOpen()) {
        g_resultRecordset.Close();
    }
    // From here on the earlier session is gone: the caption must not go on saying connected.
    SetStateCaption(kDisconnectedText);
    ConnectionSettings settings = ConnectionSettings::Load(g_colorFile);
    if (!g_database.OpenEx(settings.ConnectString().c_str(), 0)) {
        return;
    }
    g_resultRecordset.m_pDatabase = &g_database;
    SetStateCaption(kConnectedText);
}

void CMainDialog::OnDisconnect() {
    if (g_resultRecordset.IsOpen()) {
        g_resultRecordset.Close();
    }
    if (g_database.IsOpen()) {
        g_database.Close();
    }
    SetStateCaption(kDisconnectedText);
}

int CMainDialog::FillTableList() {
    if (!g_database.IsOpen()) {
        return 0;
    }
    m_pCatalog = std::make_unique<CTableCatalog>(&g_database);
    m_pCatalog->OpenTableList(nullptr, nullptr, nullptr, "'TABLE'", CRecordset::snapshot);
    // Drivers that ignore the type filter (the MDB Tools driver does) also list saved queries and
    // system tables: only the rows of type TABLE are tables.
    std::vector<CString> names;
    if (m_pCatalog->IsOpen() && m_pCatalog->GetRecordCount() > 0) {
        for (m_pCatalog->Move(1, SQL_FETCH_FIRST); !m_pCatalog->IsEOF();
             m_pCatalog->Move(1, SQL_FETCH_NEXT)) {
            if (m_pCatalog->m_tableType == "TABLE") {
                names.push_back(m_pCatalog->m_tableName);
            }
        }
    }
    if (names.empty()) {
        AfxMessageBox(this, "Table not found!", "Error", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    m_namePopup.m_list.ResetContent();
    for (const CString& name : names) {
        m_namePopup.m_list.AddString(name);
    }
    return 1;
}

int CMainDialog::FillFieldList(const CString& tableName) {
    if (!g_database.IsOpen()) {
        return 0;
    }
    CRecordset fields(&g_database);
    fields.Open(CRecordset::forwardOnly, ("select * from " + tableName).c_str(), CRecordset::none);
    m_namePopup.m_list.ResetContent();
    for (short column = 0; column < fields.GetODBCFieldCount(); ++column) {
        CODBCFieldInfo info;
        fields.GetODBCFieldInfo(column, info);
        m_namePopup.m_list.AddString(info.m_strName);
    }
    return 1;
}

void CMainDialog::OnRun() {
    UpdateData(TRUE);
    UpdateData(FALSE);
    if (m_text.empty() || !g_database.IsOpen()) {
        return;
    }
    RecolorAll();
    m_resultsWindow.m_strQuery = m_text;
    // Showing a window that is shown already brings no show notification: the new text runs
    // here, at once.
    if (m_resultsWindow.IsWindowVisible()) {
        m_resultsWindow.RunQuery(m_resultsWindow.m_strQuery);
        if (m_resultsWindow.IsIconic()) {
            m_resultsWindow.ShowWindow(SW_RESTORE);
        }
    }
    m_resultsWindow.ShowWindow(SW_SHOW);
}

void CMainDialog::OnInsertTable() {
    if (FillTableList() != 0) {
        m_namePopup.m_nMode = CNameListDialog::kTableNames;
        m_namePopup.ShowWindow(SW_SHOW);
    }
}

void CMainDialog::OnInsertField() {
    // The full stop that ran the command is not typed by the editor: it comes with the field name,
    // or as it is when there is no database to ask or the database does not know the name.
    if (!g_database.IsOpen()) {
        m_editor.ReplaceSel(".", TRUE);
        return;
    }
    long start = 0;
    long end = 0;
    m_editor.GetSel(start, end);
    // A name in brackets, as Insert Table puts it, goes back to its opening bracket, spaces and
    // all.
    CString name = m_editor.GetTextRange(std::max(0L, end - kBracketedNameLookBack), end);
    const std::size_t open = name.rfind('[');
    if (name.empty() || name.back() != ']' || open == CString::npos) {
        name = TableNameAtEnd(m_editor.GetTextRange(std::max(0L, end - kNameLookBack), end));
    } else {
        name.erase(0, open);
    }
    try {
        FillFieldList(name);
    } catch (...) {
        m_editor.ReplaceSel(".", TRUE);
        throw;
    }
    m_namePopup.m_nMode = CNameListDialog::kFieldNames;
    m_namePopup.ShowWindow(SW_SHOW);
}

LRESULT CMainDialog::OnInsertName(WPARAM wParam, LPARAM) {
    InsertChosenName(static_cast<int>(wParam));
    return 0;
}

void CMainDialog::InsertChosenName(int mode) {
    CString name;
    m_namePopup.m_list.GetText(m_namePopup.m_list.GetCurSel(), name);
    if (mode == CNameListDialog::kTableNames) {
        // A name with a space or another character that ends a plain name only runs in brackets.
        if (!name.empty() && !IsPlainIdentifier(name)) {
            // Built piece by piece: GCC 12 at -O3 misreads "[" + name + "]" (-Wrestrict).
            name.insert(name.begin(), '[');
            name.push_back(']');
        }
        m_editor.ReplaceSel(name.c_str(), TRUE);
    } else if (mode == CNameListDialog::kFieldNames) {
        m_editor.ReplaceSel((".`" + name + "`").c_str(), TRUE);
    }
}

void CMainDialog::OnAbout() {
    CAboutDialog about(this);
    about.DoModal();
}
