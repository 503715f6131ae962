#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "db/CTableCatalog.h"
#include "editor/CKeywordColorizer.h"
#include "editor/CNameListDialog.h"
#include "editor/LineRecolorer.h"
#include "platform/CDataExchange.h"
#include "platform/CDialog.h"
#include "platform/CRichEditCtrl.h"
#include "platform/CommandMap.h"
#include "platform/IconHandle.h"
#include "platform/WinTypes.h"
#include "results/CResultsDialog.h"

// The main window: the SQL editor under the menu bar. It routes every menu command, accelerator
// and private message to the code that does the work.
class CMainDialog : public CDialog {
  public:
    explicit CMainDialog(CWnd* parent = nullptr);
    ~CMainDialog() override;

    // The leading part of the caption, the same in every state.
    static const char* const kProductText;

    CRichEditCtrl& Editor() { return m_editor; }
    const CString& Text() const { return m_text; }

    // Colours the line that holds the caret.
    virtual void RecolorCurrentLine();
    // Colours the whole text with redrawing and change notification off, keeping the selection
    // (or caret) and the view's scroll position.
    virtual void RecolorAll();
    // Puts the name chosen in the popup into the editor at the selection: a table name as it is,
    // or quoted when it is not a plain identifier or is a reserved word (mode 1), a field name as
    // ".`name`" (mode 2).
    virtual void InsertChosenName(int mode);
    // Fills the popup's list with the names of the database's tables: 1 when it did, 0 when no
    // database is open or it has no table (which the user is told).
    virtual int FillTableList();
    // Fills the popup's list with the field names of the table, in the table's order: 1 when it
    // did, 0 when no database is open. A name the database rejects throws CDBException.
    virtual int FillFieldList(const CString& tableName);

    CNameListDialog& NamePopup() { return m_namePopup; }
    CResultsDialog& ResultsWindow() { return m_resultsWindow; }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnFileOpen();
    void OnFileSave();
    // Close empties the editor and Exit ends the program, each after SaveChangesFirst.
    void OnFileClose();
    void OnFileExit();
    void OnConnect();
    void OnDisconnect();
    void OnRun();
    void OnInsertTable();
    void OnInsertField();
    void OnAbout();
    void OnChangeEditor();
    // After the caret's line was coloured for the last change: the colours stay those RecolorAll
    // gives when they were before it, every line started outside every construct, the change lay
    // inside the line and the line leaves nothing open past its line break (so that the lines
    // after it are coloured as before).
    void NoteLineColored();
    // Whether the character at the position has the colorizer's default format.
    BOOL HasDefaultFormat(long position);
    LRESULT OnInsertName(WPARAM wParam, LPARAM lParam);

    // Asks for a file in the save dialog and writes the editor's text to it: FALSE when the
    // choice was cancelled. A failed write throws CFileException.
    BOOL SaveText();
    // Takes the editor's text as the one last opened, saved or closed.
    void MarkTextSaved();
    // Whether the editor's text differs from the text last opened, saved or closed.
    BOOL IsTextChanged() const;
    // Before the text is replaced or the program ends: when the text changed, asks "Save changes
    // to the SQL text?"; Yes saves as Save does. TRUE when the caller may go on (saved, No, or
    // nothing changed), FALSE on Cancel or when the save did not happen.
    BOOL SaveChangesFirst();

    // Fills nothing: sets the popup's mode, selects its first name and shows it with the focus.
    void ShowNamePopup(int mode);
    // The table whose fields a full stop typed at `end` lists: the name before it when the
    // database has a table or saved query of that name, or the table that the statement's FROM
    // gives that alias; empty when there is none.
    CString TableBeforeFullStop(long end);
    // Whether the database has a table or saved query of the name, in any case.
    BOOL IsKnownName(const CString& name);
    // The driver's identifier quote character, or empty.
    CString IdentifierQuote() const;

    // Sets the caption: the product text followed by the state text.
    void SetStateCaption(const char* stateText);
    // The editor's event mask, the keyword lists of the colour settings file, the colours and
    // formats, and a first colouring.
    void SetUpColoring();

    CKeywordColorizer m_colorizer;
    LineRecolorer m_lineRecolorer{m_colorizer};
    CNameListDialog m_namePopup;
    CResultsDialog m_resultsWindow;
    CRichEditCtrl m_editor;
    CString m_text;
    // The editor's text revision when m_text was last exchanged with it; kTextNotExchanged once
    // m_text has been set otherwise (and must be given to the editor by the next exchange).
    std::uint64_t m_textRevision = kTextNotExchanged;
    // The editor's text revision whose colours are those RecolorAll gives (0 when not known), the
    // number of lines then, and whether every line then started outside every construct (so
    // that a line coloured alone is coloured as RecolorAll colours it).
    std::uint64_t m_coloredRevision = 0;
    int m_coloredLines = 0;
    bool m_coloredLinesApart = false;
    // The editor's text as last opened, saved or closed, and the editor's text revision then;
    // empty at the start.
    CString m_savedText;
    std::uint64_t m_savedRevision = 0;
    // The saved text's length in the editor's characters, a line break counting as one.
    long m_savedLength = 0;
    HICON m_hIcon;
    std::unique_ptr<CTableCatalog> m_pCatalog;
    // The names of the database's tables and saved queries, in upper case, as last read for
    // Insert Field; read again after Connect, Disconnect and Run.
    std::set<CString> m_knownNames;

  private:
    static const CommandMap<CMainDialog>& Commands();
};
