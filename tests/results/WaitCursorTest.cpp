#include <gtest/gtest.h>

#include <string>

#include "tests/grid/GridTestSupport.h"
#include "tests/results/EditableSqliteGrid.h"

namespace {

// The grid of a result shows the wait cursor while the recordset moves over more than 30 records
// at once, and not for a shorter move.
TEST(WaitCursorTest, RecordMovesOfMoreThanThirtyRecordsShowTheWaitCursor) {
    EditableSqliteGrid g({"CREATE TABLE t(id INTEGER PRIMARY KEY)",
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < 200) INSERT INTO t SELECT i FROM n"},
                         "SELECT id FROM t ORDER BY id");
    g.Open();
    ASSERT_EQ(g.Param().m_nWaitCursorThreshold, 30);
    g.grid.ReachRowsUpTo(kUpToTheEnd, 0);
    ASSERT_EQ(g.grid.CellText(1, 1), "1");
    RecordingHost host;
    g.grid.SetHost(&host);
    struct Step {
        ROWCOL row;  // the row read, from the row read before
        int waits;   // the wait cursors shown for it
    };
    const Step steps[] = {
        {31, 0},   // 30 records on
        {62, 1},   // 31
        {32, 0},   // 30 back
        {1, 1},    // 31 back
        {200, 1},  // to the end
        {170, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("to row " + std::to_string(step.row));
        host.waitBegins = 0;
        host.waitEnds = 0;
        g.grid.DropDrawingCache();
        EXPECT_EQ(g.grid.CellText(step.row, 1), std::to_string(step.row));
        EXPECT_EQ(host.waitBegins, step.waits);
        EXPECT_EQ(host.waitEnds, step.waits);
    }
    g.grid.SetHost(nullptr);
}

}  // namespace
