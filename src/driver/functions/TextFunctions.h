#pragma once

struct sqlite3;

namespace quillmar::driver {

// VBA's text functions, counting characters (code points), not bytes: Len Left Right Mid InStr
// InStrRev UCase LCase Trim LTrim RTrim Replace Space String StrComp Asc Chr, and Format.
class TextFunctions {
  public:
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
