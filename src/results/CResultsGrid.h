#pragma once

#include "results/CGXRecordWnd.h"

// The grid of the results window: the ODBC browse grid window, which asks before it deletes.
class CResultsGrid : public CGXRecordWnd {
  public:
    static constexpr const char* kDeleteCaption = "Delete records";

    CResultsGrid();
    ~CResultsGrid() override;

    // Asks "Delete N record(s)? This cannot be undone." (No being the default) and deletes only
    // on Yes.
    void DeleteRecordRanges(const std::vector<ROWCOL>& firstRows,
                            const std::vector<ROWCOL>& lastRows, BOOL& result) override;
};
