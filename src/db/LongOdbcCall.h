#pragma once

#include "db/Odbc.h"

#include "platform/LongCall.h"

// Runs an ODBC call that can take long through LongCall: the window stays alive, and Esc asks the
// driver to cancel it, with SQLCancel on the statement or SQLCancelHandle on the connection.
template <class Call>
SQLRETURN RunLong(SQLHSTMT statement, Call call) {
    return static_cast<SQLRETURN>(LongCall::Run([&] { return static_cast<int>(call()); },
                                                [statement] { SQLCancel(statement); }));
}

template <class Call>
SQLRETURN RunLongOnConnection(SQLHDBC connection, Call call) {
    return static_cast<SQLRETURN>(
        LongCall::Run([&] { return static_cast<int>(call()); },
                      [connection] { SQLCancelHandle(SQL_HANDLE_DBC, connection); }));
}

// As RunLong, for a call that owns what it uses (it captures by value), with Esc running
// `cancel`: a call that the driver does not end after Esc is abandoned, and LongCall::Abandoned
// is thrown; the statement's session must then be given up (CDatabase::Abandon).
template <class Cancel, class Call>
SQLRETURN RunAbandonable(Cancel cancel, Call call) {
    return static_cast<SQLRETURN>(LongCall::Run(
        [call]() mutable { return static_cast<int>(call()); }, [cancel] { cancel(); }, true));
}
