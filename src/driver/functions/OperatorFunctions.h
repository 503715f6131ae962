#pragma once

struct sqlite3;

namespace quillmar::driver {

// Access's operators that SQLite's own differ from: & + / \ Mod ^ LIKE, and #date# literals.
class OperatorFunctions {
  public:
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
