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
#include "chunkhandlers/AMChunkVerifyHandler.h"
#include "chunkhandlers/HeldJobLock.h"
#include "chunkhandlers/ReaderAvailability.h"
#include "chunkhandlers/ReaderCreation.h"
#include "chunkhandlers/ReaderRemoval.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/ErrorTrans.h"
#include "service/common/CatalogReads.h"

namespace {

using namespace readercreation;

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
constexpr int kErrorTextSize = 2048;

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

// The error code is not reset on entry: without a reader or a limit row, the
// code the handler held before decides the outcome.
template <class Procedure>
bool AMChunkVerifyHandler::createReadersWith(int jobId, int readersWanted, int jobPhase, bool trial) {
    using kind = ReaderCreationKind<Procedure>;
    const std::string tag = logTag(kind::operation);
    EvDebug* log = getDebugHandler();
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    TrialTransaction tran(trial);
    if (const int started = tran.start(); started != 0) {
        log->debug("Error starting transaction in %s: %s", tag.c_str(), tran.errorText(started));
        setErrorCode(started);
        return false;
    }
    Procedure procedure(tran.get());
    procedure.setValues(jobId, "", 0, 0, readersWanted, trial ? 1 : 0);
    if (kind::byJobPhase)
        log->DebugJobLvl(kLogTag, kDetailLevel, jobId, "Try to get [%d] new Stream for JobPhas [%d]", readersWanted,
                         jobPhase);
    else
        log->DebugJobLvl(kLogTag, kDetailLevel, jobId, "Try to get [%d] new StreamReader", readersWanted);
    bool made = false;
    const int rc = readCreatedReaders(procedure, *this, *log, jobId, made);
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), jobId, "Error in stored procedure %s: %s", kind::procedureName,
                      procedure.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    if (made) {
        setErrorCode(0);
        return true;
    }
    if (kind::byJobPhase)
        noStreamInPhase(jobId);
    else
        reportNoReaderMade(*this, m_messageContainer, *log, jobId);
    return false;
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
