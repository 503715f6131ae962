#pragma once

struct sqlite3;

namespace quillmar::driver {

// VBA's number functions and conversions: Abs Int Fix Round Sgn Sqr Exp Log Val Str, CStr CInt
// CLng CSng CDbl CCur CDec CBool CDate.
class NumberFunctions {
  public:
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
