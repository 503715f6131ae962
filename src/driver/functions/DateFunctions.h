#pragma once

struct sqlite3;

namespace quillmar::driver {

// VBA's date functions over OLE dates: Date Time Now Year Month Day Hour Minute Second Weekday
// MonthName DateSerial TimeSerial DateValue TimeValue DateAdd DateDiff DatePart.
class DateFunctions {
  public:
    static void Register(sqlite3* db);
};

}  // namespace quillmar::driver
