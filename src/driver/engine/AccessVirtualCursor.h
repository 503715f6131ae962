#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/engine/TableRowReader.h"

namespace quillmar::driver {

class AccessVirtualTable;

// One scan of an Access table for SQLite: the whole table in the file's order, the rows a key
// index names, or one row by its position. It holds one page of the file, never the table, in a
// reader of its own. A closed cursor may be opened again (its table keeps it for the next).
// Its operations throw DriverError; the module turns that into SQLite's error.
class AccessVirtualCursor : public sqlite3_vtab_cursor {
  public:
    AccessVirtualCursor(AccessVirtualTable& table, std::unique_ptr<TableRowReader> reader);
    AccessVirtualCursor(const AccessVirtualCursor&) = delete;
    AccessVirtualCursor& operator=(const AccessVirtualCursor&) = delete;

    void Filter(int plan, sqlite3_value* key);
    // Ends the scan: no row until the next Filter.
    void Close();
    void Next();
    bool Eof() const { return m_eof; }
    TableRowReader& Reader() { return *m_reader; }

  private:
    void NextListed();

    AccessVirtualTable& m_table;
    std::unique_ptr<TableRowReader> m_reader;
    bool m_scanning = false;  // else the rows are those in m_positions
    std::vector<std::int64_t> m_positions;
    std::size_t m_nextPosition = 0;
    bool m_eof = true;
};

}  // namespace quillmar::driver
