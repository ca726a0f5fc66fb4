#pragma once
// Removing the stream readers of a job that hold no reservation, through a
// handler's removing procedure, and the document that names the readers:
// "<StreamReaderList><StreamReader id = "4" /></StreamReaderList>". None
// listed (no list, or an empty one) leaves the two tags alone, which the
// removing procedures take as every unreserved reader of the job.
#include <string>
#include <vector>

#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

inline std::string streamReaderListDocument(const std::vector<int>* readerIds) {
    std::string list = "<StreamReaderList>";
    if (readerIds)
        for (int id : *readerIds) list += "<StreamReader id = \"" + std::to_string(id) + "\" />";
    return list + "</StreamReaderList>";
}

// Runs the removing procedure for the document and reads its one row; the
// number removed is logged. The result of the read: DB_OK, or what failed
// (DB_NO_DATA included, which is a failure of the procedure too).
template <class Procedure>
int removeListedReaders(Procedure& procedure, EvDebug& log, int jobId, const std::string& document) {
    procedure.setValues(jobId, document.c_str(), 0);
    const int rc = getOneRow(procedure, false, -1, 0);
    if (rc == zk::db::DB_OK)
        log.DebugJobLvl("ARCHMANAGER", kDebugEveryItem, jobId, "Removed [%d] unreserved StreamReaderId %s",
                        procedure.getDataPtr()->o_noOfDeletedStreamReaders, document.c_str());
    return rc;
}

// The whole removal of a handler: a failed read is a catalogue failure;
// success clears the error code.
template <class Procedure>
bool AMChunkHandler::removeReadersWith(int jobId, const std::vector<int>* readerIds, const char* procedureName,
                                       bool withQueryTimeout) {
    const std::string list = streamReaderListDocument(readerIds);
    const std::string tag = logTag("removeUnreservedReaders");
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    Procedure procedure(nullptr);
    if (withQueryTimeout) procedure.setQueryTimeout(getQueryTimeout());
    const int rc = removeListedReaders(procedure, *getDebugHandler(), jobId, list);
    if (rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error in stored procedure %s: %s", procedureName,
                                    procedure.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    setErrorCode(0);
    return true;
}
