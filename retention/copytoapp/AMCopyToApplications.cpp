// Reading, comparing, modifying and deleting copy associations. The two
// inserts are in AMCopyToAppInsert.cpp.
#include "retention/copytoapp/AMCopyToApplications.h"

#include <algorithm>

#include "Db/Proc/archCopyToAppDelete.h"
#include "Db/Proc/archCopyToAppModify.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

// An answer of the modify procedure that ends the whole run; it is passed on unchanged as the
// return value.
constexpr int kModifyStop = 5;

constexpr const char* kGetTag = "AMCopyToApplications::getApplications";
constexpr const char* kChangedTag = "AMCopyToApplications::hasAnythingChanged";
constexpr const char* kDeleteTag = "AMCopyToApplications::deleteApplications";
constexpr const char* kModifyTag = "AMCopyToApplications::modifyAssociations";

// Compares the eight association fields and leaves out the copy id, so an entry that a caller
// built without one can still match a stored row.
bool sameAssociation(const ArchCopyToApp_t& a, const ArchCopyToApp_t& b) {
    return a.clientId == b.clientId && a.appTypeId == b.appTypeId && a.instanceId == b.instanceId &&
           a.backupSetId == b.backupSetId && a.subClientId == b.subClientId && a.clientGroupId == b.clientGroupId &&
           a.exclude == b.exclude && a.assocType == b.assocType;
}

// An entry that names no client, type, instance, backup set, subclient or
// client group: "no association", which the insert stores as no row. Client
// group entries carry clientId 0, so the client alone does not tell.
bool namesNothing(const ArchCopyToApp_t& a) {
    // exclude and assocType are left out on purpose of the comparison: an entry with no ids counts
    // as "no association" whatever those two hold.
    return a.clientId == 0 && a.appTypeId == 0 && a.instanceId == 0 && a.backupSetId == 0 && a.subClientId == 0 &&
           a.clientGroupId == 0;
}

// An application type or an instance needs a client, and an instance also an
// application type.
bool validEntity(int clientId, int appTypeId, int instanceId) {
    // Zero and negative ids both count as not given. Client 0 with type 33 fails the first half,
    // client 5 with instance 7 but no type fails the second, and client 5 with type 33 passes, as
    // does a call with all three at 0.
    return (clientId > 0 || (appTypeId <= 0 && instanceId <= 0)) &&
           (instanceId <= 0 || (clientId > 0 && appTypeId > 0));
}

}  // namespace

AMCopyToApplications::AMCopyToApplications(int copyId) : m_copyId(copyId) { setClassName("AMCopyToApplications"); }

int AMCopyToApplications::getApplications(std::list<ArchCopyToApp_t>& apps) {
    // Emptied before the read, so a caller's old entries never mix with the stored ones, even when
    // the read fails.
    apps.clear();
    ArchCopyToApp table(nullptr);
    table.setIsolationType(kIsolationNoTran);
    table.setWhere("copyId = %d", m_copyId);
    const int rc = amhx::visitRows(table, [&apps](const ArchCopyToApp_t& row) {
        apps.push_back(row);
        return true;
    });
    // Running out of rows is the normal end. A copy without associations therefore gives 0 and an
    // empty list, and any other code is a failure.
    if (rc == DB_NO_DATA) return 0;
    m_log.Debug(kGetTag, "AMCopyToApplications::getApplications(): %s", table.getErrorStr(rc));
    return kStatusFailed;
}

int AMCopyToApplications::hasAnythingChanged(std::list<ArchCopyToApp_t> apps, bool& changed) {
    std::list<ArchCopyToApp_t> stored;
    // Returns before changed is touched, so after a 2 the flag still holds the caller's value.
    if (getApplications(stored) != 0) {
        m_log.Debug(kChangedTag, "AMCopyToApplications::hasAnythingChanged(): Failed to get the old applications list");
        return kStatusFailed;
    }
    // "No association" has to be the sole entry to count here. Since the insert stores no row for
    // it, it equals an empty stored list, not a stored list of one.
    const bool onlyNoAssociation = apps.size() == 1 && namesNothing(apps.front());
    if (onlyNoAssociation && stored.empty()) {
        changed = false;
        return 0;
    }
    // Three differences that need no comparison of entries: a real first entry with nothing
    // stored, "no association" against stored rows, and two filled lists of different length, such
    // as 3 new entries against 2 stored.
    if ((!apps.empty() && !namesNothing(apps.front()) && stored.empty()) || (onlyNoAssociation && !stored.empty()) ||
        (!apps.empty() && !stored.empty() && apps.size() != stored.size())) {
        changed = true;
        return 0;
    }
    // Blind to order and repetition: each new entry only has to be stored.
    for (const ArchCopyToApp_t& entry : apps) {
        const auto same = [&entry](const ArchCopyToApp_t& row) { return sameAssociation(entry, row); };
        if (std::none_of(stored.begin(), stored.end(), same)) {
            changed = true;
            return 0;
        }
        // Provisional until the loop ends, as a later entry may still turn it to true. Stored A, B
        // against new B, A finds both and ends with false. Being inside the loop, it is not
        // reached for an empty apps, which leaves changed alone.
        changed = false;
    }
    return 0;
}

int AMCopyToApplications::deleteApplications(int clientId, int appTypeId, int instanceId, int backupSetId,
                                             int subClientId, DBtran* tran) {
    // Checked before the transaction starts, so a refused call has nothing to roll back. Only
    // client, type and instance are tested; the backup set and subclient ids go to the procedure
    // as given.
    if (!validEntity(clientId, appTypeId, instanceId)) {
        m_log.Debug(kDeleteTag,
                    "AMCopyToApplications::deleteApplications() is called with invalid input parameters: clientId [%d] "
                    "appTypeId [%d] instanceId [%d] backupSetId [%d] subclientId [%d]",
                    clientId, appTypeId, instanceId, backupSetId, subClientId);
        return amhx::kStatusFailed;
    }
    m_log.Debug(kDeleteTag,
                "AMCopyToApplications::deleteApplications() is called for clientId [%d] appTypeId [%d] instanceId [%d] "
                "backupSetId [%d] subclientId [%d]",
                clientId, appTypeId, instanceId, backupSetId, subClientId);
    amhx::CallerOrOwnTran write(tran);
    int rc = write.start();
    if (rc != DB_OK) {
        m_log.Debug(kDeleteTag, "Error starting transaction: %s", write.errorText(rc));
        return kStatusFailed;
    }
    ArchCopyToAppDelete remove(write.get());
    // m_copyId is not passed: the removal covers every copy, whichever copy this object was made
    // for.
    remove.setValues(clientId, appTypeId, instanceId, backupSetId, subClientId);
    // Only the outcome of the run counts here; the row that the procedure answers with is not
    // read.
    if ((rc = getOneRow(remove, false, -1, 0)) != DB_OK) {
        m_log.Debug(kDeleteTag, "AMCopyToApplications::deleteApplications(): %s", remove.getErrorStr(rc));
        write.rollback();
        return kStatusFailed;
    }
    if ((rc = write.commit()) != DB_OK) {
        m_log.Debug(kDeleteTag, "AMCopyToApplications::deleteApplications(): Error committing transaction: [%d, %s]",
                    rc, write.errorText(rc));
        write.rollback();
        return kStatusFailed;
    }
    return 0;
}

int AMCopyToApplications::modifyAssociations(std::list<ArchCopyToApp_t> apps, int operation, bool& changed,
                                             DBtran* tran) {
    amhx::CallerOrOwnTran write(tran);
    int rc = write.start();
    if (rc != DB_OK) {
        m_log.Debug(kModifyTag, "Error starting transaction: %s", write.errorText(rc));
        return kStatusFailed;
    }
    // All entries share one transaction, so a database failure on the third entry also undoes the
    // first two when the transaction is our own.
    for (const ArchCopyToApp_t& entry : apps) {
        ArchCopyToAppModify modify(write.get());
        // The client group comes before the client here, unlike the order of the row lists in
        // addApplications. These are plain ids, so a swapped pair would go unnoticed by the
        // compiler. exclude is not passed on.
        modify.setValues(m_copyId, operation, entry.clientGroupId, entry.clientId, entry.appTypeId, entry.instanceId,
                         entry.backupSetId, entry.subClientId, entry.assocType);
        if ((rc = getOneRow(modify, false, -1, 0)) != DB_OK) {
            m_log.Debug(kModifyTag, "AMCopyToApplications::ModifyAssociations(): %s", modify.getErrorStr(rc));
            write.rollback();
            return kStatusFailed;
        }
        const ArchCopyToAppModify_t& answer = *modify.getDataPtr();
        // Zero or less means the entry changed the associations. changed is never cleared in this
        // method, so the caller sets it to false first.
        if (answer.o_retVal <= 0) {
            changed = true;
            continue;
        }
        m_log.Debug(kModifyTag, "ArchCopyToAppModify proc returend : %s", answer.o_retString);
        // Other positive answers are only logged and the loop goes on. Answers 0, 3 set changed,
        // log one line and commit with result 0; answers 0, 3, 5 roll back and return 5, with
        // changed already true from the first entry.
        if (answer.o_retVal == kModifyStop) {
            write.rollback();
            return kModifyStop;
        }
    }
    if ((rc = write.commit()) != DB_OK) {
        m_log.Debug(kModifyTag, "AMCopyToApplications::ModifyAssociations(): Error committing transaction: [%d, %s]",
                    rc, write.errorText(rc));
        write.rollback();
        return kStatusFailed;
    }
    return 0;
}
