#pragma once

struct sqlite3;

namespace quillmar::driver {

// The aggregates SQLite lacks: Sum of Currency exact to four decimals, First, Last, StDev,
// StDevP, Var, VarP.
class AggregateFunctions {
  public:
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
