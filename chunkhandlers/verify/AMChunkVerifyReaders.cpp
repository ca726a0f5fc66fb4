// Stream readers of a data-verification job: their creation (by the job's
// phase, through one of two procedures; a trial rolls back what it made),
// whether one can be reserved, and the removal of readers that hold no
// reservation. The readers live in the catalogue only; the handler keeps none.
#include <string>
#include <vector>

#include "Db/Proc/AMChunkVerify2CreateNewStream.h"
#include "Db/Proc/AMChunkVerifyCreateNewReaders.h"
#include "Db/Proc/AMChunkVerifyRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToVerify2IsReaderAvailableForReservation.h"
#include "Db/Tbl/JMJobInfo.h"
#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "chunkhandlers/base/ReaderAvailability.h"
#include "chunkhandlers/base/ReaderCreation.h"
#include "chunkhandlers/base/ReaderRemoval.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/ErrorTrans.h"

namespace {

using namespace amhx::chunkhandlers;

// What tells the two creating procedures apart: the operation (the lock's
// caller and the log tag), the procedure's name in the line of its error, and
// whether it makes the streams of a job phase.
template <class Procedure>
struct ReaderCreationKind;
template <>
struct ReaderCreationKind<AMChunkVerifyCreateNewReaders> {
    static constexpr const char* operation = "createNewReaders";
    static constexpr const char* procedureName = "AMChunkVerifyCreateNewReaders";
    static constexpr bool byJobPhase = false;
};
template <>
struct ReaderCreationKind<AMChunkVerify2CreateNewStream> {
    static constexpr const char* operation = "createNewReadersBasedOnJobPhase";
    static constexpr const char* procedureName = "AMChunkVerify2CreateNewStream";
    static constexpr bool byJobPhase = true;
};

// The job phases whose readers come from the stream procedure.
bool streamsByPhase(int phase) { return phase == 1 || phase == 3 || phase == 4; }

}  // namespace

// The phase is read first, outside the job lock; the path it chooses takes the lock once.
bool AMChunkVerifyHandler::createNewReaders(int jobId, int readersWanted, bool trial) {
    JMJobInfo job(nullptr);
    job.setIsolationType(amhx::kIsolationNoTran);
    job.setWhere("jobId = %ld", static_cast<long>(jobId));
    const int rc = getOneRow(job, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(logTag("createNewReaders").c_str(), jobId,
                                    "Error in stored procedure AMChunkVerifyCreateNewReaders to get current phase: %s",
                                    job.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    const int phase = job.getDataPtr()->currentPhase;
    if (streamsByPhase(phase)) return createNewReadersBasedOnJobPhase(jobId, readersWanted, phase, trial);
    return createReadersWith<AMChunkVerifyCreateNewReaders>(jobId, readersWanted, phase, trial);
}

bool AMChunkVerifyHandler::createNewReadersBasedOnJobPhase(int jobId, int readersWanted, int jobPhase, bool trial) {
    return createReadersWith<AMChunkVerify2CreateNewStream>(jobId, readersWanted, jobPhase, trial);
}

template <class Procedure>
bool AMChunkVerifyHandler::createReadersWith(int jobId, int readersWanted, int jobPhase, bool trial) {
    using kind = ReaderCreationKind<Procedure>;
    const auto bind = [&](Procedure& procedure) {
        procedure.setValues(jobId, "", 0, 0, readersWanted, trial ? 1 : 0);
    };
    const auto announce = [&](EvDebug& log) {
        if (kind::byJobPhase)
            log.DebugJobLvl(kLogTag, kDebugEveryItem, jobId, "Try to get [%d] new Stream for JobPhas [%d]",
                            readersWanted, jobPhase);
        else
            log.DebugJobLvl(kLogTag, kDebugEveryItem, jobId, "Try to get [%d] new StreamReader", readersWanted);
    };
    const auto noReader = [&](EvDebug& log) {
        if (kind::byJobPhase)
            noStreamInPhase(jobId);
        else
            reportNoReaderMade(*this, m_messageContainer, log, jobId);
    };
    return createReadersThrough<Procedure>(jobId, trial, kind::operation, kind::procedureName, bind, announce,
                                           noReader);
}

void AMChunkVerifyHandler::noStreamInPhase(int jobId) {
    const int code = getErrorCode();
    if (code == kReaderLimit || code == 0) {
        reportNoReaderMade(*this, m_messageContainer, *getDebugHandler(), jobId);
        return;
    }
    char text[kErrorTextSize] = "";
    ErrorTrans::getErrorString(code, text, sizeof(text));
    getDebugHandler()->DebugJob(kLogTag, jobId, "Error Creating new Stream Reader[%d:%s]", code, text);
    m_messageContainer.SetMessageID(ErrorTrans::getEvEventErrorCodeID(code), true);
    setErrorCode(kNoData);
}

bool AMChunkVerifyHandler::isReaderAvailableForReservation(int jobId) {
    ArchChunkToVerify2IsReaderAvailableForReservation procedure(nullptr);
    return askReaderAvailable(procedure, *getDebugHandler(), jobId);
}

bool AMChunkVerifyHandler::removeUnreservedReaders(int jobId, const std::vector<int>* readerIds) {
    return removeReadersWith<AMChunkVerifyRemoveUnreservedReaders>(jobId, readerIds,
                                                                   "AMChunkVerifyRemoveUnreservedReaders", false);
}
