#include "ui/CMainDialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "db/AccessFileCheck.h"
#include "db/CODBCFieldInfo.h"
#include "db/ConnectionSettings.h"
#include "db/OdbcConfigurationLock.h"
#include "db/RegisterDataSource.h"
#include "editor/CRichEditColorizer.h"
#include "editor/SqlNames.h"
#include "platform/CDataExchange.h"
#include "platform/CException.h"
#include "platform/PromptService.h"
#include "res/Resources.h"
#include "res/resource.h"
#include "results/Globals.h"
#include "ui/CAboutDialog.h"
#include "ui/Globals.h"
#include "util/FileHelpers.h"
#include "util/Globals.h"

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

const char* const kSaveChangesText = "Save changes to the SQL text?";
const char* const kConnectFirstText = "Connect to a database first (Alt+C).";
const char* const kNothingToRunText = "Nothing to run.";
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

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
        {ID_FILE_CLOSE, 0, &CMainDialog::OnFileClose},
        {ID_FILE_EXIT, 0, &CMainDialog::OnFileExit},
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

// The system close (Alt+F4, the close box) ends the program as Exit does.
void CMainDialog::OnCancel() {
    OnFileExit();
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
    m_lineRecolorer.RecolorLine(start, end, m_editor);
}

void CMainDialog::RecolorAll() {
    long start = 0;
    long end = 0;
    m_editor.GetSel(start, end);
    // The selection as anchor and caret, so that one made backwards keeps its caret.
    const long caret = m_editor.GetCaretPosition();
    const long anchor = caret == start ? end : start;
    int scrollX = 0;
    int scrollY = 0;
    m_editor.GetScrollPos(scrollX, scrollY);
    QuietEditor quiet(m_editor);
    m_lineRecolorer.Forget();
    m_coloredRevision = 0;
    // A text exchanged since the last change is the editor's: it need not be read again.
    CRichEditColorizer colorizer(m_colorizer, m_editor);
    m_coloredLinesApart = m_textRevision == m_editor.GetTextRevision()
                              ? colorizer.ColorizeWholeText(m_text)
                              : colorizer.ColorizeRange(0, -1);
    m_coloredRevision = m_editor.GetTextRevision();
    m_coloredLines = m_editor.GetLineCount();
    // The colouring selects range after range: the user's selection and view come back.
    m_editor.SetSel(anchor, caret);
    m_editor.SetScrollPos(scrollX, scrollY);
    const long lineStart = m_editor.LineIndex(-1);
    m_lineRecolorer.TakeColouredLine(lineStart, lineStart + m_editor.LineLength(-1), m_editor);
}

void CMainDialog::OnChangeEditor() {
    CHARRANGE selection;
    m_editor.GetSel(selection);
    RecolorCurrentLine();
    NoteLineColored();
    m_editor.SetSel(selection);
}

void CMainDialog::NoteLineColored() {
    using Mode = CKeywordColorizer::ScanMode;
    const std::uint64_t revision = m_editor.GetTextRevision();
    const CRichEditCtrl::TextChange change = m_editor.GetLastChange();
    const long start = m_editor.LineIndex(-1);
    const long end = start + m_editor.LineLength(-1);
    // One change since the colours were current, which left the lines as many: it neither made
    // nor took a line break, and lies inside the caret's line.
    bool current = m_coloredRevision != 0 && m_coloredLinesApart &&
                   m_coloredRevision + 1 == revision && change.revision == revision &&
                   m_editor.GetLineCount() == m_coloredLines && change.position >= start &&
                   change.position + change.added <= end;
    if (current && end < m_editor.GetTextLength()) {
        // The last line has nothing after it. Another line's break is coloured by RecolorAll as
        // the line's last construct or in the default format: a line comment that a backslash
        // does not carry on, or nothing open and the break still in the default format.
        const Mode mode = m_lineRecolorer.ModeAtEnd();
        current = mode == Mode::lineComment
                      ? !m_lineRecolorer.EndsWithBackslash()
                      : mode == Mode::normal && HasDefaultFormat(end) != FALSE;
    }
    m_coloredRevision = current ? revision : 0;
}

BOOL CMainDialog::HasDefaultFormat(long position) {
    constexpr DWORD kEffects =
        CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_AUTOCOLOR;
    const CHARFORMAT& wanted = m_colorizer.DefaultFormat();
    m_editor.SetSel(position, position + 1);
    CHARFORMAT format;
    m_editor.GetSelectionCharFormat(format);
    const bool same = std::strcmp(format.szFaceName, wanted.szFaceName) == 0 &&
                      format.yHeight == wanted.yHeight &&
                      format.crTextColor == wanted.crTextColor &&
                      (format.dwEffects & kEffects) == (wanted.dwEffects & kEffects) &&
                      format.yOffset == wanted.yOffset && format.bCharSet == wanted.bCharSet;
    return same ? TRUE : FALSE;
}

// The exchanges from the editor run after the file choice, which is modal and so cannot change
// the text, and only where their result is used: the dialog comes up at once whatever the size of
// the text.
void CMainDialog::OnFileOpen() {
    if (!SaveChangesFirst()) {
        UpdateData(TRUE);
        return;
    }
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
    m_editor.SetSel(0, 0);
    MarkTextSaved();
}

void CMainDialog::OnFileSave() {
    SaveText();
}

BOOL CMainDialog::SaveText() {
    CString path = ChooseSaveFile(kSaveFilter, "Write SQL file");
    UpdateData(TRUE);
    if (path == "Cancel") {
        return FALSE;
    }
    WriteTextFile(path, m_text);
    MarkTextSaved();
    return TRUE;
}

void CMainDialog::MarkTextSaved() {
    // A text just exchanged is the editor's own: it is not read back from the control.
    m_savedText = m_textRevision == m_editor.GetTextRevision() ? m_text : m_editor.GetWindowText();
    m_savedRevision = m_editor.GetTextRevision();
    m_savedLength = m_editor.GetTextLength();
}

BOOL CMainDialog::IsTextChanged() const {
    // An unchanged revision means an unchanged text, a changed length a changed one; a text of
    // the same length may have been undone back, and only then is it read.
    if (m_editor.GetTextRevision() == m_savedRevision) {
        return FALSE;
    }
    if (m_editor.GetTextLength() != m_savedLength) {
        return TRUE;
    }
    return m_editor.GetWindowText() != m_savedText ? TRUE : FALSE;
}

BOOL CMainDialog::SaveChangesFirst() {
    if (!IsTextChanged()) {
        return TRUE;
    }
    switch (AfxMessageBox(this, kSaveChangesText, kProductText, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            try {
                return SaveText();
            } catch (const CException& error) {
                // The text is not saved: whatever was to follow (an exit, another text) waits.
                AfxMessageBox(this, error.GetErrorMessage(), kProductText,
                              MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
        case IDNO:
            return TRUE;
        default:
            return FALSE;
    }
}

void CMainDialog::OnFileClose() {
    UpdateData(TRUE);
    if (!SaveChangesFirst()) {
        return;
    }
    m_text.clear();
    m_textRevision = kTextNotExchanged;
    UpdateData(FALSE);
    RecolorAll();
    MarkTextSaved();
}

void CMainDialog::OnFileExit() {
    if (SaveChangesFirst()) {
        CDialog::OnCancel();
    }
}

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
    m_knownNames.clear();
    SetStateCaption(kConnectedText);
}

void CMainDialog::OnDisconnect() {
    m_knownNames.clear();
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
    if (!g_database.IsOpen()) {
        AfxMessageBox(this, kConnectFirstText, kProductText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A selection runs alone; the editor's text stays as it is.
    const CString selected = m_editor.GetSelText();
    // Colours kept current as the text was typed are not worked out again.
    if (m_coloredRevision != m_editor.GetTextRevision()) {
        RecolorAll();
    }
    // The driver is never sent what the editor shows as a comment.
    CString statement = m_colorizer.WithoutComments(selected.empty() ? m_text : selected);
    // The editor keeps a script's byte-order mark, so that saving gives its bytes back; it marks
    // the encoding and is no part of the statement.
    if (statement.starts_with(kByteOrderMark)) {
        statement.erase(0, kByteOrderMark.size());
    }
    if (statement.find_first_not_of(" \t\r\n;") == CString::npos) {
        AfxMessageBox(this, kNothingToRunText, kProductText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_knownNames.clear();
    m_resultsWindow.m_strQuery = statement;
    m_resultsWindow.RunQuery(std::move(statement));
    // A call the database did not answer was given up with its session.
    if (!g_database.IsOpen()) {
        m_knownNames.clear();
        SetStateCaption(kDisconnectedText);
    }
    // A statement that failed or gave no result set has said so: no window of empty rows.
    if (!g_resultRecordset.IsOpen()) {
        m_resultsWindow.ShowWindow(SW_HIDE);
        return;
    }
    if (m_resultsWindow.IsIconic()) {
        m_resultsWindow.ShowWindow(SW_RESTORE);
    }
    m_resultsWindow.ShowWindow(SW_SHOW);
}

void CMainDialog::OnInsertTable() {
    if (FillTableList() != 0) {
        ShowNamePopup(CNameListDialog::kTableNames);
    }
}

void CMainDialog::ShowNamePopup(int mode) {
    m_namePopup.m_nMode = mode;
    // Enter at once inserts the first name.
    if (m_namePopup.m_list.GetCount() > 0) {
        m_namePopup.m_list.SetCurSel(0);
    }
    m_namePopup.ShowWindow(SW_SHOW);
    m_namePopup.m_list.SetFocus();
}

BOOL CMainDialog::IsKnownName(const CString& name) {
    if (m_knownNames.empty()) {
        CTableCatalog catalog(&g_database);
        catalog.OpenTableList(nullptr, nullptr, nullptr, nullptr, CRecordset::snapshot);
        if (catalog.IsOpen() && catalog.GetRecordCount() > 0) {
            for (catalog.Move(1, SQL_FETCH_FIRST); !catalog.IsEOF();
                 catalog.Move(1, SQL_FETCH_NEXT)) {
                // Tables and saved queries; the system tables are no names to type.
                if (catalog.m_tableType.rfind("SYSTEM", 0) != 0) {
                    m_knownNames.insert(SqlNames::Upper(catalog.m_tableName));
                }
            }
        }
    }
    return m_knownNames.count(SqlNames::Upper(name)) != 0 ? TRUE : FALSE;
}

CString CMainDialog::IdentifierQuote() const {
    return g_database.GetIdentifierQuote();
}

void CMainDialog::OnInsertField() {
    // The full stop that ran the command is not typed by the editor: it comes with the field name,
    // or as it is wherever the word before it names no table of the database.
    long start = 0;
    long end = 0;
    m_editor.GetSel(start, end);
    CString table;
    if (g_database.IsOpen() &&
        !m_colorizer.EndsInsideQuoteOrComment(m_editor.GetTextRange(0, end))) {
        table = TableBeforeFullStop(end);
    }
    if (table.empty()) {
        m_editor.ReplaceSel(".", TRUE);
        return;
    }
    try {
        FillFieldList(table);
    } catch (...) {
        m_editor.ReplaceSel(".", TRUE);
        throw;
    }
    ShowNamePopup(CNameListDialog::kFieldNames);
}

CString CMainDialog::TableBeforeFullStop(long end) {
    // A name in brackets, as Insert Table puts it, goes back to its opening bracket, spaces and
    // all.
    CString name = m_editor.GetTextRange(std::max(0L, end - kBracketedNameLookBack), end);
    const std::size_t open = name.rfind('[');
    if (name.empty() || name.back() != ']' || open == CString::npos) {
        name = TableNameAtEnd(m_editor.GetTextRange(std::max(0L, end - kNameLookBack), end));
    } else {
        name.erase(0, open);
    }
    if (name.empty()) {
        return CString();
    }
    if (IsKnownName(SqlNames::Unquoted(name))) {
        return name;
    }
    const std::map<std::string, std::string> aliases =
        SqlNames::Aliases(m_colorizer.WithoutComments(m_editor.GetWindowText()));
    const auto alias = aliases.find(SqlNames::Upper(SqlNames::Unquoted(name)));
    if (alias != aliases.end() && IsKnownName(SqlNames::Unquoted(alias->second))) {
        return alias->second;
    }
    return CString();
}

LRESULT CMainDialog::OnInsertName(WPARAM wParam, LPARAM) {
    InsertChosenName(static_cast<int>(wParam));
    return 0;
}

void CMainDialog::InsertChosenName(int mode) {
    CString name;
    m_namePopup.m_list.GetText(m_namePopup.m_list.GetCurSel(), name);
    if (mode == CNameListDialog::kTableNames) {
        // A name with a space, another character that ends a plain name, or a reserved word only
        // runs quoted.
        m_editor.ReplaceSel(SqlNames::TableReference(name, IdentifierQuote()).c_str(), TRUE);
    } else if (mode == CNameListDialog::kFieldNames) {
        m_editor.ReplaceSel((".`" + name + "`").c_str(), TRUE);
    }
}

void CMainDialog::OnAbout() {
    CAboutDialog about(this);
    about.DoModal();
}
