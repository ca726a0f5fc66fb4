/*
 * Looks up single catalogue rows by id, or clients by name, with each method supplying just the
 * table family and the condition to readOne. That template clears the error state, reads, logs a
 * failure and copies the row only on success, so rec is unchanged otherwise.
 */
#include "catalog/access/MMMiscDB.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "platform/db/DBResult.h"

int MMMiscDB::getSubClientInfo(int subclientId, APP_Application_t& rec, DBtran* tran) {
    return readOne<APP_Application>("MMMiscDB::getSubClientInfo", rec, tran, "id = %d", subclientId);
}

int MMMiscDB::getSPInfo(int archGroupId, ArchGroup_t& rec, DBtran* tran) {
    return readOne<ArchGroup>("MMMiscDB::getSPInfo", rec, tran, "id = %d", archGroupId);
}

int MMMiscDB::getSPCopyInfo(int copyId, ArchGroupCopy_t& rec, DBtran* tran) {
    return readOne<ArchGroupCopy>("MMMiscDB::getSPCopyInfo", rec, tran, "id = %d", copyId);
}

int MMMiscDB::getClientInfo(int clientId, APP_Client_t& rec, DBtran* tran) {
    return readOne<APP_Client>("MMMiscDB::getClientInfo", rec, tran, "id = %d", clientId);
}

int MMMiscDB::getBkpJobInfo(int jobId, int quadrelId, JMBkpJobInfo_t& rec, DBtran* tran) {
    return readOne<JMBkpJobInfo>("MMMiscDB::getBkpJobInfo", rec, tran, "jobId = %d AND quadrelId = %d", jobId,
                                 quadrelId);
}

int MMMiscDB::getInfoByClientName(const char* name, APP_Client_t& rec, DBtran* tran) {
    // Keeps a null pointer from reaching the %s of the condition.
    const char* text = name ? name : "";
    int rc = readOne<APP_Client>("MMMiscDB::getInfoByClientName", rec, tran, "name = '%s' OR net_hostname = '%s'",
                                 text, text);
    // readOne has already stored DB_MANY_ROWS, so the error is set again to make getErrorCode
    // agree with the returned 341. One client named X and another with host name X are enough to
    // get here.
    if (rc == zk::db::DB_MANY_ROWS) {
        setError(kAmbiguousClientName, "several clients share the name or host name");
        return kAmbiguousClientName;
    }
    return rc;
}
