// Whether a picked snapshot job may still be cataloged, and why not: the
// catalogue's procedure answers a status; the check logs it and raises the
// reason as an operator event.
#include "Db/Proc/archDeferredCatalogCheckJobValidity.h"
#include "frame/ArchiveManagerHX.h"
#include "service/snapchecks/SnapJobVerdicts.h"

namespace {

using amhx::snapchecks::LineArgs;

constexpr const char* kTag = "ArMgrHX::checkJobIsValidForDeferredCatalog";
// Shared by status 0 and the fallback verdict, so a database error and an unknown status raise the
// same event.
constexpr int kDbErrorEvent = 0x50000088;

// Statuses 8 and 10 to 13 belong to backup copy only: here they are unknown.
constexpr amhx::snapchecks::Verdict kKnown[] = {
    {0, "DB Error", LineArgs::Plain, kDbErrorEvent, 2},
    {1, nullptr, LineArgs::None, 0, 0},
    {2, "JobId = [%d] QuadrelId = [%d] is unpicked", LineArgs::JobAndDeployment, 0x50000082, 0},
    {3, "JobId = [%d] QuadrelId = [%d] has no valid data in snap source copy. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x50000083, 0},
    {4,
     "JobId = [%d] QuadrelId = [%d] is non-full but the corresponding full job in the cycle does not have valid "
     "catalog in the catalog source copy. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x50000084, 0},
    {5, "ArchMaterilizeSnapShotProp does not have ZKA_ARCHMATERIALIZE_DELAYED_CATALOG_ENABLED [%d] flag set",
     LineArgs::Flag, 0x50000085, 0},
    {6,
     "JobId = [%d] QuadrelId = [%d] is non-full and previous jobs in the same cycle are not available in the "
     "primary(classic) copy which is required for non-(vsa/nas) appType. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x50000086, 0},
    {7, "A job later than JobId = [%d] QuadrelId = [%d] is aleady cataloged. Hence marked disabled",
     LineArgs::JobAndDeployment, 0x50000087, 0},
    {9, "Snap Job [%d], QuadrelId [%d] is skipped for deferred catalog as the subclient is deconfigured.",
     LineArgs::JobAndDeployment, 0x500000A2, 0},
    {14,
     "Snap Job [%d], QuadrelId [%d] is skipped for deferred catalog as there are older job(s) pending for "
     "catalog.",
     LineArgs::JobAndDeployment, 0x500000FC, 0},
};

// The policy property bit of deferred catalog.
constexpr int kDeferredCatalogEnabled = 2;

// The entry with status -1 is the fallback for a status that kKnown does not list: 8, for example,
// is reported as unknown rather than ignored. The flag bit travels with the table because the text
// of status 5 has a placeholder for it.
const amhx::snapchecks::VerdictTable kVerdicts{
    kKnown, {-1, "Unknown ValidStatus [%d]", LineArgs::Status, kDbErrorEvent, 2}, kDeferredCatalogEnabled};

}  // namespace

// The outcome has two channels: validStatus carries the procedure's answer about the job, and the
// return value carries rc from the check. A caller has to look at both, since a job can be refused
// without the call itself failing.
int ArchiveManagerHX::checkJobIsValidForDeferredCatalog(int jobId, int quadrelId, int archGroupId, int& validStatus) {
    const std::string policyName = amhx::snapchecks::policyNameForMessages(*this, kTag, archGroupId);
    int rc = 0;
    const amhx::snapchecks::Verdict* verdict = amhx::snapchecks::runCheck<ArchDeferredCatalogCheckJobValidity>(
        *this, kTag, "ArchDeferredCatalogCheckJobValidity failed or returned no row. Error [%d/%s]", kVerdicts, jobId,
        quadrelId, archGroupId, validStatus, rc);
    // A message id of 0 means there is nothing to tell the operator. Status 1 has no text and id
    // 0, so it raises no event; status 7 raises 0x50000087. The pointer is tested first because
    // runCheck may give no verdict.
    if (verdict && verdict->messageId != 0) {
        // The job id and policy name are the event's arguments, so they must be streamed in this
        // order before MajorEvent raises it.
        m_event << jobId << policyName.c_str();
        m_event.MajorEvent(verdict->messageId, 0, 0);
    }
    return rc;
}
