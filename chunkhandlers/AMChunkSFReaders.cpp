// Stream readers of a synthetic-full job: their creation (a trial rolls back
// what it made), whether one more could be made, whether one can be reserved,
// and the removal of readers that hold no reservation. The readers live in
// the catalogue only; the handler keeps none.
#include <string>
#include <vector>

#include "Db/Proc/AMChunkSynFullCreateNewReaders.h"
#include "Db/Proc/AMChunkSynFullRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToSFIsReaderAvailableForReservation.h"
#include "chunkhandlers/AMChunkSFHandler.h"
#include "chunkhandlers/HeldJobLock.h"
#include "chunkhandlers/ReaderAvailability.h"
#include "chunkhandlers/ReaderCreation.h"
#include "chunkhandlers/ReaderRemoval.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

using namespace readercreation;

// The error code is not reset on entry: without a reader or a limit row, the
// code the handler held before decides between the limit and no data.
bool AMChunkSFHandler::createNewReaders(int jobId, int readersWanted, bool trial) {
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
    AMChunkSynFullCreateNewReaders procedure(tran.get());
    procedure.setValues(jobId, "", 0, 0, readersWanted);
    log->DebugJobLvl(kLogTag, kDetailLevel, jobId, "Try to get [%d] new StreamReader", readersWanted);
    bool made = false;
    const int rc = readCreatedReaders(procedure, *this, *log, jobId, made);
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), jobId, "Error in stored procedure AMChunkSynFullCreateNewReaders: %s",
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

// A trial of one reader; whatever stopped it, the answer's error code is no data.
bool AMChunkSFHandler::isNewStreamReaderPossible(int jobId) {
    if (createNewReaders(jobId, 1, true)) return true;
    setErrorCode(kNoData);
    return false;
}

bool AMChunkSFHandler::isReaderAvailableForReservation(int jobId) {
    ArchChunkToSFIsReaderAvailableForReservation procedure(nullptr);
    return askReaderAvailable(procedure, *getDebugHandler(), jobId);
}

bool AMChunkSFHandler::removeUnreservedReaders(int jobId, const std::vector<int>* readerIds) {
    return removeReadersWith<AMChunkSynFullRemoveUnreservedReaders>(jobId, readerIds,
                                                                    "AMChunkSynFullRemoveUnreservedReaders", false);
}
