// Stream readers of a synthetic-full job: their creation (a trial rolls back
// what it made), whether one more could be made, whether one can be reserved,
// and the removal of readers that hold no reservation. The readers live in
// the catalogue only; the handler keeps none.
#include <string>
#include <vector>

#include "Db/Proc/AMChunkSynFullCreateNewReaders.h"
#include "Db/Proc/AMChunkSynFullRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToSFIsReaderAvailableForReservation.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "chunkhandlers/base/ReaderAvailability.h"
#include "chunkhandlers/base/ReaderCreation.h"
#include "chunkhandlers/base/ReaderRemoval.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

using namespace amhx::chunkhandlers;

bool AMChunkSFHandler::createNewReaders(int jobId, int readersWanted, bool trial) {
    const auto bind = [&](AMChunkSynFullCreateNewReaders& procedure) {
        procedure.setValues(jobId, "", 0, 0, readersWanted);
    };
    constexpr const char* kProcedure = "AMChunkSynFullCreateNewReaders";
    return createReadersWith<AMChunkSynFullCreateNewReaders>(jobId, readersWanted, trial, kProcedure, bind);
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
