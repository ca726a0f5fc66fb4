// Whether a snapshot job may still be copied to media, and why not: the
// catalogue's procedure answers a status; the check logs it and names the
// reason in the caller's message container.
#include "Db/Proc/archMaterializeCheckJobValidity.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvMessageContainer.h"
#include "service/snapchecks/SnapJobVerdicts.h"
#include "service/snapchecks/SnapToMediaMsgs.h"

namespace {

using amhx::snapchecks::LineArgs;

constexpr const char* kTag = "ArMgrHX::checkJobIsValidForSnapToTape";
constexpr const char* kHandlerTag = "ArchiveManagerHX::checkJobIsValidForSnapToTape";
constexpr int kDbErrorMessage = 0x50000081;
// Shared by statuses 10, 11 and 12, so only the log line or validStatus tells these three apart.
constexpr int kParentVsaMessage = 0x50000100;

// Each row gives status, log line, line arguments, message id and return value. Only status 0
// returns 2 here; the rows that refuse a job return 0 just like the valid status 1, so the return
// value says whether the check worked and not whether the job may be copied. A new row's line
// needs two %d for JobAndDeployment, job first, and one for Flag.
constexpr amhx::snapchecks::Verdict kKnown[] = {
    {0, "DB Error", LineArgs::Plain, kDbErrorMessage, 2},
    {1, nullptr, LineArgs::None, 0, 0},
    {2, "JobId = [%d] QuadrelId = [%d] is unpicked", LineArgs::JobAndDeployment, 0x5000007B, 0},
    {3, "JobId = [%d] QuadrelId = [%d] has no valid data in snap source copy. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x5000007C, 0},
    {4,
     "JobId = [%d] QuadrelId = [%d] is non-full but the corresponding full job in the cycle is not valid and "
     "available in the Primary(Classic) copy. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x5000007D, 0},
    {5, "ArchMaterilizeSnapShotProp does not have ZKA_ARCHMATERIALIZE_BACKUP_COPY_ENABLED [%d] flag set",
     LineArgs::Flag, 0x5000007E, 0},
    {6,
     "JobId = [%d] QuadrelId = [%d] is non-full and previous jobs in the same cycle are not available in the "
     "primary(classic) copy which is required for non-(vsa/nas) appType. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x5000007F, 0},
    {7, "A job later than JobId = [%d] QuadrelId = [%d] is already backup copied. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x50000080, 0},
    {8, "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as a backup copy job is already running.",
     LineArgs::JobAndDeployment, 0x50000089, 0},
    {9, "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as the subclient is deconfigured.",
     LineArgs::JobAndDeployment, 0x500000A1, 0},
    {10,
     "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as the parent VSA job of the application aware "
     "job has not been backup copied successfully.",
     LineArgs::JobAndDeployment, kParentVsaMessage, 0},
    {11,
     "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as the parent VSA job of the application aware "
     "job is not found in database.",
     LineArgs::JobAndDeployment, kParentVsaMessage, 0},
    {12,
     "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as the parent VSA job of the application aware "
     "job has not backed up the VM successfully to backup copy.",
     LineArgs::JobAndDeployment, kParentVsaMessage, 0},
    {13,
     "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as there are backup copy jobs already running, "
     "reaching the maximum number of backup copy jobs that can run on the storage policy.",
     LineArgs::JobAndDeployment, 0x500000F9, 0},
    {14,
     "Snap Job [%d], QuadrelId [%d] is skipped for backup copy as there are older job(s) pending for backup "
     "copy.",
     LineArgs::JobAndDeployment, 0x500000FB, 0},
};

// The policy property bit of backup copy.
constexpr int kBackupCopyEnabled = 1;

// The -1 of the unknown row is never compared with a status; the row is used when the search of
// kKnown finds nothing. A status of 15, for example, logs "Unknown ValidStatus [15]", reports the
// database error message and returns 2, as status 0 does.
const amhx::snapchecks::VerdictTable kVerdicts{
    kKnown, {-1, "Unknown ValidStatus [%d]", LineArgs::Status, kDbErrorMessage, 2}, kBackupCopyEnabled};

}  // namespace

// Callers must read validStatus as well as the return value. For status 7 the line about a later
// job is logged, message 0x50000080 is filled with the job id and policy name, and the result is 0
// with validStatus 7. When the procedure fails, validStatus is 0 and no message is set. The
// messages pointer may be null; srcCopyId is not used.
int ArchiveManagerHX::checkJobIsValidForSnapToTape(int jobId, int quadrelId, int archGroupId, int srcCopyId,
                                                   int& validStatus, EvMessageContainer* messages) {
    // A failed look-up gives an empty name and does not stop the check; the name is only text for
    // the message.
    const std::string policyName = amhx::snapchecks::policyNameForMessages(*this, kTag, archGroupId);
    int rc = 0;
    const amhx::snapchecks::Verdict* verdict = amhx::snapchecks::runCheck<ArchMaterializeCheckJobValidity>(
        *this, kTag, "ArchMaterializeCheckJobValidity failed or returned no row. Error [%d/%s]", kVerdicts, jobId,
        quadrelId, archGroupId, validStatus, rc);
    // A null verdict means the procedure gave no usable status, and message id 0 marks the valid
    // job; in both cases the container is left untouched.
    if (verdict && messages && verdict->messageId != 0) {
        messages->SetMessageID(verdict->messageId, true);
        *messages << jobId << policyName.c_str();
    }
    return rc;
}

// Answers the request through the check above, without a message container, so the reason for a
// refusal reaches the requester only as the validStatus number. The method returns the result of
// the send; the check's own result travels in reply.status.
int ArchiveManagerHX::checkJobIsValidForSnapToTape(ZKA_CheckJobIsValidForSnapToTapeReq_t* req) {
    ZKA_CheckJobIsValidForSnapToTapeResp_t reply;
    m_event.Debug(kHandlerTag, "input params: jobId [%llu], quadrelId [%ld], archGroupId [%lu], SrcCopyId[%lu]",
                  static_cast<unsigned long long>(req->jobId), static_cast<long>(req->quadrelId),
                  static_cast<unsigned long>(req->archGroupId), static_cast<unsigned long>(req->srcCopyId));
    // Stays 0 when the ids do not fit and the check is not run, the same value a failed procedure
    // leaves.
    int validStatus = 0;
    // An id too wide for its column names no job: the answer of a failed read,
    // never the verdict on the job of the id's low half.
    const auto ids = amhx::columns32(req->jobId, req->quadrelId, req->archGroupId, req->srcCopyId);
    // All four ids must fit, so a srcCopyId that is too wide also ends in DB_NO_DATA although the
    // check does not use it.
    reply.status = ids ? checkJobIsValidForSnapToTape((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], validStatus, nullptr)
                       : zk::db::DB_NO_DATA;
    reply.validStatus = validStatus;
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1)
        m_event.Debug(kHandlerTag, "Error sending response ZKA_CHECK_JOB_ISVALID_FOR_SNAPTOTAPE_RESP - error [%d]", sent);
    return sent;
}
