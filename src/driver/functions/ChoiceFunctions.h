#pragma once

struct sqlite3;

namespace quillmar::driver {

// The functions that pick a value: IIf, Nz, IsNull, Switch, Choose.
class ChoiceFunctions {
  public:
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
