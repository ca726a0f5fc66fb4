#pragma once
// Making stream readers through a handler's creating procedure: its rows
// (a reader id, or an error code such as the job's reader limit) read into
// the handler's error code, and the outcome when no reader came. A trial asks
// the procedure inside a transaction of its own that is always rolled back,
// so it learns whether a reader could be made without leaving one behind.
#include <memory>
#include <string>

#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/HeldJobLock.h"

#include "catalog/values/StreamReaderStates.h"
#include "chunkhandlers/base/ChunkHandlerValues.h"
#include "frame/records/EventIds.h"
#include "platform/base/ArchBaseError.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/db/DBtran.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvMessageContainer.h"

namespace amhx::chunkhandlers {

constexpr const char* kLogTag = "ARCHMANAGER";
// The job has readers for all its work: the error code (its pending reason
// is kReaderLimitMessage).
using archmgr::catalog::streamreader::kReaderLimit;
// No reader and no limit: there is no data (error code and pending reason).
constexpr int kNoData = 31;

}  // namespace amhx::chunkhandlers

// The transaction of a trial: none outside trial mode; rolled back when it goes.
class TrialTransaction {
public:
    explicit TrialTransaction(bool trial) : m_tran(trial ? std::make_unique<DBtran>(false) : nullptr) {}
    ~TrialTransaction() {
        if (m_tran && m_tran->isActive()) m_tran->rollbackTran();
    }
    TrialTransaction(const TrialTransaction&) = delete;
    TrialTransaction& operator=(const TrialTransaction&) = delete;

    // 0, or the failed start's result (also 0 outside trial mode).
    int start() { return m_tran ? m_tran->startTran() : 0; }
    const char* errorText(int rc) { return m_tran->getErrorStr(rc); }
    // What the creating procedure is built on.
    DBtran* get() const { return m_tran.get(); }

private:
    std::unique_ptr<DBtran> m_tran;
};

// Reads the rows of a bound creating procedure: a reader id is logged and
// counts as made; an error code of a row without reader becomes the handler's
// error code. The fetch's last result (100 after every row), and in made
// whether a reader came.
template <class Procedure>
int readCreatedReaders(Procedure& procedure, ArchBaseError& errors, EvDebug& log, int jobId, bool& made) {
    made = false;
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK) {
        const auto& row = *procedure.getDataPtr();
        if (row.o_streamReaderId > 0) {
            made = true;
            log.DebugJobLvl(amhx::chunkhandlers::kLogTag, kDebugEveryItem, jobId, "Create StreamReaderId [%d]",
                            row.o_streamReaderId);
        } else if (row.o_ErrorCode != 0) {
            errors.setErrorCode(row.o_ErrorCode);
        }
    }
    return rc;
}

// No reader came: the reader limit when the error code holds it (logged, its
// pending reason set), otherwise no data (logged, 31 as pending reason and
// error code). The error code is whatever the rows, or the call before, left.
void reportNoReaderMade(ArchBaseError& errors, EvMessageContainer& messages, EvDebug& log, int jobId);

// The whole creation of a handler whose readers come from one creating
// procedure. The error code is not reset on entry: without a reader or a
// limit row, the code the handler held before decides the outcome.
template <class Procedure, class Bind, class Announce, class NoReader>
bool AMChunkHandler::createReadersThrough(int jobId, bool trial, const char* operation, const char* procedureName,
                                          Bind&& bind, Announce&& announce, NoReader&& noReader) {
    const std::string tag = logTag(operation);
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
    bind(procedure);
    announce(*log);
    bool made = false;
    const int rc = readCreatedReaders(procedure, *this, *log, jobId, made);
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), jobId, "Error in stored procedure %s: %s", procedureName,
                      procedure.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    if (!made) {
        noReader(*log);
        return false;
    }
    setErrorCode(0);
    return true;
}

template <class Procedure, class Bind>
bool AMChunkHandler::createReadersWith(int jobId, int readersWanted, bool trial, const char* procedureName,
                                       Bind&& bind) {
    using namespace amhx::chunkhandlers;
    const auto announce = [&](EvDebug& log) {
        log.DebugJobLvl(kLogTag, kDebugEveryItem, jobId, "Try to get [%d] new StreamReader", readersWanted);
    };
    const auto noReader = [&](EvDebug& log) { reportNoReaderMade(*this, m_messageContainer, log, jobId); };
    return createReadersThrough<Procedure>(jobId, trial, "createNewReaders", procedureName, bind, announce, noReader);
}
