/*
 * Replaces one policy's entries by a delete followed by inserts, reads them back row by row, and
 * leaves removal across policies to a single cursor call. Both writers take the same path: wrap
 * the caller's transaction or an own one, start it, run the statements, roll back when one fails
 * and commit last. The reader skips the wrapper and runs directly on the transaction it is given.
 * The held archGroupId limits the replacement and the read, while the removal does not use it.
 */
#include "retention/contentindexing/AMContentIndexingApp.h"

#include "Db/Cursor/archContentIndexingAppDelete.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::kStatusFailed;

namespace {
constexpr const char* kPolicyWhere = "archGroupId = %d";
}  // namespace

int AMContentIndexingApp::setApplications(const std::list<ArchContentIndexingApp_t>& apps, DBtran* callerTran) {
    amhx::CallerOrOwnTran own(callerTran);
    ArchContentIndexingApp table(own.get());
    if (const int rc = own.start(); rc != zk::db::DB_OK) {
        log.debug("Error starting transaction in AMContentIndexingApp::setApplications(): %s", own.errorText(rc));
        return kStatusFailed;
    }
    table.setWhere(kPolicyWhere, archGroupId);
    // DB_NO_DATA is accepted because a policy that had no entries yet leaves nothing to delete,
    // and its new list must still be inserted.
    if (const int rc = table.rowDelete(); rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.debug("AMContentIndexingApp::setApplications(): %s", table.getErrorStr(rc));
        own.rollback();
        return kStatusFailed;
    }
    for (const ArchContentIndexingApp_t& app : apps) {
        if (app.clientId == 0) continue;
        ArchContentIndexingApp_t row = app;
        // The list is const and its entries may name another policy, so a copy is stamped with the
        // held id before the insert.
        row.archGroupId = archGroupId;
        table.setValues(&row);
        if (const int rc = table.rowInsert(true); rc != zk::db::DB_OK) {
            log.debug("AMContentIndexingApp::setApplications(): %s", table.getErrorStr(rc));
            own.rollback();
            return kStatusFailed;
        }
    }
    if (const int rc = own.commit(); rc != zk::db::DB_OK) {
        log.debug("Error committing transaction in AMContentIndexingApp::setApplications(): [%d,%s]", rc,
                  own.errorText(rc));
        return kStatusFailed;
    }
    return 0;
}

int AMContentIndexingApp::getApplications(std::list<ArchContentIndexingApp_t>& apps, DBtran* tran) {
    ArchContentIndexingApp table(tran);
    apps.clear();
    table.setWhere(kPolicyWhere, archGroupId);
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(table, &fetched, -1, 0)) == zk::db::DB_OK) apps.push_back(*table.getDataPtr());
    // Running out of rows is the normal end of the loop, so an empty policy gives 0 and an empty
    // list.
    if (rc == zk::db::DB_NO_DATA) return 0;
    log.debug("AMContentIndexingApp::getApplications(): %s", table.getErrorStr(rc));
    return kStatusFailed;
}

int AMContentIndexingApp::deleteApplications(int clientId, int appTypeId, int instanceId, int backupSetId,
                                             int subClientId, DBtran* callerTran) {
    amhx::CallerOrOwnTran own(callerTran);
    ArchContentIndexingAppDelete removal(own.get());
    if (const int rc = own.start(); rc != zk::db::DB_OK) {
        log.debug("Error starting transaction: %s", own.errorText(rc));
        return kStatusFailed;
    }
    removal.setValues(clientId, appTypeId, instanceId, backupSetId, subClientId);
    // DB_NO_DATA counts as a failure here, unlike in setApplications: the cursor has to answer
    // with a row, or the removal is rolled back.
    if (const int rc = getOneRow(removal, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("AMContentIndexingApp::deleteApplications(): %s", removal.getErrorStr(rc));
        own.rollback();
        return kStatusFailed;
    }
    if (const int rc = own.commit(); rc != zk::db::DB_OK) {
        log.debug("Error committing transaction: [%d, %s]", rc, own.errorText(rc));
        return kStatusFailed;
    }
    return 0;
}
