#include "db/OdbcTimestamp.h"

#include "platform/COleDateTime.h"

TIMESTAMP_STRUCT ToTimestamp(const COleDateTime& date) {
    TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(date.GetYear());
    stamp.month = static_cast<SQLUSMALLINT>(date.GetMonth());
    stamp.day = static_cast<SQLUSMALLINT>(date.GetDay());
    stamp.hour = static_cast<SQLUSMALLINT>(date.GetHour());
    stamp.minute = static_cast<SQLUSMALLINT>(date.GetMinute());
    stamp.second = static_cast<SQLUSMALLINT>(date.GetSecond());
    return stamp;
}
