#pragma once

#include "editor/CKeywordColorizer.h"
#include "platform/CDialog.h"
#include "platform/CRichEditCtrl.h"
#include "platform/CommandMap.h"
#include "platform/IconHandle.h"
#include "platform/WinTypes.h"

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
    // Colours the whole text with redrawing and change notification off, and puts the caret at
    // the start.
    virtual void RecolorAll();

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;

    void OnFileOpen();
    void OnFileSave();
    void OnCloseOrExit();
    void OnConnect();
    void OnDisconnect();
    void OnRun();
    void OnInsertTable();
    void OnInsertField();
    void OnAbout();
    void OnChangeEditor();

    // Sets the caption: the product text followed by the state text.
    void SetStateCaption(const char* stateText);
    // The editor's event mask, the keyword lists of the colour settings file, the colours and
    // formats, and a first colouring.
    void SetUpColoring();

    CKeywordColorizer m_colorizer;
    CRichEditCtrl m_editor;
    CString m_text;
    HICON m_hIcon;

  private:
    static const CommandMap<CMainDialog>& Commands();
};
