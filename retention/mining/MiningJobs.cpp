// Picking, unpicking and listing single jobs of a mining subclient, each one
// procedure run on the caller's transaction or one of the call's own.
#include <string>

#include "Db/Proc/archGetMinableJobs.h"
#include "Db/Proc/archMiningPickJobs.h"
#include "Db/Proc/archMiningPickNewJob.h"
#include "Db/Proc/archMiningUnpickJobs.h"
#include "Db/Proc/archMiningUnpickJobsByTime.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/mining/AMMiningProp.h"
#include "retention/picker/PickedJobsDocument.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "retention/selective/SelectiveCopyNarrow.h"

namespace {

// Each call runs one procedure for a mining subclient or a job. Picking and unpicking share
// runOnCallerOrOwn(), which handles the transaction and hands the fetched row to a small function
// that makes the result; job lists travel as one document string. pickNewJob() does more before
// its run: it may roll the periods forward and looks up the next full backup. getMinableJobs()
// stands apart, reading many rows on a transaction of its own.
constexpr int kListFailed = -1;

bool rollsForwardFirst(int backupLevel) { return backupLevel == 1 || backupLevel == 64; }

// Runs a one-row procedure on the caller's transaction or an own one: the
// start or run code (the own transaction rolled back), else the own commit's
// failure, else what `answer` reads of the row.
template <class Procedure, class Answer, class... Inputs>
int runOnCallerOrOwn(DBtran* callerTran, Answer answer, Inputs... inputs) {
    amhx::CallerOrOwnTran own(callerTran);
    Procedure run(own.get());
    if (const int rc = own.start(); rc != zk::db::DB_OK) return rc;
    run.setValues(inputs...);
    if (const int rc = getOneRow(run, false, -1, 0); rc != zk::db::DB_OK) {
        own.rollback();
        return rc;
    }
    // The answer is taken while the row is at hand, but a failed commit outranks it. It does not
    // steer the transaction: a retVal of 5 is still committed and then returned, so a non-zero
    // result need not mean a rollback.
    const int value = answer(*run.getDataPtr());
    if (const int rc = own.commit(); rc != zk::db::DB_OK) return rc;
    return value;
}

// The calls whose retVal is not read succeed with 0 once the row is fetched.
constexpr auto kDone = [](const auto&) { return 0; };
constexpr auto kRetVal = [](const auto& row) { return row.retVal; };

}  // namespace

int AMMiningProp::pickJobs(int miningAppId, std::vector<ArchiveJobId_t>& jobs, DBtran* callerTran) {
    // The string must outlive the run, as only its pointer is passed on. An empty job list is not
    // caught here; the procedure still runs.
    const std::string document = amhx::retention::picker::pickedJobsDocument(jobs);
    return runOnCallerOrOwn<ArchMiningPickJobs>(callerTran, kRetVal, miningAppId, document.c_str());
}

int AMMiningProp::unpickJobs(int id, std::vector<ArchiveJobId_t>& jobs, DBtran* callerTran) {
    const std::string document = amhx::retention::picker::pickedJobsDocument(jobs);
    return runOnCallerOrOwn<ArchMiningUnpickJobs>(callerTran, kDone, id, document.c_str());
}

int AMMiningProp::unpickJobsByTime(int id, long time, DBtran* callerTran) {
    return runOnCallerOrOwn<ArchMiningUnpickJobsByTime>(callerTran, kDone, id, seconds32(time));
}

int AMMiningProp::pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel, int fullCycleNum,
                             DBtran* callerTran) {
    const long today = static_cast<long>(amhx::retention::localMidnight(zk::seams::nowSeconds()));
    // Comes before the procedure so that it meets the rolled periods. The result is not read, so a
    // failed roll does not stop the offer.
    if (rollsForwardFirst(backupLevel)) rollAllForward(today, callerTran);
    long nextFullTime = 0;
    // A failed lookup resets the time to 0, whatever the call left in it, and the job is still
    // offered.
    if (AuxCopyPruneManager().getNextFullScheduled(appId, true, false, nextFullTime, nullptr, 0) != 0) nextFullTime = 0;
    return runOnCallerOrOwn<ArchMiningPickNewJob>(callerTran, kDone, jobId, appId, appType, seconds32(startDate),
                                                  backupLevel, fullCycleNum, seconds32(nextFullTime),
                                                  seconds32(today));
}

int AMMiningProp::getMinableJobs(int miningAppId, std::vector<ArchiveJobId_t>& jobs, int jobId) {
    DBtran own;
    ArchGetMinableJobs minable(&own);
    // Cleared before the start, so a failed start leaves an empty list and not the caller's old
    // entries.
    jobs.clear();
    if (own.startTran() != zk::db::DB_OK) return kListFailed;
    minable.setValues(miningAppId, jobId, kLocalDeployment);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(minable, &fetched, -1, 0)) == zk::db::DB_OK) {
        const ArchGetMinableJobs_t& row = *minable.getDataPtr();
        jobs.push_back(ArchiveJobId_t{row.o_quadrelId, row.o_jobId});
    }
    // DB_NO_DATA is the normal end of the loop, also when there are no jobs; another code means
    // the list may be cut short.
    if (rc != zk::db::DB_NO_DATA) {
        log.debug("getMinableJobs failed. %s", minable.getErrorStr(rc));
        own.rollbackTran();
        return kListFailed;
    }
    return own.commitTran();
}
