#pragma once
// Result codes of the database layer. 0 a row or success, 100 no (more) rows,
// 1004 a one-row read met several rows. A busy or locked catalogue gives 1025,
// one of the codes on which callers roll back, pause and run the transaction
// again. Other SQLite errors are 2000 plus SQLite's primary result code; the
// layer's own refusals are 3001 and up. getErrorStr gives the text of each.
namespace zk::db {

constexpr int DB_OK = 0;
constexpr int DB_NO_DATA = 100;
constexpr int DB_MANY_ROWS = 1004;
constexpr int DB_BUSY = 1025;
constexpr int DB_SQLITE_BASE = 2000;
constexpr int DB_NO_BODY = 3001;          // no body registered for a procedure or cursor
constexpr int DB_NOT_REGISTERED = 3002;   // the wrapper could not join its transaction
constexpr int DB_BAD_CALL = 3003;         // an operation that does not fit the object or its state
constexpr int DB_UNSAFE_TEXT = 3004;      // a bare %s fragment that is not a list of numbers
constexpr int DB_NO_CATALOG = 3005;       // the catalogue file cannot be opened or created
constexpr int DB_TEXT_TOO_LONG = 3006;    // a text longer than the column it is stored in or compared with

// The codes on which a transaction is run again.
inline bool isRetryable(int code) { return code == 1000 || code == 1011 || code == 1012 || code == DB_BUSY; }

// The fixed text of a code (SQLite's text for 2000 + n).
const char* resultText(int code);

}  // namespace zk::db
