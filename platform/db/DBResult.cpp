/*
 * Gives the text of a result code, from the layer's own list first, then from SQLite, with one
 * fixed answer for the rest.
 */
#include "platform/db/DBResult.h"

#include <sqlite3.h>

namespace zk::db {

const char* resultText(int code) {
    switch (code) {
        case DB_OK: return "success";
        case DB_NO_DATA: return "no (more) rows";
        case DB_MANY_ROWS: return "a one-row read found several rows";
        case DB_BUSY: return "the catalogue is busy; run the transaction again";
        case DB_NO_BODY: return "no body is registered for the procedure";
        case DB_NOT_REGISTERED: return "the object could not join its transaction";
        case DB_BAD_CALL: return "the operation does not fit the object or its state";
        case DB_UNSAFE_TEXT: return "a text fragment of the statement is not a list of numbers";
        case DB_NO_CATALOG: return "the catalogue cannot be opened";
        case DB_TEXT_TOO_LONG: return "a text is longer than its column";
        default: break;
    }
    // Only 2001 to 2255 go to SQLite, with the base taken off: 2005 asks for the text of 5,
    // SQLITE_BUSY. The base itself would mean success and counts as unknown.
    if (code > DB_SQLITE_BASE && code < DB_SQLITE_BASE + 256) return sqlite3_errstr(code - DB_SQLITE_BASE);
    return "unknown database error";
}

}  // namespace zk::db
