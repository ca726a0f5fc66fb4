// The materialisation (or deferred-catalog) status of a list of snapshot jobs,
// set by one catalogue batch that runs all or nothing.
//
// The batch runs in a transaction of its own, on a connection of its own, so
// that a caller's later rollback cannot undo it, and a read snapshot open on
// this thread does not carry it. The catalogue has one writer at a time: a
// transaction that this very thread keeps open holds the lock the batch would
// wait for in vain, so the batch then fails at once (2, nothing changed)
// rather than join that transaction, whose rollback would take it back.
#include <string>

#include "Db/Cursor/ArchSetMaterializationStatusBulk.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/policyupdates/SnapshotStatusRecords.h"

namespace {

constexpr const char* kTag = "ArchiveManagerHX::setSnapshotMaterializationStatus";

// <ListToUpdate> with one Snapshotstatus element, and a line feed, per entry.
std::string statusDocument(const std::vector<ArchSnapshotStatus_t>& list) {
    std::string document = "<ListToUpdate>";
    for (const ArchSnapshotStatus_t& s : list) {
        document += "<Snapshotstatus QDID=\"" + std::to_string(s.quadrelId) + "\" JobId=\"" +
                    std::to_string(s.jobId) + "\" MatStatus=\"" + std::to_string(s.matStatus) +
                    "\" MaterializationJobId=\"" + std::to_string(s.materializationJobId) + "\" Disabled=\"" +
                    std::to_string(s.disabled) + "\" DisabledChangeBitmask=\"" +
                    std::to_string(s.disabledChangeBitmask) + "\" />\n";
    }
    return document + "</ListToUpdate>";
}

// Runs the batch on tran and commits it: the database code, 0 with the
// batch's result in error.
int runBatch(DBtran& tran, const std::string& document, ZKOpType opType, int& error, std::string& errorText) {
    if (DBtran::openOnThisThread()) {
        errorText = "a transaction of this thread is open; the batch runs only in one of its own";
        return zk::db::DB_BAD_CALL;
    }
    int rc = tran.startTran();
    if (rc != zk::db::DB_OK) {
        errorText = tran.getErrorStr(rc);
        return rc;
    }
    ArchSetMaterializationStatusBulk batch(&tran);
    batch.setValues(document.c_str(), static_cast<int>(opType));
    if ((rc = getOneRow(batch, false, -1, 0)) != zk::db::DB_OK) {
        errorText = batch.getErrorStr(rc);
        return rc;
    }
    error = batch.getDataPtr()->error;
    if ((rc = tran.commitTran()) != zk::db::DB_OK) errorText = tran.getErrorStr(rc);
    return rc;
}

}  // namespace

int ArchiveManagerHX::setSnapshotMaterializationStatus(SetSnapshotMaterializationStatusArgs_t& args, ZKOpType opType) {
    DBtran own;  // rolled back when it goes uncommitted
    int error = 0;
    std::string errorText;
    if (runBatch(own, statusDocument(args.list), opType, error, errorText) != zk::db::DB_OK) {
        log().Debug(kTag, "Problem while executing ArchSetMaterializationStatusBulk [%s]", errorText.c_str());
        return amhx::kStatusFailed;
    }
    if (error > 0) {
        log().Debug(kTag, "ArchSetMaterializationStatusBulk  returned an error [%d]", error);
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}
