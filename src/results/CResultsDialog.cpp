#include "results/CResultsDialog.h"

#include "platform/grid/CGXStylesMap.h"
#include "res/Resources.h"
#include "res/resource.h"
#include "results/Globals.h"

namespace {

constexpr int kRowHeaderWidth = 20;
constexpr int kDataColumnWidth = 120;
const char* const kCellFace = "MS Sans Serif";
constexpr double kCellPoints = 8;
constexpr int kNormalWeight = 400;

// The text without one trailing ";" and the blanks and line ends after it: the Access driver
// refuses the semicolon that Access itself accepts.
CString WithoutTrailingSemicolon(CString text) {
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end != CString::npos && text[end] == ';') {
        text.erase(end);
    }
    return text;
}

}  // namespace

CResultsDialog::CResultsDialog(CWnd* parent)
    : CDialog(Resources::Dialog(IDD_RESULTS_DIALOG), parent) {}

CResultsDialog::~CResultsDialog() = default;

BOOL CResultsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_RESULTS_GRID, this);
    m_grid.Initialize();
    if (CGXBrowseParam* param = m_grid.GetBrowseParam()) {
        param->m_bAllowNewRecords = FALSE;
    }
    return TRUE;
}

void CResultsDialog::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    if (show) {
        // Run has run the text before it shows the window, and shows it only with a result.
        if (g_database.IsOpen() && !g_resultRecordset.IsOpen()) {
            RunQuery(m_strQuery);
        }
    } else if (g_resultRecordset.IsOpen()) {
        g_resultRecordset.Close();
    }
}

void CResultsDialog::RunQuery(CString text) {
    if (g_resultRecordset.IsOpen()) {
        g_resultRecordset.Close();
    }
    g_resultRecordset.SetSqlText(WithoutTrailingSemicolon(std::move(text)));
    m_grid.m_pRecordset = &g_resultRecordset;
    m_grid.ReloadFromRecordset();

    m_grid.AssignColumnWidths(0, 0, kRowHeaderWidth, nullptr, kRedrawInvalidate, kCommandDo);
    const ROWCOL columns = m_grid.CurrentColumnCount();
    if (columns >= 1) {
        m_grid.AssignColumnWidths(1, columns, kDataColumnWidth, nullptr, kRedrawInvalidate,
                                  kCommandDo);
        CGXStyle cells;
        cells.SetReadOnly(TRUE).SetFont(
            CGXFont().SetFaceName(kCellFace).SetSize(kCellPoints).SetWeight(kNormalWeight));
        m_grid.ApplyStyleToRange(CGXRange::Columns(1, columns), &cells, kStyleOverride, kCellStyle,
                                 nullptr, kRedrawInvalidate, kCommandDo);
    }
    CGXStyle headers;
    headers.SetFont(CGXFont().SetFaceName(kCellFace).SetWeight(kNormalWeight));
    m_grid.ModifyNamedStyle(m_grid.StylesMap().ColumnHeaderStyleId(), headers, kStyleOverride,
                            kRedrawInvalidate, kCommandDo);
    CGXGridParam* param = m_grid.GetParam();
    param->m_wColumnResize = 0;
    param->m_wRowResize = 0;
}

void CResultsDialog::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (!m_grid.IsWindow()) {
        return;
    }
    // The grid keeps its left and top offset, and the same margin right and at the bottom.
    RECT gridRect;
    m_grid.GetWindowRect(&gridRect);
    ScreenToClient(&gridRect);
    RECT client;
    GetClientRect(&client);
    const int left = gridRect.left;
    const int top = gridRect.top;
    m_grid.MoveWindow(left, top, client.Width() - 2 * left, client.Height() - left - top, TRUE);
}
