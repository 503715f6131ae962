#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/engine/AccessFile.h"
#include "driver/engine/ValueSink.h"

namespace quillmar::driver {

// Reads one table's rows from the file with a libmdb handle of its own: one data page at a
// time, in the file's order, or one row by its position. Values are converted only when asked
// for. Every bound a damaged file could break is checked: pages beyond the end of the file, more
// pages than the file holds, memo and OLE chains that loop or outgrow the file; and the file is
// checked for changes every few pages. All of these throw DriverError.
class TableRowReader {
  public:
    TableRowReader(const AccessFile& file, int catalogIndex);
    // A table that is not in the handle's catalog (the catalog's own table, MSysObjects).
    TableRowReader(const AccessFile& file, const MdbCatalogEntry& entry);
    ~TableRowReader();
    TableRowReader(const TableRowReader&) = delete;
    TableRowReader& operator=(const TableRowReader&) = delete;

    // Starts again before the first row.
    void Rewind();
    // Moves to the next row; false after the last.
    bool Next();
    // Moves to the row at `position` (as Position() gave it); false when no row is there.
    bool Seek(std::int64_t position);
    // The current row's place in the file: its page and its number on the page.
    std::int64_t Position() const { return (static_cast<std::int64_t>(m_page) << 16) | m_row; }

    int ColumnCount() const;
    // Gives column `column` (0-based) of the current row to `sink`.
    void Value(int column, ValueSink& sink);

    MdbTableDef* Table() const { return m_table; }

  private:
    void ReadDefinition();
    bool NextDataPage();
    std::uint32_t NextMappedPage();
    std::uint32_t CheckedPage(std::uint64_t page) const;
    bool ReadPage(std::uint32_t page);
    bool CrackRow(int row);
    const std::vector<unsigned char>& ReadLongValue(const MdbField& field, bool memo);
    void ConvertText(const void* data, std::size_t stored, ValueSink& sink);

    const AccessFile& m_file;
    MdbHandlePtr m_handle;
    MdbCatalogEntry m_entry{};  // the table's catalog entry, bound to m_handle
    MdbTableDef* m_table = nullptr;
    std::vector<MdbField> m_fields;
    std::vector<int> m_fieldOfColumn;

    std::uint32_t m_page = 0;  // the page in the handle's buffer, 0 before the first
    // The first page the page list names (0 for none), once a scan has looked for it: the list is
    // the table's definition, read once, and every scan starts there.
    std::uint32_t m_firstListedPage = 0;
    bool m_firstListedPageKnown = false;
    int m_row = 0;  // the current row on it
    int m_rowsOnPage = 0;
    bool m_onRow = false;
    bool m_bruteForce = false;  // the usage map has an unknown form: every page is looked at
    std::uint64_t m_pagesRead = 0;
    // A usage map of the second form lists map pages; the bitmap of the one in use.
    std::int64_t m_mapIndex = -1;
    std::vector<unsigned char> m_mapBits;

    std::vector<unsigned char> m_longValue;
    std::string m_text;
};

}  // namespace quillmar::driver
