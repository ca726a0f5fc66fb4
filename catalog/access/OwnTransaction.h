#pragma once
// A catalogue change on the caller's transaction, or on one of its own that is
// committed when the change succeeds and rolled back when it fails. A caller's
// transaction is never committed or rolled back here.
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"

namespace amhx {

// work(DBtran*) makes the change and gives 0 or its failure status. The result
// is work's status; with an own transaction also 2 when it cannot start, or
// the database code of its commit when that fails; startFailed(code, text) and
// commitFailed(code, text) write the caller's log lines for those two.
template <class Work, class StartFailed, class CommitFailed>
int onCallerOrOwnTranReporting(DBtran* callerTran, Work&& work, StartFailed&& startFailed,
                               CommitFailed&& commitFailed) {
    if (callerTran) return work(callerTran);
    DBtran own;
    if (int rc = own.startTran(); rc != zk::db::DB_OK) {
        startFailed(rc, own.getErrorStr(rc));
        return 2;
    }
    if (int status = work(&own); status != 0) {
        own.rollbackTran();
        return status;
    }
    if (int rc = own.commitTran(); rc != zk::db::DB_OK) {
        commitFailed(rc, own.getErrorStr(rc));
        return rc;
    }
    return 0;
}

// The same, logging under tag and naming ArMgrHX::operation.
template <class Work>
int onCallerOrOwnTran(DBtran* callerTran, EvDebug& log, const char* tag, const char* operation, Work&& work) {
    return onCallerOrOwnTranReporting(
        callerTran, work,
        [&](int, const char* text) {
            log.Debug(tag, "Error starting transaction in ArMgrHX::%s(): %s", operation, text);
        },
        [&](int rc, const char* text) {
            log.Debug(tag, "Error committing transaction in ArMgrHX::%s(): [%d, %s]", operation, rc, text);
        });
}

// The same, logging "Error starting transaction: %s" and "Error committing
// transaction: [%d, %s]" under tag without naming the operation.
template <class Work>
int onCallerOrOwnTranPlain(DBtran* callerTran, EvDebug& log, const char* tag, Work&& work) {
    return onCallerOrOwnTranReporting(
        callerTran, work, [&](int, const char* text) { log.Debug(tag, "Error starting transaction: %s", text); },
        [&](int rc, const char* text) { log.Debug(tag, "Error committing transaction: [%d, %s]", rc, text); });
}

}  // namespace amhx
