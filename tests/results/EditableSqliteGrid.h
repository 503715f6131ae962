#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "db/CDatabase.h"
#include "platform/grid/CGXControl.h"
#include "results/CGXBrowseGridArrowRowHeader.h"
#include "results/CGXDynamicRecordset.h"
#include "results/CGXODBCGrid.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

// An ODBC grid over a SQLite result that can be changed: the grid is set up as the results window
// sets it up, but its cells stay editable and new records are allowed. What it shows is read
// through the grid; what is stored is read back through a connection of its own.
class EditableSqliteGrid {
  public:
    using Rows = std::vector<std::vector<std::optional<std::string>>>;

    // A database made by the statements; the grid shows `query` once Open runs.
    EditableSqliteGrid(const std::vector<std::string>& statements, std::string query)
        : m_connect(IsolatedOdbc::SqliteConnect(IsolatedOdbc::Shared().NewPath(".db"))),
          m_query(std::move(query)) {
        SqlScript::Run(m_connect, statements);
    }

    void Open() {
        if (!m_database.IsOpen() && !m_database.OpenEx(m_connect.c_str())) {
            throw std::runtime_error("no session");
        }
        m_recordset.m_pDatabase = &m_database;
        if (!grid.IsInitialized()) {
            grid.PrepareGrid();
            grid.SetViewSize(600, 400);
        }
        m_recordset.Close();
        m_recordset.SetSqlText(m_query.c_str());
        grid.m_pRecordset = &m_recordset;
        grid.ReloadFromRecordset();
    }

    const std::string& Connect() const { return m_connect; }
    CGXDynamicRecordset& Recordset() { return m_recordset; }
    CDatabase& Database() { return m_database; }
    CGXDbParam& Param() { return *grid.GetDbParam(); }
    int Mode() { return Param().m_nEditMode; }

    Rows Stored(const std::string& sql) { return SqlScript::Query(m_connect, sql); }

    // What the grid shows in one column, row by row (the records it knows).
    std::vector<std::string> Column(ROWCOL column) {
        grid.ReachRowsUpTo(kUpToTheEnd, 0);
        std::vector<std::string> texts;
        for (ROWCOL row = 1; row <= static_cast<ROWCOL>(grid.KnownRecordCount()); ++row) {
            texts.push_back(grid.CellText(row, column));
        }
        return texts;
    }

    ROWCOL CurrentRow() {
        ROWCOL row = 0;
        ROWCOL column = 0;
        return grid.GetCurrentCell(row, column) ? row : kNoRowCol;
    }
    ROWCOL CurrentColumn() {
        ROWCOL row = 0;
        ROWCOL column = 0;
        return grid.GetCurrentCell(row, column) ? column : kNoRowCol;
    }

    // Types into a cell as its editor does: the cell becomes current and its control's text
    // changes (the first change reports itself to the grid).
    void Type(ROWCOL row, ROWCOL column, const std::string& text) {
        if (!grid.IsCurrentCell(row, column)) {
            grid.PlaceCurrentCell(row, column);
        }
        grid.CurrentCellControl()->SetCurrentText(text);
    }

    BOOL Key(UINT virtualKey, bool shift = false) {
        MSG message;
        message.message = WM_KEYDOWN;
        message.virtualKey = virtualKey;
        message.shift = shift;
        return grid.GridKeyMessage(message);
    }

    // The mark the row header shows: pencil, star, arrow or 0.
    int Mark(ROWCOL row) {
        auto* header = dynamic_cast<CGXBrowseGridArrowRowHeader*>(
            grid.GetRegisteredControl(kControlBrowseRowHeader));
        return header->MarkOfRow(row);
    }

    CGXODBCGrid grid;

  private:
    std::string m_connect;
    std::string m_query;
    CDatabase m_database;
    CGXDynamicRecordset m_recordset;
};
