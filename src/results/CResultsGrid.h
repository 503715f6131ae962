#pragma once

#include "results/CGXRecordWnd.h"

// The grid of the results window: the ODBC browse grid window as it is.
class CResultsGrid : public CGXRecordWnd {
  public:
    CResultsGrid();
    ~CResultsGrid() override;
};
