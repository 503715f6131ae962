#include "results/CResultsGrid.h"

#include <string>

#include "platform/PromptService.h"

CResultsGrid::CResultsGrid() = default;

CResultsGrid::~CResultsGrid() = default;

void CResultsGrid::DeleteRecordRanges(const std::vector<ROWCOL>& firstRows,
                                      const std::vector<ROWCOL>& lastRows, BOOL& result) {
    ROWCOL records = 0;
    for (std::size_t i = 0; i < firstRows.size() && i < lastRows.size(); ++i) {
        records += lastRows[i] - firstRows[i] + 1;
    }
    const std::string question =
        "Delete " + std::to_string(records) + " record(s)? This cannot be undone.";
    if (AfxMessageBox(GetParent(), question, kDeleteCaption,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        result = FALSE;
        return;
    }
    CGXRecordWnd::DeleteRecordRanges(firstRows, lastRows, result);
}
