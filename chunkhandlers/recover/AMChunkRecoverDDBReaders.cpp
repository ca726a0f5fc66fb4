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
#include "chunkhandlers/base/HeldJobLock.h"
#include "chunkhandlers/base/ReaderAvailability.h"
#include "chunkhandlers/base/ReaderCreation.h"
#include "chunkhandlers/base/ReaderRemoval.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

using namespace amhx::chunkhandlers;

// A trial creation of one reader; whatever made it fail, the answer is "no data".
bool AMChunkRecoverDDBHandler::isNewStreamReaderPossible(int jobId) {
    if (createNewReaders(jobId, 1, true)) return true;
    setErrorCode(kNoData);
    return false;
}

bool AMChunkRecoverDDBHandler::createNewReaders(int jobId, int readersWanted, bool trial) {
    const auto bind = [&](AMChunkRecoverDDBCreateNewReaders& procedure) {
        procedure.setValues(jobId, readersWanted);
    };
    constexpr const char* kProcedure = "AMChunkRecoverDDBCreateNewReaders";
    return createReadersWith<AMChunkRecoverDDBCreateNewReaders>(jobId, readersWanted, trial, kProcedure, bind);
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
