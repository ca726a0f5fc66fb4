// Selection of the archive files to copy in batches of jobs: the catalogue
// records one batch of each destination copy and answers 203 while batches
// remain; those copies go into the populator arguments, and the populator
// service selects the next batch through another initialisation.
#include "Db/Proc/AddToBeCopiedAfilesByCopyInBatches.h"
#include "chunkhandlers/base/ArchFileSelection.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBResult.h"

namespace {

// The destination copy has batches left: the populator arguments name the job
// and get the copy appended (once per such row).
void addCopyToBatch(RuderAdurare::SprellCopyPopulatorArgs& args, int jobId, int destCopyId) {
    args.set(RuderAdurare::SprellCopyPopulatorArgs::kJobId, jobId);
    args.destCopies(true)->push_back(destCopyId);
}

}  // namespace

bool AMChunkReplicateHandler::populateToBeReplicatedArchFilesInBatches(CopyList& copies, bool repopulate,
                                                                       bool newBackupJobsOnly) {
    ArchFileSelection selection(*getDebugHandler(), logTag("populateToBeReplicatedArchFilesInBatches"), m_jobId,
                                SelectionForm::InBatches);
    AddToBeCopiedAfilesByCopyInBatches procedure(nullptr);
    procedure.setQueryTimeout(m_queryTimeout);
    for (int destCopyId : copies) {
        const CopyInfo& copy = ArchFileSelection::copyInfo(m_copyInfoMap, destCopyId);
        if (newBackupJobsOnly && !m_pickNewBackupData && !(copy.copyFlagsExt & kCopyPicksNewBackupData)) continue;
        const SelectionRun run = selection.startCopy(destCopyId, copy, repopulate);
        procedure.setValues(m_jobId, run.destCopyId, run.srcCopyId, run.endDate, newBackupJobsOnly ? 1 : 0,
                            m_quadrelDataOrder);
        int fetched = 0;
        int rc;
        while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK) {
            const SelectionRow row = SelectionRow::of(*procedure.getDataPtr());
            if (row.retVal == ArchFileSelection::kMoreBatches) {
                selection.log().DebugJob(selection.tag(), m_jobId,
                                         "There are more batches to run for dest copy [%d] src copy [%d] end date "
                                         "[%d].",
                                         run.destCopyId, run.srcCopyId, run.endDate);
                addCopyToBatch(m_populatorArgs, m_jobId, run.destCopyId);
                m_moreBatchesToPopulate = true;
            } else if (row.retVal == ArchFileSelection::kMaxJobsDone) {
                selection.recordSkip(row, run);
            } else if (!selection.takeRow(row, run, 0)) {
                setDatabaseFailure();
                return false;
            }
        }
        if (rc != zk::db::DB_NO_DATA) {
            // Batches are not retried: the next initialisation selects again.
            selection.log().DebugJob(selection.tag(), m_jobId,
                                     "Error in stored procedure AddToBeCopiedAfilesByCopy: %s", procedure.getErrorStr(rc));
            setDatabaseFailure();
            return false;
        }
    }
    selection.report(m_copyInfoMap, m_event, m_messageContainer);
    return true;
}
