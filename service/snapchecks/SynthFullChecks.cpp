// Whether a subclient may run a synthetic full now, also with a dedup
// database partition offline, and whether its last cycle is partial on the
// primary copy: the catalogue's procedures answer, these read their rows.
#include <algorithm>
#include <iterator>

#include "Db/Proc/ArchAllowSynthFullToRun.h"
#include "Db/Proc/IsLastFullCycleJobsAged.h"
#include "Db/Proc/archIsSubClientValidForSynthFull.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvMessageContainer.h"

namespace {

constexpr const char* kSynthTag = "ArMgrHX::isSubClientValidForSynthFull";
// The only status that lets the synthetic full run; it is tested before the table is searched and
// so has no entry there.
constexpr int kValid = 1;

// Each validity status other than 1 with its debug line and the message id
// that tells the synthetic full job why it cannot run.
struct InvalidReason {
    int status;
    const char* line;
    int messageId;
};
// Searched by status, not indexed, so the order of entries does not matter and gaps are allowed.
// Status 0 shares its message id with the failures of the call itself.
constexpr InvalidReason kReasons[] = {
    {0, "DB Error", amhx::kEventRequestFailed},
    {2, "Full job has not been run for the subclient. Attribute sys:full cycle num not found in database.", 0x13000249},
    {3, "Full job of the latest cycle is not available in any copy. Job got aged", 0x13000903},
    {4, "No incremental or differential job ran after the latest full job of the cycle", 0x1300024A},
    {5, "Full job of the latest cycle is not available in any non-snap copies. Job has been backup copied and aged",
     0x13000904},
    {6, "Full job of the latest cycle is not available in any non-snap copies. Run backupcopy for the job", 0x13000905},
};

void setReason(EvMessageContainer* container, int messageId) {
    // The container is optional: without one the caller learns only the yes or no, and the reason
    // stays in the log.
    if (container) container->SetMessageID(messageId, true);
}

constexpr const char* kPartialTag = "ArMgrHX::isLastCyclePartialOnPrimaryCopy";
// Bits of o_flags, the one column that isLastCyclePartialOnPrimaryCopy reads.
constexpr int kInvalidInputs = 4;
constexpr int kNotPartial = 2;

}  // namespace

// Three answers are checked in turn: whether the call gave a row, the procedure's own return code,
// then the validity status. Anything but status 1 ends in false, and each false path sets a
// message id first, so a job that is refused can say why.
bool ArchiveManagerHX::isSubClientValidForSynthFull(int appId, EvMessageContainer* container) {
    ArchIsSubClientValidForSynthFull check(nullptr);
    check.setIsolationType(4);
    check.setValues(appId, 0);
    const int rc = getOneRow(check, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Error(kSynthTag, "ArchIsSubClientValidForSynthFull failed. SQL Error [%d/%s]", rc, check.getErrorStr(rc));
        setReason(container, amhx::kEventRequestFailed);
        return false;
    }
    const ArchIsSubClientValidForSynthFull_t& row = *check.getDataPtr();
    // With a nonzero return code the status is not consulted, even if it reads 1.
    if (row.o_retCode != 0) {
        log().Error(kSynthTag, "ArchIsSubClientValidForSynthFull returned error code. Error [%d]", row.o_retCode);
        setReason(container, amhx::kEventRequestFailed);
        return false;
    }
    if (row.o_validStatus == kValid) return true;
    // Status 4, for example, finds the entry with message id 0x1300024A, while a status of 7 finds
    // none.
    const auto* reason = std::find_if(std::begin(kReasons), std::end(kReasons),
                                      [&row](const InvalidReason& r) { return r.status == row.o_validStatus; });
    // Must come before reason is dereferenced: for an unlisted status it points past the table's
    // end.
    if (reason == std::end(kReasons)) {
        log().Debug(kSynthTag, "Unknown status[%d] returned from the proc", row.o_validStatus);
        setReason(container, amhx::kEventRequestFailed);
        return false;
    }
    // The text goes through %s, so a percent sign in a table line would not be read as a format.
    log().Debug(kSynthTag, "%s", reason->line);
    setReason(container, reason->messageId);
    return false;
}

// Leans the other way from isSubClientValidForSynthFull: only a row whose retVal is 0 or less says
// no. No row at all permits the job without a log line, and any other error is logged and permits
// it too.
bool ArchiveManagerHX::allowSynthticFullWhenDDBPartitionOffline(int jobId, int quadrelId) {
    ArchAllowSynthFullToRun allow(nullptr);
    allow.setValues(jobId, quadrelId);
    const int rc = getOneRow(allow, false, -1, 0);
    if (rc == zk::db::DB_OK) return allow.getDataPtr()->retVal > 0;
    if (rc != zk::db::DB_NO_DATA) {
        // A failed check never stops a synthetic full on this ground.
        log().Error("ArchiveManagerHX::allowSynthticFullWhenDDBPartitionOffline",
                    "Error occurred while checking option to allow synthtic full job to run when DDB partition is "
                    "offline for jobId[%d], quadrelId[%d] Error[%d, %s]",
                    jobId, quadrelId, rc, allow.getErrorStr(rc));
    }
    return true;
}

// Returns 0 when partial holds the procedure's answer, the database code when no row could be read
// (having no data counts as such), and 1 when the procedure rejects its inputs.
int ArchiveManagerHX::isLastCyclePartialOnPrimaryCopy(int clientId, int appTypeId, int instanceId, int backupSetId,
                                                      int appId, bool& partial) {
    // Partial is assumed until the procedure denies it, so every error return leaves it true.
    partial = true;
    IsLastFullCycleJobsAged aged(nullptr);
    aged.setIsolationType(4);
    aged.setValues(clientId, appTypeId, instanceId, backupSetId, appId);
    const int rc = getOneRow(aged, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Error(kPartialTag,
                    "Error occurred while checking if jobs are aged which are ran after last full cycle for "
                    "ClientId[%d], AppTypeId[%d], InstanceId[%d], BackupSetId[%d], SubClientId[%d]. Error[%d]",
                    clientId, appTypeId, instanceId, backupSetId, appId, rc);
        return rc;
    }
    const int flags = aged.getDataPtr()->o_flags;
    // Tested before the other bit, so flags of 6 are an error and partial stays true.
    if (flags & kInvalidInputs) {
        log().Error(kPartialTag,
                    "Error occurred while checking if jobs are aged which are ran after last full cycle for "
                    "ClientId[%d], AppTypeId[%d], InstanceId[%d], BackupSetId[%d], SubClientId[%d]. Error[%d], "
                    "Invalid inputs passed. ",
                    clientId, appTypeId, instanceId, backupSetId, appId, 1);
        return 1;
    }
    // Flags of 2 clear partial; flags of 0 return success with partial still true.
    if (flags & kNotPartial) partial = false;
    return 0;
}
