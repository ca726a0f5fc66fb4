// Selection of the archive files to copy, all of each destination copy at
// once: the catalogue records them for the job (archToBeCopiedAfile) and
// answers skip rows, which are reported once every copy is done.
#include "Db/Proc/AddToBeCopiedAfilesByCopy.h"
#include "catalog/access/RetryRule.h"
#include "chunkhandlers/base/ArchFileSelection.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"

namespace {

constexpr int kRowFailed = -1;

// The retries after retryable database errors, counted over every
// destination copy of one call; the bound (never negative) is read at the
// first such error. With the bound 3 a call runs again twice in all.
class SharedRetries {
public:
    // Whether to run again after the result rc; sleeps before every count.
    bool again(int rc) {
        if (!m_rule.retries(rc)) return false;
        if (m_bound == kUnread) m_bound = amhx::getArchiveDBMaxRetryTimes();
        m_rule.pause();
        return ++m_count < m_bound;
    }

private:
    static constexpr int kUnread = -1;
    const amhx::RetryRule m_rule = amhx::lockTimeoutRule(nullptr);
    int m_bound = kUnread;
    int m_count = 0;
};

// One run of the procedure for a destination copy: 100 when its rows ended,
// kRowFailed when a row failed the call, else the fetch error (logged).
int selectForCopy(ArchFileSelection& selection, const SelectionRun& run, int queryTimeout, bool newBackupJobsOnly) {
    AddToBeCopiedAfilesByCopy procedure(nullptr);
    procedure.setQueryTimeout(queryTimeout);
    procedure.setValues(selection.jobId(), run.destCopyId, run.srcCopyId, run.endDate, newBackupJobsOnly ? 1 : 0);
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK) {
        const SelectionRow row = SelectionRow::of(*procedure.getDataPtr());
        if (row.retVal == ArchFileSelection::kMaxJobsDone)
            selection.log().DebugJobLvl(selection.tag(), kDebugDetail, selection.jobId(),
                                        "Succeeded for dest copy [%d] src copy [%d] end date [%d], Maximum number of "
                                        "jobs has been already processed ",
                                        run.destCopyId, run.srcCopyId, run.endDate);
        else if (!selection.takeRow(row, run, 3))
            return kRowFailed;
    }
    if (rc != zk::db::DB_NO_DATA)
        selection.log().DebugJob(selection.tag(), selection.jobId(),
                                 "Error in stored procedure AddToBeCopiedAfilesByCopy: %s", procedure.getErrorStr(rc));
    return rc;
}

}  // namespace

bool AMChunkReplicateHandler::populateToBeReplicatedArchFiles(CopyList& copies, bool repopulate,
                                                              bool newBackupJobsOnly) {
    ArchFileSelection selection(*getDebugHandler(), logTag("populateToBeReplicatedArchFiles"), m_jobId,
                                SelectionForm::AtOnce);
    SharedRetries retries;
    for (int destCopyId : copies) {
        const CopyInfo& copy = ArchFileSelection::copyInfo(m_copyInfoMap, destCopyId);
        if (newBackupJobsOnly && !m_pickNewBackupData && !m_copyNeedsRepopulate &&
            !(copy.copyFlagsExt & kCopyPicksNewBackupData))
            continue;
        const SelectionRun run = selection.startCopy(destCopyId, copy, repopulate);
        int rc;
        do rc = selectForCopy(selection, run, m_queryTimeout, newBackupJobsOnly);
        while (retries.again(rc));
        if (rc != zk::db::DB_NO_DATA) {
            setDatabaseFailure();
            return false;
        }
    }
    selection.report(m_copyInfoMap, m_event, m_messageContainer);
    return true;
}
