#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/engine/AccessFile.h"
#include "driver/engine/AccessVirtualCursor.h"
#include "driver/engine/KeyIndexStore.h"
#include "driver/engine/TableRowReader.h"

namespace quillmar::driver {

// What the virtual table of one Access table is made from.
struct VirtualTableDefinition {
    int catalogIndex = 0;
    std::string name;
    std::string declaration;  // the CREATE TABLE statement given to sqlite3_declare_vtab
    double rowCount = 0;      // the table's own count of its rows
    std::vector<bool> textColumn;
    std::vector<bool> uniqueColumn;  // the only column of a unique index
};

// What the module's tables share; each CREATE VIRTUAL TABLE ... USING access(n) names
// tables[n].
struct VirtualTableSource {
    const AccessFile* file = nullptr;
    KeyIndexStore* keys = nullptr;
    std::vector<VirtualTableDefinition> tables;
};

// The SQLite virtual table module "access" and its tables: rows come from the file as SQLite
// asks for them (TableRowReader), an equality on any column is answered from a key index made
// on first use (KeyIndexStore), and the rowid is the row's position in the file. A closed cursor is
// kept, with its reader (a libmdb handle with the table's definition read and the page it was on),
// and given to the next cursor opened on the table, so that opening one costs no more than starting
// its scan.
class AccessVirtualTable : public sqlite3_vtab {
  public:
    static constexpr const char* kModuleName = "access";
    // `source` must outlive the connection.
    static void Register(sqlite3* db, VirtualTableSource* source);

    AccessVirtualTable(VirtualTableSource& source, const VirtualTableDefinition& definition);
    ~AccessVirtualTable();
    AccessVirtualTable(const AccessVirtualTable&) = delete;
    AccessVirtualTable& operator=(const AccessVirtualTable&) = delete;

    VirtualTableSource& Source() const { return m_source; }
    const VirtualTableDefinition& Definition() const { return m_definition; }
    // Keeps the message for SQLite to report; answers SQLITE_ERROR.
    int Fail(const char* message);
    // A cursor on the table: one kept from a closed cursor, or a new one.
    std::unique_ptr<AccessVirtualCursor> TakeCursor();
    // Keeps a closing cursor for the next, while few are kept.
    void KeepCursor(std::unique_ptr<AccessVirtualCursor> cursor);

    // How a cursor reads, as xBestIndex chose and xFilter is told.
    static constexpr int kFullScan = 0;
    static constexpr int kRowidEquals = 1;
    static constexpr int kColumnEquals = 2;  // the column in the bits from 8 up

  private:
    static int Connect(sqlite3* db, void* aux, int argc, const char* const* argv,
                       sqlite3_vtab** table, char** error);
    static int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info);
    static int Disconnect(sqlite3_vtab* table);
    static int Open(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor);
    static int Close(sqlite3_vtab_cursor* cursor);
    static int Filter(sqlite3_vtab_cursor* cursor, int plan, const char* planText, int argc,
                      sqlite3_value** argv);
    static int Next(sqlite3_vtab_cursor* cursor);
    static int Eof(sqlite3_vtab_cursor* cursor);
    static int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column);
    static int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid);

    // Two cursors at a time are the most a query usually holds on one table (a self join).
    static constexpr std::size_t kMaxKeptCursors = 2;

    VirtualTableSource& m_source;
    const VirtualTableDefinition& m_definition;
    std::vector<std::unique_ptr<AccessVirtualCursor>> m_keptCursors;
};

}  // namespace quillmar::driver
