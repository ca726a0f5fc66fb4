// Stream readers of a dedup-database recovery job: their creation (a trial
// rolls back what it made), whether one more is possible or one can be
// reserved, the removal of readers that hold no reservation, and the
// repopulation of the job's volume work. The readers live in the catalogue
// only; the handler keeps none.
#include <string>
#include <vector>

#include "Db/Proc/AMChunkRecoverDDBCreateNewReaders.h"
#include "Db/Proc/AMChunkRecoverDDBRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToRecoverDDBIsReaderAvailableForReservation.h"
#include "chunkhandlers/AMChunkRecoverDDBHandler.h"
#include "chunkhandlers/HeldJobLock.h"
#include "chunkhandlers/ReaderAvailability.h"
#include "chunkhandlers/ReaderCreation.h"
#include "chunkhandlers/ReaderRemoval.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

using namespace readercreation;

// A trial creation of one reader; whatever made it fail, the answer is "no data".
bool AMChunkRecoverDDBHandler::isNewStreamReaderPossible(int jobId) {
    if (createNewReaders(jobId, 1, true)) return true;
    setErrorCode(kNoData);
    return false;
}

// The error code is not reset on entry: without a reader or a limit row, the
// code the handler held before decides the outcome.
bool AMChunkRecoverDDBHandler::createNewReaders(int jobId, int readersWanted, bool trial) {
    const std::string tag = logTag("createNewReaders");
    EvDebug* log = getDebugHandler();
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    TrialTransaction tran(trial);
    if (const int started = tran.start(); started != 0) {
        log->debug("Error starting transaction in %s: %s", tag.c_str(), tran.errorText(started));
        setErrorCode(started);
        return false;
    }
    AMChunkRecoverDDBCreateNewReaders procedure(tran.get());
    procedure.setValues(jobId, readersWanted);
    log->DebugJobLvl(kLogTag, kDetailLevel, jobId, "Try to get [%d] new StreamReader", readersWanted);
    bool made = false;
    const int rc = readCreatedReaders(procedure, *this, *log, jobId, made);
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkRecoverDDBCreateNewReaders: %s",
                      procedure.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    if (!made) {
        reportNoReaderMade(*this, m_messageContainer, *log, jobId);
        return false;
    }
    setErrorCode(0);
    return true;
}

bool AMChunkRecoverDDBHandler::isReaderAvailableForReservation(int jobId) {
    ArchChunkToRecoverDDBIsReaderAvailableForReservation procedure(nullptr);
    return askReaderAvailable(procedure, *getDebugHandler(), jobId);
}

bool AMChunkRecoverDDBHandler::removeUnreservedReaders(int jobId, const std::vector<int>* readerIds) {
    return removeReadersWith<AMChunkRecoverDDBRemoveUnreservedReaders>(
        jobId, readerIds, "AMChunkRecoverDDBRemoveUnreservedReaders", false);
}

bool AMChunkRecoverDDBHandler::repopulate(bool resetPartial) {
    if (setVolumesToRecoverDDB(mapCopies(), resetPartial, kRepopulateOption)) return true;
    getDebugHandler()->DebugJob(logTag("repopulate").c_str(), m_jobId,
                                "Repopulating the volumes to recover did not succeed.");
    setDatabaseFailure();
    return false;
}
