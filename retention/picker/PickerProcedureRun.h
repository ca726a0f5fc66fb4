#pragma once
// A job-property picker's one-row procedure run on the caller's transaction,
// or on one of its own when the caller gives none.
#include "catalog/access/CallerOrOwnTran.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"

namespace amhx::retention::picker {

// Runs the procedure with the inputs and fetches its one row: the start's or
// the run's code (an own transaction rolled back), else the commit's (0 on
// the caller's transaction).
template <class Procedure, class... Inputs>
int runOnCallerOrOwn(DBtran* callerTran, Inputs... inputs) {
    amhx::CallerOrOwnTran own(callerTran);
    if (const int rc = own.start(); rc != zk::db::DB_OK) return rc;
    Procedure run(own.get());
    run.setValues(inputs...);
    if (const int rc = getOneRow(run, false, -1, 0); rc != zk::db::DB_OK) {
        own.rollback();
        return rc;
    }
    return own.commit();
}

}  // namespace amhx::retention::picker
