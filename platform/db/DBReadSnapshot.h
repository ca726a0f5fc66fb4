#pragma once
// A request that makes several reads of the catalogue without a transaction
// can make them in one read transaction: while a snapshot is open on a
// thread, the tables and procedures that this thread reads without a DBtran
// share the snapshot's connection, see one state of the catalogue and take
// the file locks of a read once instead of once per read. Writes through a
// DBtran go on as before, on their own connections.
//
// Families read inside the snapshot must be made inside its scope (they
// hold statements of its connection until they go). Families of the history
// database keep their own connections. Snapshots nest: an inner one joins
// the outer.
#include "platform/db/DBConnection.h"

namespace zk::db {

class DBReadSnapshot {
public:
    DBReadSnapshot();
    ~DBReadSnapshot();
    DBReadSnapshot(const DBReadSnapshot&) = delete;
    DBReadSnapshot& operator=(const DBReadSnapshot&) = delete;

    // The connection of the snapshot open on this thread, or null.
    static Connection* current();

private:
    ConnectionLease m_lease;  // empty when the snapshot joined an outer one or could not begin
};

}  // namespace zk::db
